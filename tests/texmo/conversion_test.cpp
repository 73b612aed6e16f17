// The pixel model and level conversion.
#include <gtest/gtest.h>

#include "texmo_test_util.h"
#include "wine/debug.h"

namespace {

using texmo_test::Desc;
using texmo_test::Level;

struct ReadCase {
  D3DFORMAT format;
  std::vector<BYTE> stored;
  DWORD argb;
};

TEST(PixelReader, ReadsEachFormatByItsRule) {
  // Colour formats without alpha bits read as opaque, while A1R5G5B5 turns its one bit into 0x00
  // or 0xFF. A 4-bit channel is repeated, so 0x8421 becomes 0x88442211. L8 goes into alpha over
  // black, but in A8L8 the luminance goes to red alone, as 0x80C00000 shows.
  const ReadCase cases[] = {
      {D3DFMT_R8G8B8, {0x01, 0x02, 0x03}, 0xFF030201},
      {D3DFMT_A8R8G8B8, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
      {D3DFMT_X8R8G8B8, {0x78, 0x56, 0x34, 0x12}, 0xFF345678},
      {D3DFMT_R5G6B5, {0xFF, 0xFF}, 0xFFFFFFFF},
      {D3DFMT_R5G6B5, {0x10, 0x84}, 0xFF838183},  // 16*255/31 = 131, 32*255/63 = 129
      {D3DFMT_X1R5G5B5, {0xFF, 0x7F}, 0xFFFFFFFF},
      {D3DFMT_A1R5G5B5, {0xFF, 0x7F}, 0x00FFFFFF},
      {D3DFMT_A1R5G5B5, {0x00, 0xFC}, 0xFFFF0000},
      {D3DFMT_A4R4G4B4, {0x21, 0x84}, 0x88442211},
      {D3DFMT_X4R4G4B4, {0x21, 0x04}, 0xFF442211},
      {D3DFMT_A8, {0x80}, 0x80000000},
      {D3DFMT_L8, {0x7F}, 0x7F000000},
      {D3DFMT_A8L8, {0xC0, 0x80}, 0x80C00000},
      {D3DFMT_P8, {0x12}, kMagentaPixel},  // no rule: the fallback given
  };
  for (const ReadCase& c : cases) {
    // The fallback is passed for each row, so the rows other than P8 also prove that a format with
    // a rule never returns it.
    EXPECT_EQ(read_pixel(c.format, c.stored.data(), 0, kMagentaPixel), c.argb) << c.format;
  }
  BYTE g16r16[4] = {};
  EXPECT_EQ(read_pixel(D3DFMT_G16R16, g16r16, 0), kUnreadablePixel);
}

struct WriteCase {
  D3DFORMAT format;
  DWORD argb;
  std::vector<BYTE> stored;
};

TEST(PixelWriter, WritesEachFormatByItsRule) {
  // Writing is not the exact inverse of reading. X4R4G4B4 and X8R8G8B8 keep alpha in their unused
  // bits, though they read back as opaque. The one-bit alpha is set at 0x80 and clear at 0x7F. L8
  // takes alpha, not a colour, and A8L8 takes its luminance from red, as the reader does.
  const WriteCase cases[] = {
      {D3DFMT_R5G6B5, 0xFF808080, {0x10, 0x84}},  // 0x8410
      {D3DFMT_A1R5G5B5, 0x80FF0000, {0x00, 0xFC}},
      {D3DFMT_A1R5G5B5, 0x7FFF0000, {0x00, 0x7C}},
      {D3DFMT_X1R5G5B5, 0xFF00FF00, {0xE0, 0x83}},
      {D3DFMT_A4R4G4B4, 0x88442211, {0x21, 0x84}},
      {D3DFMT_X4R4G4B4, 0x88442211, {0x21, 0x84}},
      {D3DFMT_A8R8G8B8, 0x12345678, {0x78, 0x56, 0x34, 0x12}},
      {D3DFMT_X8R8G8B8, 0x12345678, {0x78, 0x56, 0x34, 0x12}},
      {D3DFMT_R8G8B8, 0x12345678, {0x78, 0x56, 0x34}},
      {D3DFMT_A8, 0xAB123456, {0xAB}},
      {D3DFMT_L8, 0xAB123456, {0xAB}},
      {D3DFMT_A8L8, 0x80C01234, {0xC0, 0x80}},
      {D3DFMT_P8, 0x12345678, {0xEE}},         // no rule: untouched
      {D3DFMT_G16R16, 0x12345678, {0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const WriteCase& c : cases) {
    // The 0xEE fill lets the formats without a rule show that nothing was stored; the exact size
    // leaves no slack for a pixel written too wide.
    std::vector<BYTE> out(c.stored.size(), 0xEE);
    write_pixel(c.format, out.data(), 0, c.argb);
    EXPECT_EQ(out, c.stored) << c.format;
  }
}

TEST(Convert, L8BecomesBlackWithLuminanceAsAlpha) {
  Level src(D3DFMT_L8, 3, 2), dst(D3DFMT_A8R8G8B8, 3, 2);
  // Filling by plain index needs rows of exactly 3 bytes. i * 40 ends at 200, so it fits a byte; i
  // = 5 lands at (2, 1) and must read 0xC8000000.
  for (UINT i = 0; i < 6; ++i) src.bytes[i] = static_cast<BYTE>(i * 40);
  d3dx_convertUncompressedTexture(dst.rect(), Desc(D3DFMT_A8R8G8B8), src.rect(), {3, 2, D3DFMT_L8});
  for (UINT i = 0; i < 6; ++i) EXPECT_EQ(dst.Read(i % 3, i / 3), static_cast<DWORD>(i * 40) << 24);
}

TEST(Convert, WritesR8G8B8Pixels) {
  Level src(D3DFMT_A8R8G8B8, 2, 2), dst(D3DFMT_R8G8B8, 2, 2);
  const DWORD px[4] = {0xFF010203, 0x80A0B0C0, 0x00FFFFFF, 0xFF000000};
  for (UINT i = 0; i < 4; ++i) src.Write(i % 2, i / 2, px[i]);
  d3dx_convertUncompressedTexture(dst.rect(), Desc(D3DFMT_R8G8B8), src.rect(), {2, 2, D3DFMT_A8R8G8B8});
  // Blue comes first and alpha is dropped without scaling the colour: 0x80A0B0C0 becomes C0 B0 A0.
  // Comparing whole buffers also requires rows of 6 bytes, not rounded up to 8.
  const std::vector<BYTE> expected = {0x03, 0x02, 0x01, 0xC0, 0xB0, 0xA0, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00};
  EXPECT_EQ(dst.bytes, expected);
}

TEST(Convert, UncompressedPairsGoThroughTheModel) {
  Level src(D3DFMT_R5G6B5, 5, 3), dst(D3DFMT_A4R4G4B4, 5, 3, /*padding=*/6);
  for (UINT y = 0; y < 3; ++y)
    for (UINT x = 0; x < 5; ++x) src.Write(x, y, 0xFF000000u | (x * 50) << 16 | (y * 100) << 8 | 0x80);
  d3dx_convertUncompressedTexture(dst.rect(), Desc(D3DFMT_A4R4G4B4), src.rect(), {5, 3, D3DFMT_R5G6B5});
  for (UINT y = 0; y < 3; ++y) {
    for (UINT x = 0; x < 5; ++x) {
      // The expected value starts from what the source gives back, since storing as R5G6B5 has
      // already lost bits. Each channel then keeps its top four: at (0, 0) blue 0x80 is stored as
      // 16, reads as 131 (0x83) and leaves 8, so the pixel is 0xF008.
      DWORD expected = read_pixel(D3DFMT_R5G6B5, src.rect(), x, y);
      std::uint16_t stored = static_cast<std::uint16_t>(((expected & 0xF0000000u) >> 16) | ((expected & 0xF00000) >> 12) |
                                                        ((expected & 0xF000) >> 8) | ((expected & 0xF0) >> 4));
      EXPECT_EQ(dst.bytes[y * dst.pitch + 2 * x] | dst.bytes[y * dst.pitch + 2 * x + 1] << 8, stored);
    }
    for (UINT pad = 10; pad < dst.pitch; ++pad) EXPECT_EQ(dst.bytes[y * dst.pitch + pad], 0xCD);
  }
}

TEST(Convert, UnknownSourceReadsMagentaUnknownDestinationIsLeft) {
  Level p8(D3DFMT_P8, 2, 2), argb(D3DFMT_A8R8G8B8, 2, 2);
  d3dx_convertUncompressedTexture(argb.rect(), Desc(D3DFMT_A8R8G8B8), p8.rect(), {2, 2, D3DFMT_P8});
  for (UINT i = 0; i < 4; ++i) EXPECT_EQ(argb.Read(i % 2, i / 2), kMagentaPixel);
  Level g16(D3DFMT_G16R16, 2, 2);
  // argb is readable by now, so only the destination's format can stop this conversion.
  d3dx_convertUncompressedTexture(g16.rect(), Desc(D3DFMT_G16R16), argb.rect(), {2, 2, D3DFMT_A8R8G8B8});
  for (BYTE b : g16.bytes) EXPECT_EQ(b, 0xCD);
}

// The same format is copied row by row: exactly the source's rows, so a tight source
// under a padded destination is never over-read (the source buffer is exactly sized),
// and DXT copies block rows, not pixel rows.
TEST(Convert, SameFormatCopiesExactlyTheSourceRows) {
  for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_R8G8B8, D3DFMT_DXT1, D3DFMT_DXT5}) {
    for (UINT size : {1u, 2u, 6u, 8u}) {
      Level src(format, size, size, 0, 0), dst(format, size, size, /*padding=*/7);
      // 13 is odd and no buffer here exceeds 256 bytes, so each byte is different and a row taken
      // from a wrong offset shows.
      for (std::size_t i = 0; i < src.bytes.size(); ++i) src.bytes[i] = static_cast<BYTE>(i * 13 + 1);
      d3dx_convertUncompressedTexture(dst.rect(), Desc(format), src.rect(), {size, size, format});
      for (UINT r = 0; r < dst.rows; ++r) {
        for (UINT i = 0; i < dst.pitch; ++i) {
          BYTE expected = i < src.pitch ? src.bytes[r * src.pitch + i] : 0xCD;
          ASSERT_EQ(dst.bytes[r * dst.pitch + i], expected) << format << " size " << size << " row " << r;
        }
      }
    }
  }
}

TEST(Convert, DxtToPixelsSkipsPixelsOutsideTheLevel) {
  // A 2 x 3 level: its one block decodes 16 pixels, of which 6 land; the destination
  // buffer is exactly 2 x 3, so a stray write would be caught.
  Level src(D3DFMT_DXT1, 2, 3, 0, 0), dst(D3DFMT_A8R8G8B8, 2, 3);
  // Colour 0 (0xF800) is greater than colour 1 (0x001F), which selects the opaque four-colour
  // mode. An index byte holds two bits per pixel, lowest first, so 0x04 gives pixel 1 index 1 and
  // the others index 0.
  src.bytes = {0x00, 0xF8, 0x1F, 0x00, 0x04, 0x04, 0x04, 0x04};  // red, pixels 1 of each row blue
  d3dx_convertUncompressedTexture(dst.rect(), Desc(D3DFMT_A8R8G8B8), src.rect(), {2, 3, D3DFMT_DXT1});
  for (UINT y = 0; y < 3; ++y) {
    EXPECT_EQ(dst.Read(0, y), 0xFFFF0000u);
    EXPECT_EQ(dst.Read(1, y), 0xFF0000FFu);
  }
}

TEST(Convert, DxtToOtherDxtWithoutTheLibraryReencodesEveryBlock) {
  // With the library loaded this conversion would go through it, so the test needs it absent.
  ASSERT_EQ(pSquishLib, nullptr);
  // 2 x 2 is one partial block: it is converted.
  Level src(D3DFMT_DXT1, 2, 2, 0, 0), dst(D3DFMT_DXT5, 2, 2);
  src.bytes = {0x00, 0xF8, 0x1F, 0x00, 0x04, 0x04, 0x04, 0x04};
  d3dx_convertUncompressedTexture(dst.rect(), Desc(D3DFMT_DXT5), src.rect(), {2, 2, D3DFMT_DXT1});
  // All 16 pixels are compared, though the level has 4, because the whole block is re-encoded.
  // Equality is possible since pure red and blue survive 5-6-5 exactly and can be the block's two
  // end colours.
  DWORD in[16], out[16];
  decode_dxt_block(src.bytes.data(), D3DFMT_DXT1, in);
  decode_dxt_block(dst.bytes.data(), D3DFMT_DXT5, out);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], in[i]) << i;

