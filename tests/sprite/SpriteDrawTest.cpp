// An animated sprite drawn by the renderer plug-in, headless, on a 64 x 64
// frame through the game's orthographic camera: a world point (x, y) lands on
// pixel (32 + x, 32 - y). The frame is 16 x 8 pixels of four 8 x 4 quadrants
// (top left red, top right green, bottom left blue, bottom right white) on
// the quad (-8, -4) to (8, 4).
#include "DrawFixture.h"
#include "SpriteWorld.h"

namespace spritetest {
namespace {

using prismel_test::Argb;
using prismel_test::Near;

constexpr Argb kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;
constexpr Argb kBlack = prismel_test::kBlack;

class SpriteDrawTest : public SpriteWorld {
 protected:
  void SetUp() override {
    SpriteWorld::SetUp();
    frame_.Open();
  }
  void TearDown() override {
    frame_.layers.Clear();
    SpriteWorld::TearDown();  // the sprites and animations let their textures go
    frame_.Close();
  }

  void Draw(KSprite& s) {
    frame_.layers.Clear();
    s.CollectRenderItems(&frame_.layers);
    frame_.Draw();
  }
  static Argb At(int x, int y) { return prismel_test::HeadlessFrame::At(x, y); }

  static fixture::sprite::SaFile Quadrants() {
    fixture::sprite::SaFile f;
    f.textures = {{16, 8}};
    fixture::sprite::SaFrame frame = fixture::sprite::SolidFrame(0, 0, 0, 16, 8, 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) frame.pixels[y * 16 + x] = y < 4 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kWhite);
    f.clips = {{"still", 1, {frame}}};
    return f;
  }

  prismel_test::HeadlessFrame frame_;
};

TEST_F(SpriteDrawTest, FlippedAndTurnedFrameLandsWhereTheCornersSay) {
  WriteAnim("quadrants.sa", Quadrants());
  KSpritePtr s = MakeSprite("quadrants.sa", {0, 0, 1});
  ASSERT_TRUE(s && s->anim);
  s->Update(0.0f);
  // Upright: red at world (-4, 2), green (4, 2), blue (-4, -2), white (4, -2).
  Draw(*s);
  EXPECT_TRUE(Near(At(28, 30), kRed));
  EXPECT_TRUE(Near(At(36, 30), kGreen));
  EXPECT_TRUE(Near(At(28, 34), kBlue));
  EXPECT_TRUE(Near(At(36, 34), kWhite));
  EXPECT_TRUE(Near(At(22, 32), kBlack));  // x = -10, left of the quad
  EXPECT_TRUE(Near(At(32, 25), kBlack));  // y = 7, above it

  // Mirrored in x, then turned a quarter counter-clockwise: (x, y) goes to
  // (-x, y) and then to (-y, -x). The quad now spans x -4..4 and y -8..8:
  // red (-4, 2) lands at (-2, 4), green (4, 2) at (-2, -4), blue (-4, -2) at
  // (2, 4) and white (4, -2) at (2, -4).
  SetInt(*s, spriteVars.flipHorizontal, 1);
  SetFloat(*s, spriteVars.angle, 90);
  s->Update(0.0f);
  Draw(*s);
  EXPECT_TRUE(Near(At(30, 28), kRed));
  EXPECT_TRUE(Near(At(30, 36), kGreen));
  EXPECT_TRUE(Near(At(34, 28), kBlue));
  EXPECT_TRUE(Near(At(34, 36), kWhite));
  EXPECT_TRUE(Near(At(30, 25), kRed));    // y = 7: inside now
  EXPECT_TRUE(Near(At(26, 32), kBlack));  // x = -6: outside now
  EXPECT_TRUE(Near(At(22, 30), kBlack));
  EXPECT_TRUE(Near(At(32, 22), kBlack));  // y = 10: past the top corner
}

}  // namespace
}  // namespace spritetest
