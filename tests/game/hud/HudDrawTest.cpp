// The HUD's panels at the draw calls the layout rules give: atlas regions in
// texels of the 256 x 256 atlas, the score bar's nine-slice, the letterbox of
// cinematic moments, the artefact frames and the arrow kept inside the view.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string_view>

#include "HudWorld.h"
#include "game/core/GameState.h"
#include "game/core/Video.h"

namespace hud_test {
namespace {

using namespace fennicks::game;
using KEngine::CanvasQuad;

// Keeps quads with their colour, fills and sprites.
class DrawLog final : public KEngine::RenderCanvas {
 public:
  // One drawn quad. Of the batch's colour it keeps the alpha, and the material pointer serves as
  // an identity to filter by.
  struct Quad {
    CanvasQuad q;
    float a;
    KEngine::RenderMaterial* material;
  };
  // The expected positions below rest on this 800 x 600 view, with pixel size equal to unit size;
  // the empty setters keep it fixed whatever the HUD asks for.
  std::uint32_t GetWidth() const override { return 800; }
  std::uint32_t GetHeight() const override { return 600; }
  std::int32_t GetPixelWidth() const override { return 800; }
  std::int32_t GetPixelHeight() const override { return 600; }
  void SetWidth(std::uint32_t) override {}
  void SetHeight(std::uint32_t) override {}
  void SetClipRect(const std::int32_t*) override {}
  // Stored as x, y, w, h, alpha, the order in which the letterbox test spells out its expected
  // arrays.
  void FillRect(float x, float y, float w, float h, const float* rgba) override {
    fills.push_back({x, y, w, h, rgba[3]});
  }
  // The input is a flat array of eight floats per quad, so quad 2 starts at q[16]; one colour and
  // one material cover the whole batch.
  void DrawQuads(KEngine::RenderMaterial* m, const float* rgba, std::int32_t count, const float* q) override {
    for (std::int32_t i = 0; i < count; ++i)
      quads.push_back({{q[8 * i], q[8 * i + 1], q[8 * i + 2], q[8 * i + 3], q[8 * i + 4], q[8 * i + 5], q[8 * i + 6],
                        q[8 * i + 7]},
                       rgba[3],
                       m});
  }
  // Sprites are kept without material or colour, so a test that counts them counts those of every
  // DrawParticles call.
  void DrawParticles(KEngine::RenderMaterial*, const float*, std::int32_t count,
                     const KEngine::CanvasSprite* s) override {
    sprites.insert(sprites.end(), s, s + count);
  }
  void DrawTiledQuad(KEngine::RenderMaterial*, const float*, const float*, float, float, std::int32_t,
                     std::int32_t) override {}

