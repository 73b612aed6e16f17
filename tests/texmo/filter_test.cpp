// Mip filtering of textures on the stand-in device.
#include <gtest/gtest.h>

#include "texmo_test_util.h"
#include "wine/debug.h"

namespace {

using texmo_test::DeviceHolder;
using texmo_test::TextureHolder;
namespace standin = wine::d3d8;

// Each channel is summed in an int, at most 4 * 255 = 1020, so nothing carries into the next
// channel, and the division drops the remainder.
DWORD Mean4(DWORD a, DWORD b, DWORD c, DWORD d) {
  DWORD out = 0;
  for (int s = 0; s < 32; s += 8) {
    int sum = texmo_test::Channel(a, s) + texmo_test::Channel(b, s) + texmo_test::Channel(c, s) + texmo_test::Channel(d, s);
    out |= static_cast<DWORD>(sum / 4) << s;
  }
  return out;
}

class FilterTest : public testing::Test {
 protected:
  void ExpectBalanced(IDirect3DTexture8* texture) {
    EXPECT_EQ(standin::OutstandingSurfaceRefs(texture), 0);
    EXPECT_EQ(standin::OutstandingLocks(texture), 0);
  }
  // googletest builds a new fixture for each test, so failures set through behaviour() do not
  // reach the next one. Textures are locals of the test body and are destroyed before the device.
  DeviceHolder device;
};

TEST_F(FilterTest, FourByOneAveragesPairsCountedTwice) {
  TextureHolder t(device.device, 4, 1, 0, D3DFMT_A8R8G8B8);
  ASSERT_EQ(t.texture->GetLevelCount(), 3u);
  const DWORD row[4] = {0xFF000000, 0xFF0000FF, 0x80FF0000, 0x40FF00FF};
  for (UINT x = 0; x < 4; ++x) write_pixel(D3DFMT_A8R8G8B8, t.rect(0), x, 0, row[x]);
  EXPECT_EQ(d3dx_filter2DTexture(t.texture, 0, 0, D3DX_FILTER_BOX, TRUE), D3D_OK);
  EXPECT_EQ(read_pixel(D3DFMT_A8R8G8B8, t.rect(1), 0, 0), Mean4(row[0], row[1], row[0], row[1]));
  // There is no second row, so row 0 is used for both. From 0x80FF0000 and 0x40FF00FF, alpha is (2
  // * 128 + 2 * 64) / 4 = 96 = 0x60 and blue is 2 * 255 / 4 = 127 = 0x7F.
  EXPECT_EQ(read_pixel(D3DFMT_A8R8G8B8, t.rect(1), 1, 0), 0x60FF007Fu);
  // Level 2 is made from level 1, not from level 0: 0xFF00007F and 0x60FF007F give 0xAF7F007F.
  EXPECT_EQ(read_pixel(D3DFMT_A8R8G8B8, t.rect(2), 0, 0),
            Mean4(Mean4(row[0], row[1], row[0], row[1]), 0x60FF007F, Mean4(row[0], row[1], row[0], row[1]), 0x60FF007F));
  ExpectBalanced(t.texture);
}

TEST_F(FilterTest, AveragesRoundDown) {
  TextureHolder t(device.device, 2, 2, 2, D3DFMT_A8R8G8B8);
  // Each channel sums to 3 * 255 + 254 = 1019; a quarter is 254.75, which rounding to nearest
  // would make 0xFF.
  const DWORD px[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFEFEFEFE};
  for (UINT i = 0; i < 4; ++i) write_pixel(D3DFMT_A8R8G8B8, t.rect(0), i % 2, i / 2, px[i]);
  d3dx_filter2DTexture(t.texture, 0, 0, D3DX_FILTER_BOX, TRUE);
  EXPECT_EQ(read_pixel(D3DFMT_A8R8G8B8, t.rect(1), 0, 0), 0xFEFEFEFEu);
}

// Odd sides: the last source column or row has no partner, and the level below is
// smaller than half rounded up. Every write stays inside its level (each level is an
// exactly sized buffer) and every read inside the level above.
TEST_F(FilterTest, OddSizesStayInsideTheLevels) {
  for (auto [w0, h0] : {std::pair{3u, 3u}, {5u, 3u}, {7u, 1u}, {1u, 5u}, {9u, 6u}}) {
    const UINT w = w0, h = h0;  // clang 14 lambdas cannot capture structured bindings
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_R8G8B8, D3DFMT_R5G6B5}) {
      TextureHolder t(device.device, w, h, 0, format);
      for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) write_pixel(format, t.rect(0), x, y, 0xFF000000u | (x * 30) << 16 | (y * 40) << 8);
      d3dx_filter2DTexture(t.texture, 0, 0, D3DX_FILTER_BOX, TRUE);
      // Level 1 pixel (0, 0) is the mean of the top-left 2 x 2 (or 2 x 1, 1 x 2).
      auto p = [&](UINT x, UINT y) { return read_pixel(format, t.rect(0), std::min(x, w - 1), std::min(y, h - 1)); };
      // The clamping in p repeats the only row or column where a side is 1: for 7 x 1, p(0, 1) is
      // p(0, 0).
      DWORD expected = Mean4(p(0, 0), p(1, 0), p(0, 1), p(1, 1));
      // The mean is passed through a one-pixel level of the same format, since R5G6B5 cannot hold
      // all its bits; both sides then lose the same ones.
      texmo_test::Level check(format, 1, 1);
      check.Write(0, 0, expected);
      EXPECT_EQ(read_pixel(format, t.rect(1), 0, 0), check.Read(0, 0)) << w << "x" << h << " " << format;
      ExpectBalanced(t.texture);
    }
  }
}