  // A wider level with a padded destination pitch: every block, at its pitch.
  auto image = texmo_test::SmoothImage(12, 8, 3);
  Level pixels(D3DFMT_A8R8G8B8, 12, 8), dxt1(D3DFMT_DXT1, 12, 8), dxt3(D3DFMT_DXT3, 12, 8, /*padding=*/16);
  for (UINT i = 0; i < image.size(); ++i) pixels.Write(i % 12, i / 12, image[i]);
  d3dx_convertUncompressedTexture(dxt1.rect(), Desc(D3DFMT_DXT1), pixels.rect(), {12, 8, D3DFMT_A8R8G8B8});
  d3dx_convertUncompressedTexture(dxt3.rect(), Desc(D3DFMT_DXT3), dxt1.rect(), {12, 8, D3DFMT_DXT1});
  auto a = texmo_test::DecodeLevel(dxt1.bytes.data(), dxt1.pitch, D3DFMT_DXT1, 12, 8);
  auto b = texmo_test::DecodeLevel(dxt3.bytes.data(), dxt3.pitch, D3DFMT_DXT3, 12, 8);
  // DXT3 is compared with the decoded DXT1, not with the image, so the tolerance of 12 covers only
  // the loss of the second encoding.
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_LE(texmo_test::MaxChannelDiff(a[i], b[i]), 12) << i;
  for (UINT r = 0; r < dxt3.rows; ++r)
    for (UINT pad = 48; pad < dxt3.pitch; ++pad) EXPECT_EQ(dxt3.bytes[r * dxt3.pitch + pad], 0xCD);
}

