// The device gamma on the finished picture: full-screen frames of known
// colours read back at several gammas. A channel c comes out as
// 255 (c / 256)^(1 / gamma), rounded to the nearest byte; every expected byte
// below is that arithmetic done by hand.
#include <cmath>
#include <limits>
#include "DrawFixture.h"
#ifdef GAMMA_IN_WINDOW
#include <fstream>
#include <sstream>
#include "WindowFixture.h"
#endif

using namespace KEngine;
using namespace prismel_test;

namespace {

constexpr std::int32_t kFullscreen = RenderDevice::kModeDefault | RenderDevice::kFullscreen;
constexpr std::int32_t kWindowed = RenderDevice::kModeDefault;

constexpr Argb kSky = 0xFF64C8FFu;   // (100, 200, 255)
constexpr Argb kPlum = 0xFF9628DCu;  // (150, 40, 220)

#ifdef GAMMA_IN_WINDOW
using GammaBase = InWindow<DrawTest>;
#else
using GammaBase = DrawTest;
#endif

class GammaTest : public GammaBase {
 protected:
  // One frame of the current mode: sky on the left third, plum in the middle
  // third, the cleared black on the right. Returns the three colours read
  // back from the middle of each third.
  struct Thirds {
    Argb left, middle, right;
  };
  Thirds DrawThirds(int width, int height) {
    LambdaOverlay overlay;
    overlay.draw = [&](RenderCanvas* c) {
      const float sky[4] = {100 / 255.0f, 200 / 255.0f, 1, 1}, plum[4] = {150 / 255.0f, 40 / 255.0f, 220 / 255.0f, 1};
      c->FillRect(0, 0, float(width / 3), float(height), sky);
      c->FillRect(float(width / 3), 0, float(width / 3), float(height), plum);
    };
    device->Render(nullptr, nullptr, nullptr, {}, &overlay);
    EXPECT_EQ(journal().frameWidth, width);
    EXPECT_EQ(journal().frameHeight, height);
    const int y = height / 2;
    return {At(width / 6, y), At(width / 2, y), At(width * 5 / 6, y)};
  }
};

TEST_F(GammaTest, FullScreenFrameTakesTheRampOfTheGamma) {
  ASSERT_TRUE(device->SetMode(640, 480, 32, 0, kFullscreen));
  struct Case {
    float gamma;
    Argb sky, plum;
  };
  // In this order on one device: each case also shows that the one before it
  // does not linger.
  const Case cases[] = {
      // Exponent 5: sky 255 (100/256)^5 = 2.32 -> 2, (200/256)^5 -> 74.21 -> 74,
      // (255/256)^5 -> 250.06 -> 250; plum 17.61 -> 18, 0.02 -> 0, 119.52 -> 120.
      {0.2f, 0xFF024AFAu, 0xFF120078u},
      // Exponent 5/3: sky 53.23, 168.99, 253.34; plum 104.62, 11.56, 198.08.
      {0.6f, 0xFF35A9FDu, 0xFF690CC6u},
      // The picture as drawn.
      {1.0f, kSky, kPlum},
      // Exponent 5/9: sky 151.27, 222.32, 254.45; plum 189.48, 90.92, 234.41.
      {1.8f, 0xFF97DEFEu, 0xFFBD5BEAu},
      // No ramp stands for these: the picture stays as drawn.
      {std::numeric_limits<float>::quiet_NaN(), kSky, kPlum},
      {0.0f, kSky, kPlum},
      {-1.0f, kSky, kPlum},
      {std::numeric_limits<float>::infinity(), kSky, kPlum},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "gamma " << k.gamma);
    device->SetGamma(k.gamma);
    const Thirds shot = DrawThirds(640, 480);
    EXPECT_TRUE(Near(shot.left, k.sky));
    EXPECT_TRUE(Near(shot.middle, k.plum));
    EXPECT_TRUE(Near(shot.right, kBlack));
  }
}

TEST_F(GammaTest, OnlyAFullScreenPictureShowsTheGamma) {
  device->SetGamma(0.2f);
  constexpr Argb kDarkSky = 0xFF024AFAu, kDarkPlum = 0xFF120078u;  // as at 0.2 above
  struct Step {
    const char* what;
    int width, height;
    std::int32_t flags;
    Argb sky, plum;
  };
  const Step steps[] = {
      {"a window keeps its colours", 64, 64, kWindowed, kSky, kPlum},
      {"full screen darkens them", 640, 480, kFullscreen, kDarkSky, kDarkPlum},
      {"back in a window", 64, 64, kWindowed, kSky, kPlum},
      {"a full-screen mode of another size", 800, 600, kFullscreen, kDarkSky, kDarkPlum},
      {"and a smaller one", 640, 480, kFullscreen, kDarkSky, kDarkPlum},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_TRUE(device->SetMode(s.width, s.height, 32, 0, s.flags));
    const Thirds shot = DrawThirds(s.width, s.height);
    EXPECT_TRUE(Near(shot.left, s.sky));
    EXPECT_TRUE(Near(shot.middle, s.plum));
    EXPECT_TRUE(Near(shot.right, kBlack));
    // The corners too: the whole frame is mapped, not a part of it.
    EXPECT_TRUE(Near(At(0, 0), s.sky));
    EXPECT_TRUE(Near(At(s.width / 3 + 1, s.height - 1), s.plum));
  }
}

#ifdef GAMMA_IN_WINDOW
// In a window SDL's OpenGL renderer applies the ramp with its own shader as
// the frame goes to the window; the frames read above came through the same
// shader. The log says which way the ramp went.
TEST_F(GammaTest, TheGlRendererAppliesTheRampItself) {
  ASSERT_TRUE(device->SetMode(640, 480, 32, 0, kFullscreen));
  device->SetGamma(0.2f);
  const Thirds shot = DrawThirds(640, 480);
  EXPECT_TRUE(Near(shot.left, 0xFF024AFAu));
  std::stringstream log;
  log << std::ifstream(logPath).rdbuf();
  EXPECT_NE(log.str().find("Gamma applied by the renderer's shader"), std::string::npos) << log.str();
}
#endif

}  // namespace
