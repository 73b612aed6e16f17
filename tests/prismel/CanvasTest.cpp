// The overlay's canvas on a 64 x 64 frame cleared to opaque black: headless,
// and compiled again (CANVAS_IN_WINDOW) into the window's GL renderer, which
// samples textures otherwise. Expected pixels follow from the drawn
// rectangles; blends from the formulas of the blend modes with 8-bit colours
// (0.5 is stored as 128).
#include "DrawFixture.h"
#ifdef CANVAS_IN_WINDOW
#include "WindowFixture.h"
#endif

using namespace KEngine;
using namespace prismel_test;

namespace {

constexpr Argb kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;
const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1}, white[4] = {1, 1, 1, 1};

#ifdef CANVAS_IN_WINDOW
using CanvasTest = InWindow<DrawTest>;
#else
using CanvasTest = DrawTest;
#endif

TEST_F(CanvasTest, FillRectCoversItsPixelsAndNothingElse) {
  Frame([](RenderCanvas* c) { c->FillRect(8, 8, 16, 16, red); });
  // Pixels 8 to 23 on both axes.
  for (auto [x, y] : {std::pair{8, 8}, {23, 23}, {16, 16}, {8, 23}}) EXPECT_TRUE(Near(At(x, y), kRed)) << x << "," << y;
  for (auto [x, y] : {std::pair{7, 16}, {24, 16}, {16, 7}, {16, 24}, {40, 40}})
    EXPECT_TRUE(Near(At(x, y), kBlack)) << x << "," << y;
}

TEST_F(CanvasTest, HalfTransparentFillBlendsOverWhatIsThere) {
  Frame([](RenderCanvas* c) {
    c->FillRect(0, 0, 64, 64, blue);
    const float halfRed[4] = {1, 0, 0, 0.5f};
    c->FillRect(0, 0, 32, 64, halfRed);
  });
  // a = 128: red 255 x 128/255 = 128, blue 255 x 127/255 = 127.
  EXPECT_TRUE(Near(At(10, 10), 0xFF80007Fu, 1));
  EXPECT_TRUE(Near(At(50, 10), kBlue));
}

TEST_F(CanvasTest, BlendModesOfAStageWithoutTexture) {
  struct Case {
    std::uint32_t mode;
    float color[4];
    Argb expected;  // over (200, 100, 50)
  };
  const Case cases[] = {
      {0, {0.2f, 0.4f, 0.6f, 0.5f}, 0xFF336699u},           // opaque: replaced, alpha ignored
      {1, {0, 0, 0, 0.5f}, 0xFF643219u},                    // alpha: half of (200, 100, 50)
      {2, {0.5f, 1, 0, 1}, 0xFF646400u},                    // modulate: (100, 100, 0)
      {5, {0.2f, 0.2f, 0.2f, 1}, 0xFFFB9765u},              // additive: + 51
      {3, {1, 1, 1, 0.2f}, 0xFFFB9765u},                    // additive, weighted by alpha: + 51
      {77, {0, 0, 0, 0.5f}, 0xFF643219u},                   // unknown: as alpha
  };
  for (const Case& k : cases) {
    auto m = Material(nullptr, k.mode);
    ASSERT_TRUE(m);
    Frame([&](RenderCanvas* c) {
      const float bg[4] = {200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 1};
      c->FillRect(0, 0, 64, 64, bg);
      const float quad[8] = {0, 0, 32, 64, 0, 0, 1, 1};
      c->DrawQuads(m.Get(), k.color, 1, quad);
    });
    EXPECT_TRUE(Near(At(10, 10), k.expected, 1)) << "mode " << k.mode;
    EXPECT_TRUE(Near(At(50, 10), 0xFFC86432u, 1)) << "mode " << k.mode;
  }
}