TEST_F(FilterTest, StartsBelowTheGivenSourceLevel) {
  TextureHolder t(device.device, 4, 4, 0, D3DFMT_X8R8G8B8);
  for (UINT y = 0; y < 2; ++y)
    for (UINT x = 0; x < 2; ++x) write_pixel(D3DFMT_X8R8G8B8, t.rect(1), x, y, 0xFF204060);
  // Level 0 still holds its 0xCD fill. Starting there would overwrite level 1 with it, and level 2
  // would no longer read 0xFF204060.
  d3dx_filter2DTexture(t.texture, 0, 1, D3DX_FILTER_BOX, TRUE);
  EXPECT_EQ(read_pixel(D3DFMT_X8R8G8B8, t.rect(2), 0, 0), 0xFF204060u);
  EXPECT_EQ(t.level(0).bytes[0], 0xCD);  // level 0 untouched
}

TEST_F(FilterTest, ReservedArgumentOrNoLevelBelowDoesNothing) {
  TextureHolder t(device.device, 4, 4, 0, D3DFMT_A8R8G8B8);
  EXPECT_EQ(d3dx_filter2DTexture(t.texture, 1, 0, D3DX_FILTER_BOX, TRUE), D3D_OK);
  // A source level at or past the end of the chain has nothing below it.
  EXPECT_EQ(d3dx_filter2DTexture(t.texture, 0, 3, D3DX_FILTER_BOX, TRUE), D3D_OK);
  // The largest UINT plus one wraps to 0, so a first destination level computed without a bound
  // would rewrite the chain from the top.
  EXPECT_EQ(d3dx_filter2DTexture(t.texture, 0, 0xFFFFFFFF, D3DX_FILTER_BOX, TRUE), D3D_OK);
  for (UINT l = 0; l < 3; ++l)
    for (BYTE b : t.level(l).bytes) ASSERT_EQ(b, 0xCD);
}

TEST_F(FilterTest, LockFailuresSkipTheLevelAndBalance) {
  TextureHolder t(device.device, 8, 8, 0, D3DFMT_A8R8G8B8);
  wine::DebugCapture capture;
  // The sides are 8, 4, 2, 1. The step from 0 to 1 succeeds, 1 to 2 fails on its destination and 2
  // to 3 on its source, yet the call returns D3D_OK.
  device.behaviour().nullBitsLevel = 2;
  EXPECT_EQ(d3dx_filter2DTexture(t.texture, 0, 0, D3DX_FILTER_BOX, TRUE), D3D_OK);
  ASSERT_EQ(capture.Messages().size(), 2u);  // level 2 as destination, then as source
  for (const wine::DebugMessage& m : capture.Messages()) {
    EXPECT_EQ(m.function, "d3dx_filter2DTexture");
    EXPECT_EQ(m.text.rfind("could not lock either the source or destination surface! (src.pBits = ", 0), 0u) << m.text;
  }
  ExpectBalanced(t.texture);

  // A setting stays until it is changed, so each is cleared before the next; this keeps the
  // failing lock and the failing surface request apart.
  device.behaviour().nullBitsLevel = standin::kNoLevel;
  device.behaviour().failLockLevel = standin::kEveryLevel;
  d3dx_filter2DTexture(t.texture, 0, 0, D3DX_FILTER_BOX, TRUE);
  ExpectBalanced(t.texture);
  device.behaviour().failLockLevel = standin::kNoLevel;
  device.behaviour().failSurfaceLevel = 1;
  d3dx_filter2DTexture(t.texture, 0, 0, D3DX_FILTER_BOX, TRUE);
  ExpectBalanced(t.texture);
}

// ---- DXT textures -----------------------------------------------------------------


