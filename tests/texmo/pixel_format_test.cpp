/*
 * Checks the lookups that need no device: the table of pixel formats, the mapping from a DDS pixel
 * format to a D3DFORMAT, and the names of file formats. Each is tried with values it knows and
 * with values it must answer with nullptr, D3DFMT_UNKNOWN or "unknown". The two format tables are
 * also walked entry by entry, so a new or moved entry is checked for being found as itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "texmo_private.h"

namespace {

TEST(PixelFormatTable, HasNineteenRowsFoundByFormat) {
  EXPECT_EQ(std::size(pixel_format_table), 19u);
  for (const PixelFormatDesc& row : pixel_format_table) {
    // The address must match, so a second row for the same format would fail.
    EXPECT_EQ(find_pixel_format(row.format), &row);
    EXPECT_EQ(row.one, 1u);
  }
  for (D3DFORMAT missing : {D3DFMT_R3G3B2, D3DFMT_A8R3G3B2, D3DFMT_A2B10G10R10, D3DFMT_V8U8, D3DFMT_UNKNOWN}) {
    EXPECT_EQ(find_pixel_format(missing), nullptr) << missing;
  }
  // A DXT1 block is 64 bits for 16 pixels, so 4 per pixel; a DXT4 block is 128, so 8.
  EXPECT_EQ(find_pixel_format(D3DFMT_DXT1)->bpp, 4u);
  EXPECT_EQ(find_pixel_format(D3DFMT_DXT4)->bpp, 8u);
  EXPECT_EQ(find_pixel_format(D3DFMT_R8G8B8)->bpp, 24u);
  EXPECT_EQ(find_pixel_format(D3DFMT_A8L8)->bpp, 16u);
}

TEST(FindD3dFormat, FollowsFlagsThenTable) {
  DDS_PIXELFORMAT dxt5{32, DDPF_FOURCC, D3DFMT_DXT5, 0, 0, 0, 0, 0};
  EXPECT_EQ(find_d3d_format(dxt5), D3DFMT_DXT5);
  DDS_PIXELFORMAT byNumber{32, DDPF_D3DFORMAT, 51, 0, 0, 0, 0, 0};
  EXPECT_EQ(find_d3d_format(byNumber), D3DFMT_A8L8);
  DDS_PIXELFORMAT argb{32, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  EXPECT_EQ(find_d3d_format(argb), D3DFMT_A8R8G8B8);
  // The masks equal those of argb above, but flag bit 0x1 is missing: an alpha mask alone does not
  // make a match.
  DDS_PIXELFORMAT noAlphaFlag{32, 0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  EXPECT_EQ(find_d3d_format(noAlphaFlag), D3DFMT_UNKNOWN);
  DDS_PIXELFORMAT rgb565{32, 0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0};
  EXPECT_EQ(find_d3d_format(rgb565), D3DFMT_R5G6B5);
  DDS_PIXELFORMAT luminance{32, 0x20000, 0, 8, 0xFF, 0, 0, 0};
  EXPECT_EQ(find_d3d_format(luminance), D3DFMT_L8);
  // Palette formats that match no entry exactly.
  DDS_PIXELFORMAT p8{32, DDPF_PALETTEINDEXED8 | DDPF_RGB, 0, 8, 1, 2, 3, 4};
  EXPECT_EQ(find_d3d_format(p8), D3DFMT_P8);
  DDS_PIXELFORMAT a8p8{32, DDPF_PALETTEINDEXED8 | DDPF_ALPHAPIXELS, 0, 16, 0, 0, 0, 0};
  EXPECT_EQ(find_d3d_format(a8p8), D3DFMT_A8P8);
  DDS_PIXELFORMAT p16{32, DDPF_PALETTEINDEXED8, 0, 16, 0, 0, 0, 0};
  EXPECT_EQ(find_d3d_format(p16), D3DFMT_UNKNOWN);
  // Every listed entry maps back to its own index, except where an earlier entry is
  // identical (D16 repeats D16_LOCKABLE, index 83 repeats D24S8): the first one wins.
  for (std::size_t i = 0; i < fmts.size(); ++i) {
    if (fmts[i].size != 32) continue;
    std::size_t expected = (i == 80) ? 70 : (i == 83) ? 75 : i;
    EXPECT_EQ(find_d3d_format(fmts[i]), static_cast<D3DFORMAT>(expected)) << i;
  }
}

TEST(FileFormatNames, CoverTheKnownValues) {
  EXPECT_STREQ(debugd3dx_iff(0), "D3DXIFF_BMP");
  EXPECT_STREQ(debugd3dx_iff(4), "D3DXIFF_DDS");
  EXPECT_STREQ(debugd3dx_iff(8), "D3DXIFF_PFM");
  EXPECT_STREQ(debugd3dx_iff(9), "unknown");
}

}  // namespace
