#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "MovieOracle.h"
#include "kengine/movie/YuvToBgra.h"

namespace {

TEST(YuvToBgra, PixelsWorkedOutByHand) {
  struct Case {
    std::uint8_t y, u, v;
    std::uint32_t bgra;
  } cases[] = {
      {16, 128, 128, 0xFF000000u},   // black
      {235, 128, 128, 0xFFFFFFFFu},  // (219 x 298 + 128) >> 8 = 255
      {126, 128, 128, 0xFF808080u},  // (110 x 298 + 128) >> 8 = 128
      {81, 90, 240, 0xFFFF0000u},    // red 255.1 -> 255, green 0, blue -110 >> 8 -> 0
      {145, 54, 34, 0xFF00FF01u},    // red 124 >> 8 = 0, green 65522 >> 8 = 255, blue 386 >> 8 = 1
      {0, 0, 0, 0xFF008700u},        // Y' = -4768: green (-4768 + 12800 + 26624 + 128) >> 8 = 135
  };
  for (const Case& c : cases) EXPECT_EQ(KEngine::YuvToBgraPixel(c.y, c.u, c.v), c.bgra) << int(c.y);
}

// A picture at an odd offset and of odd size out of random planes, against the
// arithmetic pixel by pixel.
TEST(YuvToBgra, PictureAtAnOffsetMatchesTheArithmetic) {
  constexpr int kW = 40, kH = 30;
  std::mt19937 random(7);
  std::vector<std::uint8_t> y(kW * kH), u((kW / 2) * (kH / 2)), v(u.size());
  for (auto* plane : {&y, &u, &v})
    for (auto& b : *plane) b = std::uint8_t(random());
  const int x0 = 3, y0 = 5, w = 33, h = 21, out = 64;
  std::vector<std::uint32_t> pixels(out * 32, 0xDEADBEEF);
  KEngine::ConvertYuv420ToBgra({y.data(), u.data(), v.data(), kW, kW / 2}, x0, y0, w, h, pixels.data(), out);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const int ly = y0 + r, lx = x0 + c;
      ASSERT_EQ(pixels[r * out + c], movie_test::ExpectedBgra(y[ly * kW + lx], u[(ly / 2) * (kW / 2) + lx / 2],
                                                             v[(ly / 2) * (kW / 2) + lx / 2]))
          << c << "," << r;
    }
  EXPECT_EQ(pixels[w], 0xDEADBEEFu);          // right of the picture
  EXPECT_EQ(pixels[h * out], 0xDEADBEEFu);    // below it
}

}  // namespace
