// The JPEG reader against libjpeg's own decode of the same files.
#include "TextureFixture.h"

#include <cstdlib>

namespace texmo_test {
namespace {

using Jpeg = TextureTest;

Bytes ColourJpeg(unsigned w, unsigned h) { return WriteJpeg(w, h, 3, RgbaSamples(Gradient(w, h), 3)); }

// The size is asked for only because the decoder returns it; each test already knows the size it
// wrote.
std::vector<Argb> Oracle(const Bytes& file) {
  unsigned w = 0, h = 0;
  return DecodeJpegArgb(file, &w, &h);
}

TEST_F(Jpeg, ColourMatchesLibjpeg) {
  // Neither 19 nor 11 is a multiple of 8, so the blocks at the right and bottom edges are only
  // partly used.
  const Bytes file = ColourJpeg(19, 11);
  ASSERT_EQ(Create(file), D3D_OK);
  EXPECT_EQ(View(0).format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(Pixels(), Oracle(file));
}

TEST_F(Jpeg, GreyIsWidenedToColour) {
  Bytes grey(12 * 5);
  // The last of the 60 samples is 59 * 4 = 236, so the ramp does not wrap.
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = BYTE(i * 4);
  const Bytes file = WriteJpeg(12, 5, 1, grey);
  ASSERT_EQ(Create(file), D3D_OK);
  EXPECT_EQ(Pixels(), Oracle(file));
}

TEST_F(Jpeg, IntoSixteenBits) {
  const Bytes file = ColourJpeg(9, 4);
  CreateArgs a;
  a.format = D3DFMT_R5G6B5;
  ASSERT_EQ(Create(file, a), D3D_OK);
  Bytes expected;
  // The low bits are dropped, not rounded: red moves to bits 11 to 15, green to 5 to 10 and blue
  // to 0 to 4.
  for (Argb p : Oracle(file)) Put16(expected, (p & 0xF80000) >> 8 | (p & 0xFC00) >> 5 | (p & 0xF8) >> 3);
  EXPECT_EQ(LevelBytes(0), expected);
}

TEST_F(Jpeg, SmallerLevelGetsTheTopLeft) {
  const Bytes file = ColourJpeg(32, 32);
  CreateArgs a;
  a.width = 8;
  a.height = 8;
  ASSERT_EQ(Create(file, a), D3D_OK);
  // The file is cropped and not scaled, so row y of the level is the first 8 pixels of the decoded
  // row y, 32 pixels apart.
  EXPECT_EQ(Pixels(), Crop(Oracle(file), 32, 8, 8));
}

// 6 x 6 into DXT1: each decoded pixel stays near libjpeg's (DXT1 keeps 5-6-5
// colour), far from the other half's colour.
TEST_F(Jpeg, IntoDxt1) {
  std::vector<Argb> flat(36, MakeArgb(255, 200, 40, 40));
  // Pixel 18 starts row 3, so the colour edge runs through the upper row of 4 x 4 blocks, and
  // these must hold both colours.
  for (unsigned i = 18; i < 36; ++i) flat[i] = MakeArgb(255, 40, 40, 200);
  const Bytes file = WriteJpeg(6, 6, 3, RgbaSamples(flat, 3), 100);
  CreateArgs a;
  a.format = D3DFMT_DXT1;
  ASSERT_EQ(Create(file, a), D3D_OK);
  const auto decoded = DecodeDxt(0);
  const auto expected = Oracle(file);
  ASSERT_EQ(decoded.size(), expected.size());
  // The two halves differ by 160 in red and in blue, so a tolerance of 32 cannot hide a pixel from
  // the wrong half.
  for (std::size_t i = 0; i < decoded.size(); ++i)
    for (unsigned shift : {0u, 8u, 16u, 24u})
      EXPECT_LE(std::abs(int((decoded[i] >> shift) & 0xFF) - int((expected[i] >> shift) & 0xFF)), 32) << i;
}

TEST_F(Jpeg, TruncatedFileIsRefused) {
  const Bytes good = ColourJpeg(32, 32);
  const Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(good.size() * 2 / 3));
  EXPECT_EQ(Create(cut), D3DERR_INVALIDCALL);
  bool reported = false;
  // rfind with position 0 tests only the start of the text, because what follows the prefix
  // varies.
  for (const auto& m : messages.Messages()) reported |= m.text.rfind("this should not be called! (source = ", 0) == 0;
  EXPECT_TRUE(reported);
}

TEST_F(Jpeg, LockFailureTakesTheErrorPath) {
  Behaviour().nullBitsLevel = 0;
  EXPECT_EQ(Create(ColourJpeg(8, 8)), D3DERR_INVALIDCALL);
  EXPECT_EQ(messages.Count("could not lock the destination surface!\n"), 1);
}

}  // namespace
}  // namespace texmo_test