TEST_F(CanvasTest, AlphaTestAtOneStepPassesEveryTexelThatIsNotClear) {
  // Left texel alpha 0, right texel alpha 1, both drawn opaque when they pass.
  auto texture = Texture(2, 1, {0x0000FF00u, 0x01FF0000u});
  auto tested = Material(texture, 0, RenderMaterialDesc::kAlphaTest, 1.0f / 255.0f);
  auto plain = Material(texture, 0);
  ASSERT_TRUE(tested && plain);
  Frame([&](RenderCanvas* c) {
    c->FillRect(0, 0, 64, 64, blue);
    const float quads[16] = {0, 0, 64, 32, 0, 0, 1, 1, 0, 32, 64, 32, 0, 0, 1, 1};
    c->DrawQuads(tested.Get(), white, 1, quads);
    c->DrawQuads(plain.Get(), white, 1, quads + 8);
  });
  EXPECT_TRUE(Near(At(10, 10), kBlue));   // alpha 0 fails
  EXPECT_TRUE(Near(At(50, 10), kRed));    // alpha 1 passes, drawn opaque
  EXPECT_TRUE(Near(At(10, 50), kGreen));  // no test: opaque writes the texel as it is
  EXPECT_TRUE(Near(At(50, 50), kRed));
  // A reference above the texel's alpha fails it too.
  tested->SetParameter(1, 2.0f / 255.0f);
  Frame([&](RenderCanvas* c) {
    c->FillRect(0, 0, 64, 64, blue);
    const float quad[8] = {0, 0, 64, 64, 0, 0, 1, 1};
    c->DrawQuads(tested.Get(), white, 1, quad);
  });
  EXPECT_TRUE(Near(At(50, 10), kBlue));
  // At 1.0 not even an opaque texel passes.
  auto opaque = Texture(1, 1, {kRed});
  auto hidden = Material(opaque, 0, RenderMaterialDesc::kAlphaTest, 1.0f);
  ASSERT_TRUE(hidden);
  Frame([&](RenderCanvas* c) {
    c->FillRect(0, 0, 64, 64, blue);
    const float quad[8] = {0, 0, 64, 64, 0, 0, 1, 1};
    c->DrawQuads(hidden.Get(), white, 1, quad);
  });
  EXPECT_TRUE(Near(At(10, 10), kBlue));
}

TEST_F(CanvasTest, DrawQuadsMapsTheTextureRangeOntoEachQuad) {
  auto texture = Texture(2, 2, {kRed, kGreen, kBlue, kWhite});
  auto m = Material(texture, 1);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetWidth(), 2u);
  Frame([&](RenderCanvas* c) {
    const float quads[16] = {0, 0, 32, 32, 0, 0, 1, 1,            // the whole texture
                             32, 32, 32, 32, 0.5f, 0.5f, 0.5f, 0.5f};  // its lower right texel only
    c->DrawQuads(m.Get(), white, 2, quads);
  });
  EXPECT_TRUE(Near(At(8, 8), kRed));
  EXPECT_TRUE(Near(At(24, 8), kGreen));
  EXPECT_TRUE(Near(At(8, 24), kBlue));
  EXPECT_TRUE(Near(At(24, 24), kWhite));
  EXPECT_TRUE(Near(At(40, 40), kWhite));
  EXPECT_TRUE(Near(At(56, 56), kWhite));
  EXPECT_TRUE(Near(At(40, 8), kBlack));
  // The colour multiplies the texel.
  Frame([&](RenderCanvas* c) {
    const float quad[8] = {0, 0, 64, 64, 0, 0, 1, 1};
    const float half[4] = {0.5f, 0.5f, 0.5f, 1};
    c->DrawQuads(m.Get(), half, 1, quad);
  });
  EXPECT_TRUE(Near(At(48, 48), 0xFF808080u, 1));
}