TEST_F(FilterTest, DxtChainFromOneDecodeOfTheTopLevel) {
  // Four solid quadrants of colours whose channels are 0 or 255, which the 5-6-5
  // round trip keeps: each level down to 8 x 8 keeps them exactly.
  TextureHolder t(device.device, 256, 256, 9, D3DFMT_DXT1);
  const DWORD quadrant[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  texmo_test::Level pixels(D3DFMT_A8R8G8B8, 256, 256);
  for (UINT y = 0; y < 256; ++y)
    for (UINT x = 0; x < 256; ++x) pixels.Write(x, y, quadrant[(y / 128) * 2 + x / 128]);
  d3dx_convertUncompressedTexture(t.rect(0), *find_pixel_format(D3DFMT_DXT1), pixels.rect(), {256, 256, D3DFMT_A8R8G8B8});
  d3dx_filter2DTexture(t.texture, 0, 0, D3DX_FILTER_BOX, TRUE);
  for (UINT level = 1; level < 9; ++level) {
    UINT size = 256 >> level;
    auto v = t.level(level);
    auto decoded = texmo_test::DecodeLevel(v.bytes.data(), v.pitch, D3DFMT_DXT1, size, size);
    // From 8 x 8 up, half a side is at least 4, so each block lies in one quadrant and has one
    // colour. At 4 x 4 all four colours share a block, which DXT1's two end colours and the
    // mixtures between them cannot hold.
    if (size >= 8) {
      for (UINT y = 0; y < size; ++y)
        for (UINT x = 0; x < size; ++x)
          ASSERT_EQ(decoded[y * size + x], quadrant[(y / (size / 2)) * 2 + x / (size / 2)]) << level;
    } else {
      for (DWORD p : decoded) EXPECT_EQ(p >> 24, 255u) << level;  // written, opaque
    }
  }
  ExpectBalanced(t.texture);
}

TEST_F(FilterTest, DxtNotAllowedLeavesTheTexture) {
  TextureHolder t(device.device, 8, 8, 0, D3DFMT_DXT5);
  d3dx_filter2DTexture(t.texture, 0, 0, D3DX_FILTER_BOX, FALSE);
  for (UINT l = 1; l < t.texture->GetLevelCount(); ++l)
    for (BYTE b : t.level(l).bytes) ASSERT_EQ(b, 0xCD);
}

TEST_F(FilterTest, DxtOddAndPaddedLevels) {
  device.behaviour().rowPadding = 8;
  for (auto [w, h] : {std::pair{6u, 10u}, {3u, 3u}, {12u, 4u}}) {
    TextureHolder t(device.device, w, h, 0, D3DFMT_DXT3);
    auto v0 = t.level(0);
    // A zero DXT3 block decodes to transparent black and a mean of zeros is zero, so the levels
    // below have one exact answer. They still hold 0xCD, so an unwritten block cannot pass for a
    // result.
    std::fill(v0.bytes.begin(), v0.bytes.end(), BYTE{0});
    d3dx_filter2DTexture(t.texture, 0, 0, D3DX_FILTER_BOX, TRUE);
    for (UINT l = 1; l < t.texture->GetLevelCount(); ++l) {
      auto v = t.level(l);
      for (UINT r = 0; r < v.rows; ++r) {
        // v.rows counts block rows. Level 1 of the 6 x 10 texture is 3 wide: one block, 16 bytes,
        // and the rest of the pitch is padding.
        std::size_t used = level_row_bytes(*find_pixel_format(D3DFMT_DXT3), v.width);
        for (std::size_t i = used; i < v.pitch; ++i) ASSERT_EQ(v.bytes[r * v.pitch + i], 0xCD) << "padding";
      }
      auto decoded = texmo_test::DecodeLevel(v.bytes.data(), v.pitch, D3DFMT_DXT3, v.width, v.height);
      for (DWORD p : decoded) EXPECT_EQ(p, 0u) << w << "x" << h << " level " << l;
    }
    ExpectBalanced(t.texture);
  }
}

TEST_F(FilterTest, DxtSourceLockFailureWritesNothing) {
  TextureHolder t(device.device, 8, 8, 0, D3DFMT_DXT1);
  wine::DebugCapture capture;
  device.behaviour().nullBitsLevel = 0;
  // The levels below all come from one decode of level 0, so without its bits there is nothing to
  // encode.
  d3dx_filter2DTexture(t.texture, 0, 0, D3DX_FILTER_BOX, TRUE);
  EXPECT_EQ(capture.Count("could not lock the source surface for reading!\n", "d3dx_readCompressedTexture"), 1);
  for (BYTE b : t.level(1).bytes) ASSERT_EQ(b, 0xCD);
  ExpectBalanced(t.texture);

  device.behaviour().nullBitsLevel = 2;
  // Now only the write of level 2 fails. Level 3 still comes out because its pixels are averaged
  // in memory, not read back from level 2, unlike the uncompressed path.
  d3dx_filter2DTexture(t.texture, 0, 0, D3DX_FILTER_BOX, TRUE);
  EXPECT_EQ(capture.Count("could not lock the destination surface for writing!\n", "d3dx_writeCompressedTexture"), 1);
  EXPECT_NE(t.level(3).bytes[0], 0xCD);  // the chain goes on below
  ExpectBalanced(t.texture);
}

}  // namespace