  // Returns copies in draw order; the tip frame test relies on that order when it takes element 0
  // as the top left corner.
  std::vector<Quad> Of(const KEngine::RenderMaterial* m) const {
    std::vector<Quad> out;
    for (const Quad& q : quads)
      if (q.material == m) out.push_back(q);
    return out;
  }
  std::vector<Quad> quads;
  std::vector<std::array<float, 5>> fills;
  std::vector<KEngine::CanvasSprite> sprites;
};

// The quad at (x, y, w, h) from the atlas region (u, v, du, dv) in texels, or none.
const DrawLog::Quad* AtlasQuad(const std::vector<DrawLog::Quad>& quads, float x, float y, float w, float h, float u,
                               float v, float du, float dv) {
  // Exact float comparison works here because dividing by 256 and multiplying back loses nothing
  // in binary. The result points into the caller's vector, which has to outlive it.
  for (const DrawLog::Quad& q : quads)
    if (q.q.x == x && q.q.y == y && q.q.w == w && q.q.h == h && q.q.u * 256 == u && q.q.v * 256 == v &&
        q.q.du * 256 == du && q.q.dv * 256 == dv)
      return &q;
  return nullptr;
}

TEST_F(HudWorld, LivesPanelPortraitAndHealthBar) {
  struct Case {
    std::int32_t character;
    float portraitU, portraitV;  // -1: none
    // The expected alphas of the first picture fit (1 + cos(2 pi phase)) / 2, with the second
    // taking the rest: phase 0.25 gives 0.5 and 0.5, phase 0.5 gives 0 and 1.
    float health, phase;
    float firstAlpha, secondAlpha;  // -1: not drawn
  };
  const Case cases[] = {
      {0, 192, 0, 1.0f, 0.0f, 1.0f, -1},        // full health: the first picture alone at width 95
      {3, 192, 192, 0.2f, 0.25f, 0.5f, 0.5f},   // cos(pi/2) = 0: both half
      {4, 128, 192, 0.3f, 0.5f, -1, 1.0f},      // the rocket; cos(pi) = -1: the warning picture alone
      {7, -1, -1, 0.0f, 0.0f, -1, -1},          // no such character, no health: no portrait, no bar
  };
  HudScreen* hud = OpenHud();
  // The same HUD serves all cases, so each one sets all three fields again and draws into a fresh
  // log, since a log only ever appends.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.character);
    hud->character = c.character;
    hud->displayedHealth = c.health;
    hud->warningPhase = c.phase;
    DrawLog log;
    hud->Draw(0, 0, &log);
    const auto quads = log.Of(hud->panelMaterial.Get());
    EXPECT_NE(AtlasQuad(quads, 10, 516, 167, 74, 0, 0, 167, 74), nullptr);
    const DrawLog::Quad* portrait = nullptr;
    // Matched by position alone, so a portrait cut from the wrong region is still found and fails
    // on its u or v, and character 7 must leave the spot empty.
    for (const auto& q : quads)
      if (q.q.x == 15 && q.q.y == 521) portrait = &q;
    if (c.portraitU < 0) {
      EXPECT_EQ(portrait, nullptr);
    } else {
      ASSERT_NE(portrait, nullptr);
      EXPECT_EQ(portrait->q.u * 256, c.portraitU);
      EXPECT_EQ(portrait->q.v * 256, c.portraitV);
    }
    // The width applies on screen and in the atlas alike, so the bar is cropped rather than
    // squeezed: health 0.2 shows 19 of the 95 texels.
    const float w = 95.0f * c.health;
    const auto* first = AtlasQuad(quads, 78, 573, w, 13, 68, 102, w, 13);
    const auto* second = AtlasQuad(quads, 78, 573, w, 13, 68, 81, w, 13);
    if (c.firstAlpha < 0) {
      EXPECT_EQ(first, nullptr);
    } else {
      ASSERT_NE(first, nullptr);
      EXPECT_NEAR(first->a, c.firstAlpha, 1e-5f);
    }
    if (c.secondAlpha < 0) {
      EXPECT_EQ(second, nullptr);
    } else {
      ASSERT_NE(second, nullptr);
      EXPECT_NEAR(second->a, c.secondAlpha, 1e-5f);
    }
  }
}

TEST_F(HudWorld, ScoreBarNineSlice) {
  HudScreen* hud = OpenHud();
  // A short score fits the smallest inner width, 116: the bar is 162 wide.
  ASSERT_EQ(hud->scoreBar.w, 162);
  DrawLog log;
  hud->Draw(0, 0, &log);
  const auto quads = log.Of(hud->panelMaterial.Get());
  const float x = 10, y = 10, w = 162, h = 36;
  // The four corners are drawn at their own size, 15 texels to 15 units; the right ones start at
  // 172 - 15 = 157, the lower ones at 46 - 15 = 31.
  EXPECT_NE(AtlasQuad(quads, x, y, 15, 15, 129, 129, 15, 15), nullptr);
  EXPECT_NE(AtlasQuad(quads, x + w - 15, y, 15, 15, 144, 129, 15, 15), nullptr);
  EXPECT_NE(AtlasQuad(quads, x, y + h - 15, 15, 15, 129, 144, 15, 15), nullptr);
  EXPECT_NE(AtlasQuad(quads, x + w - 15, y + h - 15, 15, 15, 144, 144, 15, 15), nullptr);
  // A region of zero width stretches a single texel column over the 132 units between the corners,
  // so the edge has no pattern to distort. The centre does the same in both directions.
  EXPECT_NE(AtlasQuad(quads, x + 15, y, w - 30, 15, 144, 129, 0, 15), nullptr);
  EXPECT_NE(AtlasQuad(quads, x + 15, y + 15, w - 30, h - 30, 144, 144, 0, 0), nullptr);
  // This picture is taller than the bar and sticks out by 2 above and below: it spans y 8 to 48,
  // the bar 10 to 46.
  EXPECT_NE(AtlasQuad(quads, x - 2, y - 2, 40, 40, 15, 80, 40, 40), nullptr);
}

TEST_F(HudWorld, CinematicMomentsHidePanelsAndDrawTheLetterbox) {
  HudScreen* hud = OpenHud();
  // Artefacts and a shown panel give the HUD something to draw, so the empty panel log below is
  // down to the cinematic fade.
  gameSession.artefactsTotal = 3;
  hud->panelShown = true;
  hud->cinematicFade = 1.0f;
  DrawLog log;
  hud->Draw(0, 0, &log);
  EXPECT_TRUE(log.Of(hud->panelMaterial.Get()).empty());
  EXPECT_FALSE(hud->scoreLabel.IsVisible());
  EXPECT_FALSE(hud->livesLabel.IsVisible());
  ASSERT_EQ(log.fills.size(), 2u);
  EXPECT_EQ(log.fills[0], (std::array<float, 5>{0, 0, 800, 60, 1}));
  // The lower bar starts at 600 - 60 = 540 and is 61 high, so it ends one unit past the bottom of
  // the view.
  EXPECT_EQ(log.fills[1], (std::array<float, 5>{0, 540, 800, 61, 1}));
}

TEST_F(HudWorld, ArtefactFramesStopAtTenSlots) {
  HudScreen* hud = OpenHud();
  // Two more artefacts than there are slots, so the count of frames has to come from the limit and
  // not from the total.
  gameSession.artefactsTotal = 12;
  hud->panelShown = true;
  hud->panelAlpha = 1.0f;
  DrawLog log;
  hud->Draw(0, 0, &log);
  std::vector<float> xs;
  // Other panels share this material, so the frames are picked out by size, row and atlas region.
  for (const auto& q : log.Of(hud->panelMaterial.Get()))
    if (q.q.w == 98 && q.q.h == 99 && q.q.y == 480 && q.q.u * 256 == 1 && q.q.v * 256 == 129) xs.push_back(q.q.x);
  ASSERT_EQ(xs.size(), 10u);
  // Frames run from right to left in draw order, 100 apart: the first at 680, the tenth at -220,
  // beyond the left edge. Being off screen does not drop a frame.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(xs[i], 680 - 100 * i);
  // A slot's position is 50 right of and 50 below its frame's corner: -220 + 50 = -170 and 480 +
  // 50 = 530.
  EXPECT_EQ(hud->slots[9].X(), 680 - 900 + 50);
  EXPECT_EQ(hud->slots[9].Y(), 530);
}

TEST_F(HudWorld, ArrowTowardsAFarTargetStaysInsideTheView) {
  // With the camera's extent equal to the canvas size, one world unit is one screen unit, and the
  // bounds below can be read directly as screen distances.
  camera.orthoWidth = 800.0f;
  camera.orthoHeight = 600.0f;
  HudScreen* hud = OpenHud();
  hud->timeAlive = 0.0f;  // no bob; s2 = sin(-1.57)
  hud->arrowOn = true;
  struct Case {
    // Offset to the target with y pointing up, while the screen's y points down: dy = 5000 moves
    // the arrow above the centre. In that case the scale is 380 / 10000 = 0.038, and 5000 x 0.038
    // = 190.
    float dx, dy;
    float cx, cy;  // expected centre on screen
  };
  // Right bound (800 - 40) / 2 = 380; top bound (600 - 40) / 2 = 280.
  const Case cases[] = {
      {10000, 0, 400 + 380, 300},
      {-10000, 5000, 400 - 380, 300 - 190},  // moved along its ray: y halves with x
      {0, -9000, 400, 300 + 280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    hud->arrowDirection[0] = c.dx;
    hud->arrowDirection[1] = c.dy;
    DrawLog log;
    hud->Draw(0, 0, &log);
    ASSERT_EQ(log.sprites.size(), 1u);
    const auto& s = log.sprites[0];
    EXPECT_NEAR(s.centerX, c.cx, 0.01f);
    EXPECT_NEAR(s.centerY, c.cy, 0.01f);
    // The matrix depends on the direction alone, so the offset is brought to length 1 first; (0,
    // -9000) gives nx = 0, ny = -1 and thus m01 = 1.
    const float len = std::hypot(c.dx, c.dy), nx = c.dx / len, ny = c.dy / len;
    EXPECT_FLOAT_EQ(s.m00, nx);
    EXPECT_FLOAT_EQ(s.m01, -ny);
    EXPECT_FLOAT_EQ(s.m11, -nx);
    // The sine is close to -1 here, so the arrow is near its narrowest and tallest: about 48 wide
    // and 64 high. Width and height swing in opposite senses.
    const float s2 = std::sin(-1.57f);
    EXPECT_NEAR(s.right - s.left, 56 + 8 * s2, 1e-4f);
    EXPECT_NEAR(s.bottom - s.top, 60 - 4 * s2, 1e-4f);
  }
}

TEST_F(HudWorld, TipPanelAndPortraitRiseWithTheArtefactPanel) {
  HudScreen* hud = OpenHud();
  HudShowTip("T");
  hud->tipAlpha = 1.0f;
  // Both ends of the artefact panel's fade: the portrait's top moves from 488 at alpha 0 to 368 at
  // alpha 1.
  for (float a : {0.0f, 1.0f}) {
    hud->panelAlpha = a;
    DrawLog log;
    hud->Draw(0, 0, &log);
    const auto portrait = log.Of(hud->hintPortraitMaterial.Get());
    ASSERT_EQ(portrait.size(), 1u);
    EXPECT_EQ(portrait[0].q.x, 800 - 112);
    EXPECT_EQ(portrait[0].q.y, 600 - 112 - 120 * a);
    // The frame: the panel inflated by 50 and 35, 64-unit corners from the texture's quarters.
    const auto frame = log.Of(hud->tipFrameMaterial.Get());
    ASSERT_EQ(frame.size(), 9u);
    // Compared with the panel's rectangle as it stands after the draw, so the check holds for both
    // heights of the panel.
    EXPECT_EQ(frame[0].q.x, hud->tipPanel.x - 50);
    EXPECT_EQ(frame[0].q.y, hud->tipPanel.y - 35);
    EXPECT_EQ(frame[0].q.du, 0.5f);
  }
}

}  // namespace
}  // namespace hud_test

// The lookup needs no HUD, hence no fixture. The values just outside the range and the extremes of
// the integer type test both bounds.
TEST(ArtefactIcons, IndexesOutsideTheIconRangeHaveNoIcon) {
  // The icons run 0-28; anything else in a hero's "Artefacts" shows an empty slot.
  for (std::int32_t index : {-1, 29, 1000, INT32_MIN, INT32_MAX}) EXPECT_EQ(fennicks::game::FindArtefactIcon(index), nullptr) << index;
  // Both ends of the range, which must still be accepted, and one index from the middle.
  for (std::int32_t index : {0, 14, 28}) {
    const fennicks::game::ArtefactIcon* icon = fennicks::game::FindArtefactIcon(index);
    ASSERT_NE(icon, nullptr) << index;
    EXPECT_NE(std::string_view(icon->animation).find(".sa"), std::string_view::npos);
  }
}
