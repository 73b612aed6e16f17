// Without a codec library beside the program, texmo says so once and goes on with
// its own block codec.
#include <gtest/gtest.h>

#include "texmo_test_util.h"
#include "wine/debug.h"

namespace {

TEST(SquishBinding, NoLibraryLeavesTheBlockCodecInCharge) {
  wine::DebugCapture capture;
  SquishStartup();
  EXPECT_EQ(pSquishLib, nullptr);
  EXPECT_EQ(capture.Count("Squish not available - expect slower/incorrect texture loading\n", "SquishStartup"), 1);
  SquishShutdown();
  EXPECT_EQ(pSquishLib, nullptr);

  // DXT1 to DXT5 then goes through the block decoder and the searching encoder.
  texmo_test::Level src(D3DFMT_DXT1, 4, 4, 0, 0), dst(D3DFMT_DXT5, 4, 4);
  src.bytes = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
  d3dx_convertUncompressedTexture(dst.rect(), texmo_test::Desc(D3DFMT_DXT5), src.rect(), {4, 4, D3DFMT_DXT1});
  DWORD in[16], out[16];
  decode_dxt_block(src.bytes.data(), D3DFMT_DXT1, in);
  decode_dxt_block(dst.bytes.data(), D3DFMT_DXT5, out);
  for (int i = 0; i < 16; ++i) EXPECT_LE(texmo_test::MaxChannelDiff(in[i], out[i]), 3) << i;
}

}  // namespace