// Frame art stretches one column or row of its texture over a whole piece: a
// range of no width (or under one texel) shows the texel it lies in, whichever
// way SDL draws the quad, and the other axis maps as in any other copy.
TEST_F(CanvasTest, ARangeNarrowerThanOneTexelShowsTheTexelItLiesIn) {
  constexpr Argb kYellow = 0xFFFFFF00u;
  auto four = Material(Texture(4, 1, {kRed, kGreen, kBlue, kYellow}), 1);
  auto three = Material(Texture(3, 1, {kRed, kGreen, kBlue}), 1);
  ASSERT_TRUE(four && three);
  Frame([&](RenderCanvas* c) {
    const float columns[] = {
        0,  0, 16, 16, 0.5f,  0, 0,     1,  // texel 2 of 4 (0.5 x 4 = 2)
        16, 0, 16, 16, 0.25f, 0, 0.15f, 1,  // texels 1.0 to 1.6: texel 1
        32, 0, 16, 16, 1,     0, 0,     1,  // the right edge: the last texel, not the first
        48, 0, 16, 16, 0,     0, 0,     1,  // the left edge
        0,  16, 32, 8, 0,     0, 1,     1,  // the whole texture, 8 pixels a texel
        0,  24, 32, 8, 0, 0.5f, 1,      0,  // its only row, stretched: the same columns
        48, 16, 16, 16, 0.6f, 0.5f, 0,  0,  // one point: texel 2 (0.6 x 4 = 2.4)
    };
    c->DrawQuads(four.Get(), white, 7, columns);
    const float middle[8] = {32, 16, 16, 16, 0.5f, 0, 0, 1};  // 0.5 x 3 = 1.5: texel 1
    c->DrawQuads(three.Get(), white, 1, middle);
  });
  for (auto [x, y] : {std::pair{0, 0}, {8, 8}, {15, 15}}) EXPECT_TRUE(Near(At(x, y), kBlue)) << x << "," << y;
  EXPECT_TRUE(Near(At(24, 8), kGreen));
  EXPECT_TRUE(Near(At(40, 8), kYellow));
  EXPECT_TRUE(Near(At(56, 8), kRed));
  EXPECT_TRUE(Near(At(40, 24), kGreen));
  EXPECT_TRUE(Near(At(56, 24), kBlue));
  // Texel k covers pixels 8k to 8k + 7 in both rows, to the pixel.
  const Argb texels[4] = {kRed, kGreen, kBlue, kYellow};
  for (int y : {20, 28})
    for (int x = 0; x < 32; ++x) EXPECT_TRUE(Near(At(x, y), texels[x / 8])) << x << "," << y;
  EXPECT_TRUE(Near(At(32, 28), kGreen));  // the three-texel quad begins here
  EXPECT_TRUE(Near(At(31, 32), kBlack));
}

TEST_F(CanvasTest, DrawParticlesTurnsEachSpriteAboutItsCentre) {
  auto texture = Texture(2, 1, {kRed, kGreen});
  auto m = Material(texture, 1);
  // Local x from -8 to 8 and y from -4 to 4, turned a quarter: (x, y) -> (-y, x),
  // so the sprite covers x 28..36 and y 24..40, red where local x < 0 (above).
  const CanvasSprite sprite{0, 0, 1, 1, -8, -4, 8, 4, 32, 32, 0, 1, -1, 0};
  Frame([&](RenderCanvas* c) { c->DrawParticles(m.Get(), white, 1, &sprite); });
  EXPECT_TRUE(Near(At(32, 26), kRed));
  EXPECT_TRUE(Near(At(32, 38), kGreen));
  EXPECT_TRUE(Near(At(26, 32), kBlack));  // inside the unturned sprite only
  EXPECT_TRUE(Near(At(38, 32), kBlack));
  // Half a turn: (x, y) -> (-x, -y), green on the left.
  const CanvasSprite turned{0, 0, 1, 1, -8, -4, 8, 4, 32, 32, -1, 0, 0, -1};
  Frame([&](RenderCanvas* c) { c->DrawParticles(m.Get(), white, 1, &turned); });
  EXPECT_TRUE(Near(At(26, 32), kGreen));
  EXPECT_TRUE(Near(At(38, 32), kRed));
  EXPECT_TRUE(Near(At(32, 26), kBlack));
}

