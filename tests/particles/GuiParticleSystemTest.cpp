// GUI particle systems: emission, drawing on a recording canvas, and the list
// walk that survives a system destroying itself.
#include <vector>

#include "ParticleFixture.h"

namespace particletest {
namespace {

// A 640 by 480 canvas that keeps the particle sprites it is asked to draw, with their colour, and
// ignores the other drawing calls. A test sees one Call per sprite, however many sprites came in
// one DrawParticles.
struct RecordingCanvas : RenderCanvas {
  struct Call {
    CanvasSprite sprite;
    float rgba[4];
  };
  std::vector<Call> calls;
  std::uint32_t GetWidth() const override { return 640; }
  std::uint32_t GetHeight() const override { return 480; }
  std::int32_t GetPixelWidth() const override { return 640; }
  std::int32_t GetPixelHeight() const override { return 480; }
  void SetWidth(std::uint32_t) override {}
  void SetHeight(std::uint32_t) override {}
  void SetClipRect(const std::int32_t*) override {}
  void FillRect(float, float, float, float, const float*) override {}
  void DrawQuads(RenderMaterial*, const float*, std::int32_t, const float*) override {}
  void DrawParticles(RenderMaterial*, const float* rgba, std::int32_t count, const CanvasSprite* s) override {
    // Sprites and colour are copied because the arrays belong to the caller; the single colour of
    // the call is repeated for each of its sprites.
    for (std::int32_t i = 0; i < count; ++i) calls.push_back({s[i], {rgba[0], rgba[1], rgba[2], rgba[3]}});
  }
  void DrawTiledQuad(RenderMaterial*, const float*, const float*, float, float, std::int32_t, std::int32_t) override {}
};

class GuiParticles : public ParticleFixture {};

TEST_F(GuiParticles, AParticleBornInAnUpdateIsDrawnWithItsBirthState) {
  KGuiParticleSystemPtr g = MakeGui();
  SetInt(*g, gui.coordsType, 1);
  SetF(*g, gui.emitDelay, {0.5f});
  SetF(*g, gui.lifetime, {1.0f, 2.0f});
  SetF(*g, gui.size, {4.0f, 4.0f});
  SetF(*g, gui.mass, {1.0f, 1.0f});
  SetF(*g, gui.color, {1, 0, 0, 1, 1, 0, 0, 1});
  SetF(*g, gui.emitPosition, {3, 5, 3, 5});
  SetF(*g, gui.positionOnScreen, {10, 20});
  // A grid without columns: Init raises the count to 1, as checked below.
  SetInt(*g, gui.numUSubdivs, 0);
  // Both ends of the range count, so 3 to 3 gives a frameCount of 1.
  SetInt(*g, gui.animStart, 3);
  SetInt(*g, gui.animEnd, 3);
  g->Init();
  // A world system with the same delay and lifetime gets one more, 5.
  EXPECT_EQ(g->particles.Count(), 4u);  // ceil(2 / 0.5)
  EXPECT_EQ(Int(*g, gui.numUSubdivs), 1);
  EXPECT_EQ(g->frameCount, 1);
  GuiParticleSystems.PushBack(g);
  UpdateGuiParticleSystems(0.1f);  // the timer starts at EmitDelay: one emission
  RecordingCanvas canvas;
  RenderGuiParticleSystems(&canvas);
  ASSERT_EQ(canvas.calls.size(), 1u);
  const RecordingCanvas::Call& c = canvas.calls[0];
  // Screen position plus emit position: 10 + 3 and 20 + 5. The size of 4 then reaches 2 to each
  // side of that centre.
  EXPECT_FLOAT_EQ(c.sprite.centerX, 13.0f);
  EXPECT_FLOAT_EQ(c.sprite.centerY, 25.0f);
  EXPECT_FLOAT_EQ(c.sprite.left, -2.0f);
  EXPECT_FLOAT_EQ(c.sprite.bottom, 2.0f);
  EXPECT_FLOAT_EQ(c.sprite.texRight, 1.0f);
  EXPECT_FLOAT_EQ(c.sprite.m00, 1.0f);
  EXPECT_FLOAT_EQ(c.rgba[0], 1.0f);
  EXPECT_FLOAT_EQ(c.rgba[3], 1.0f);
  std::int32_t stats[4];
  GetGuiParticleStats(stats);
  EXPECT_EQ(stats[0], 1);
  // This matches the pool of four, not the single particle drawn.
  EXPECT_EQ(stats[1], 4);
  EXPECT_EQ(stats[3], 1);
}

TEST_F(GuiParticles, FadesMultiply) {
  KGuiParticleSystemPtr g = MakeGui();
  SetF(*g, gui.emitDelay, {0.5f});
  SetInt(*g, gui.maxParticles, 1);
  SetF(*g, gui.lifetime, {1.0f, 1.0f});
  SetF(*g, gui.color, {1, 1, 1, 1, 1, 1, 1, 1});
  SetInt(*g, gui.bFadeIn, 1);
  SetF(*g, gui.fadeInEndTime, {0.5f});
  SetInt(*g, gui.bFadeOut, 1);
  SetF(*g, gui.fadeOutStartTime, {0.25f});
  g->Init();
  GuiParticleSystems.PushBack(g);
  UpdateGuiParticleSystems(0.125f);    // emits; t 0
  UpdateGuiParticleSystems(0.375f);    // t 0.375
  // At t 0.375 both fades are active. The fade-in gives 0.375 / 0.5 = 0.75; the fade-out is 0.125
  // past its start, out of the 0.75 left until the end of life, which gives about 0.833. The
  // product is 0.625.
  EXPECT_NEAR(g->particles[0].finalColor[3], 0.75f * (1.0f - 0.125f / 0.75f), 1e-6f);
}

TEST_F(GuiParticles, ASystemThatDestroysItselfInTheWalkIsKeptUntilTheCallReturns) {
  KGuiParticleSystemPtr a = MakeGui("a");
  SetF(*a, gui.emitDelay, {0.0f});  // a burst without MaxParticles: an empty pool
  a->Init();
  EXPECT_EQ(a->finished, 1);
  KGuiParticleSystemPtr b = MakeGui("b");
  SetF(*b, gui.emitDelay, {0.5f});
  SetF(*b, gui.lifetime, {1.0f, 1.0f});
  b->Init();
  // The first system goes in ahead of the second, so its removal happens while the walk still has
  // one to visit.
  GuiParticleSystems.PushBack(a);
  GuiParticleSystems.PushBack(b);
  a = nullptr;  // only the list holds it now
  UpdateGuiParticleSystems(0.1f);
  EXPECT_EQ(GuiParticleSystems.Count(), 1u);
  EXPECT_EQ(GuiParticleSystems.Head().Get(), b.Get());
  std::int32_t stats[4];
  GetGuiParticleStats(stats);
  EXPECT_EQ(stats[3], 1);  // b was still updated after a went
}

}  // namespace
}  // namespace particletest