TEST(Convert, PixelsToDxtRepeatsEdgesOfPartialBlocks) {
  wine::DebugCapture capture;
  // 6 x 6: the second band's rows 6 and 7 repeat rows 6 AND 5 = 4 and 7 AND 5 = 5;
  // columns likewise.
  Level src(D3DFMT_X8R8G8B8, 6, 6), dst(D3DFMT_DXT1, 6, 6);
  // The colour changes at 4, on a block edge, so each block is one colour and encodes exactly.
  for (UINT y = 0; y < 6; ++y)
    for (UINT x = 0; x < 6; ++x) src.Write(x, y, (x >= 4 || y >= 4) ? 0x00FFFFFF : 0x00000000);
  d3dx_convertUncompressedTexture(dst.rect(), Desc(D3DFMT_DXT1), src.rect(), {6, 6, D3DFMT_X8R8G8B8});
  EXPECT_EQ(capture.Count("non-squishified case!\n", "d3dx_convertUncompressedTexture"), 1);
  // Decoding as 8 x 8 brings out columns and rows 6 and 7, which lie outside the level; filled
  // with black instead of repeated, they would differ from the white expected there.
  auto out = texmo_test::DecodeLevel(dst.bytes.data(), dst.pitch, D3DFMT_DXT1, 8, 8);
  for (UINT y = 0; y < 8; ++y)
    for (UINT x = 0; x < 8; ++x)
      EXPECT_EQ(out[y * 8 + x], (x >= 4 || y >= 4) ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
}

}  // namespace