TEST_F(CanvasTest, TiledQuadRepeatsTheRangeEveryTileAndCutsTheLastOne) {
  auto texture = Texture(2, 1, {kRed, kGreen});
  auto m = Material(texture, 1);
  // Tiles of 16 x 8 over 40 x 8: two whole tiles, then half a tile (red only).
  const float quad[8] = {0, 0, 40, 8, 0, 0, 1, 1};
  Frame([&](RenderCanvas* c) { c->DrawTiledQuad(m.Get(), white, quad, 16, 8, 1, 0); });
  const Argb expected[] = {kRed, kGreen, kRed, kGreen, kRed, kBlack};
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Near(At(4 + 8 * i, 4), expected[i])) << "column " << 4 + 8 * i;
  EXPECT_TRUE(Near(At(4, 12), kBlack));
}

TEST_F(CanvasTest, ClipRectangleLimitsDrawingUntilSwitchedOff) {
  Frame([](RenderCanvas* c) {
    const std::int32_t clip[4] = {10, 10, 10, 10};
    c->SetClipRect(clip);
    c->FillRect(0, 0, 64, 64, red);
    c->SetClipRect(nullptr);
    c->FillRect(40, 40, 8, 8, blue);
    const std::int32_t none[4] = {5, 5, 0, 3};
    c->SetClipRect(none);  // no area: nothing gets through
    c->FillRect(0, 0, 64, 64, white);
  });
  EXPECT_TRUE(Near(At(10, 10), kRed));
  EXPECT_TRUE(Near(At(19, 19), kRed));
  EXPECT_TRUE(Near(At(9, 15), kBlack));
  EXPECT_TRUE(Near(At(20, 15), kBlack));
  EXPECT_TRUE(Near(At(44, 44), kBlue));
}

TEST_F(CanvasTest, CoordinateSpaceIsStretchedOverThePixels) {
  Frame([](RenderCanvas* c) {
    EXPECT_EQ(c->GetWidth(), 64u);
    c->SetWidth(32);
    c->SetHeight(16);
    EXPECT_EQ(c->GetWidth(), 32u);
    EXPECT_EQ(c->GetPixelWidth(), 64);
    EXPECT_EQ(c->GetPixelHeight(), 64);
    c->FillRect(8, 4, 8, 4, red);  // pixels 16..31 across, 16..31 down
    const std::int32_t clip[4] = {0, 0, 4, 2};  // pixels 0..7 across and down
    c->SetClipRect(clip);
    c->FillRect(0, 0, 32, 16, blue);
  });
  EXPECT_TRUE(Near(At(16, 16), kRed));
  EXPECT_TRUE(Near(At(31, 31), kRed));
  EXPECT_TRUE(Near(At(32, 20), kBlack));
  EXPECT_TRUE(Near(At(7, 7), kBlue));
  EXPECT_TRUE(Near(At(8, 4), kBlack));
}

TEST_F(CanvasTest, BadInputDrawsNothing) {
  auto m = Material(nullptr, 1);
  Frame([&](RenderCanvas* c) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    c->FillRect(nan, 0, 64, 64, red);
    c->FillRect(0, 0, 1e30f, 64, red);
    c->DrawQuads(m.Get(), white, -1, nullptr);
    c->DrawQuads(m.Get(), white, 3, nullptr);
    c->DrawParticles(m.Get(), white, 2, nullptr);
    const float quad[8] = {0, 0, 64, 64, 0, 0, 1, 1};
    c->DrawTiledQuad(m.Get(), white, quad, 1e-20f, 1e-20f, 1, 0);  // too many tiles: one stretched quad
  });
  EXPECT_TRUE(Near(At(32, 32), kWhite));
}

}  // namespace
