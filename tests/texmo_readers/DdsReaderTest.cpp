// The DDS reader on hand-built files: level copies, conversions, skipped levels,
// palettes, volumes, and files whose levels do not fit the data or the texture.
#include "TextureFixture.h"

namespace texmo_test {
namespace {

using Dds = TextureTest;

Bytes Solid(Argb colour, std::size_t pixels) { return Argb8888Level(std::vector<Argb>(pixels, colour)); }

// One DXT1 block: two 5-6-5 colours and the same index byte for all four rows.
Bytes Dxt1Block(unsigned c0, unsigned c1, BYTE rowIndices) {
  // The block is 8 bytes: two 16-bit colours, then one byte of 2-bit indices for each of the four
  // rows, leftmost pixel in the lowest bits.
  Bytes b;
  Put16(b, c0);
  Put16(b, c1);
  for (int i = 0; i < 4; ++i) Put8(b, rowIndices);
  return b;
}

TEST_F(Dds, LevelsOfTheSameFormatAreCopiedByteForByte) {
  Bytes payload;
  // The three levels take 64, 16 and 4 bytes, 84 in all. A step of 7 does not repeat a byte value
  // within 256 steps, so a byte copied from the wrong offset cannot match by chance.
  for (int i = 0; i < 16 * 4 + 4 * 4 + 4; ++i) Put8(payload, unsigned(i * 7 + 1));
  const Bytes file = WriteDds(DdsArgb8888(), 4, 4, 3, payload);
  // With 12 spare bytes after each row, a single block copy of a whole level would put every row
  // after the first in the wrong place.
  Behaviour().rowPadding = 12;  // the copy follows the level's pitch
  CreateArgs a;
  a.mipLevels = kMipsFromFile;
  ASSERT_EQ(Create(file, a), D3D_OK);
  ASSERT_EQ(texture->GetLevelCount(), 3u);
  EXPECT_EQ(LevelBytes(0), Bytes(payload.begin(), payload.begin() + 64));
  EXPECT_EQ(LevelBytes(1), Bytes(payload.begin() + 64, payload.begin() + 80));
  EXPECT_EQ(LevelBytes(2), Bytes(payload.begin() + 80, payload.end()));

  // An 8 x 8 DXT5 level is 2 x 2 blocks of 16 bytes, so these 64 bytes fill it exactly. No format
  // is asked for, so the texture takes the file's.
  Bytes blocks;
  for (int i = 0; i < 64; ++i) Put8(blocks, unsigned(i * 13 + 5));
  ASSERT_EQ(Create(WriteDds(DdsFourCCFormat(FourCC("DXT5")), 8, 8, 1, blocks)), D3D_OK);
  EXPECT_EQ(View(0).format, D3DFMT_DXT5);
  EXPECT_EQ(LevelBytes(0), blocks);
}

// Index i of a four-colour block between red and blue: red, blue, then
// (2c0 + c1 + 1) / 3 and (c0 + 2c1 + 1) / 3 per channel.
TEST_F(Dds, Dxt1DecodedIntoArgb) {
  // 0xE4 is 11 10 01 00 in binary, which gives the pixels of a row the indices 0, 1, 2, 3. The
  // first colour must be the larger number (0xF800 > 0x001F), or the block would be read in DXT1's
  // three-colour mode.
  const Bytes file = WriteDds(DdsFourCCFormat(FourCC("DXT1")), 4, 4, 1, Dxt1Block(0xF800, 0x001F, 0xE4));
  CreateArgs a;
  a.format = D3DFMT_A8R8G8B8;
  ASSERT_EQ(Create(file, a), D3D_OK);
  // For red, (2 * 255 + 0 + 1) / 3 is 170 and (255 + 0 + 1) / 3 is 85; blue mirrors them.
  const std::vector<Argb> row = {0xFFFF0000, 0xFF0000FF, MakeArgb(255, 170, 0, 85), MakeArgb(255, 85, 0, 170)};
  std::vector<Argb> expected;
  for (int y = 0; y < 4; ++y) expected.insert(expected.end(), row.begin(), row.end());
  EXPECT_EQ(Pixels(), expected);
}

// Six pixels across are two blocks a row: the second row of blocks starts 16
// bytes in, not at twice the width.
TEST_F(Dds, DxtWidthNotAMultipleOfFour) {
  Bytes payload;
  // Both colours of a block are equal and all its indices are 0, so each block is one flat colour
  // and a misplaced block shows at once.
  for (unsigned c : {0xF800u, 0x07E0u, 0x001Fu, 0xFFFFu}) PutBytes(payload, Dxt1Block(c, c, 0));
  CreateArgs a;
  a.format = D3DFMT_X8R8G8B8;
  ASSERT_EQ(Create(WriteDds(DdsFourCCFormat(FourCC("DXT1")), 6, 8, 1, payload), a), D3D_OK);
  const Argb colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  const auto pixels = Pixels();
  ASSERT_EQ(pixels.size(), 48u);
  // The block of a pixel is (y / 4) * 2 + x / 4: pixel (5, 4) lies in block 3, the white one.
  // Columns 4 and 5 use only the left half of their block.
  for (unsigned y = 0; y < 8; ++y)
    for (unsigned x = 0; x < 6; ++x) EXPECT_EQ(pixels[y * 6 + x], colours[(y / 4) * 2 + x / 4]) << x << "," << y;
}

TEST_F(Dds, SkippedLevelsAreSteppedOver) {
  Bytes payload;
  const Argb colours[] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005};
  // The sides run 16, 8, 4, 2, 1. Each level has its own colour, so a wrong offset shows up as a
  // neighbour's colour.
  for (UINT l = 0, side = 16; l < 5; ++l, side /= 2) PutBytes(payload, Solid(colours[l], side * side));
  CreateArgs a;
  a.mipLevels = 0;
  // Skipping two levels steps over 1024 + 256 bytes and leaves the 4 x 4, 2 x 2 and 1 x 1 levels.
  a.mipFilter = kSkipLevels(2);
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(Create(WriteDds(DdsArgb8888(), 16, 16, 5, payload), a, &info), D3D_OK);
  ASSERT_EQ(texture->GetLevelCount(), 3u);
  EXPECT_EQ(View(0).width, 4u);
  // The record describes what is left after the skip, not the 16 x 16 file with five levels.
  EXPECT_EQ(info.Width, 4u);
  EXPECT_EQ(info.Height, 4u);
  EXPECT_EQ(info.MipLevels, 3u);
  EXPECT_EQ(Pixels(0), std::vector<Argb>(16, colours[2]));
  EXPECT_EQ(Pixels(1), std::vector<Argb>(4, colours[3]));
  EXPECT_EQ(Pixels(2), std::vector<Argb>(1, colours[4]));
}

TEST_F(Dds, PalettedLevelsGoThroughThePalette) {
  // The palette is 256 entries of 4 bytes in the order red, green, blue, alpha, and stands before
  // the pixels.
  Bytes palette(1024, 0);
  const Bytes e0 = {10, 20, 30, 40}, e1 = {1, 2, 3, 4};
  std::copy(e0.begin(), e0.end(), palette.begin());
  std::copy(e1.begin(), e1.end(), palette.begin() + 4);
  Bytes p8 = palette;
  // The indices are in reverse order, so the expected pixels differ from a plain copy of the first
  // two entries.
  PutBytes(p8, Bytes{1, 0});
  ASSERT_EQ(Create(WriteDds(DdsPalette8(), 2, 1, 1, p8)), D3D_OK);  // P8 is made as A8R8G8B8
  EXPECT_EQ(View(0).format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(Pixels(), (std::vector<Argb>{MakeArgb(4, 1, 2, 3), MakeArgb(40, 10, 20, 30)}));

  Bytes a8p8 = palette;
  // Each pixel is an index byte followed by its own alpha byte. That alpha replaces the palette's:
  // 0x77 is expected for entry 0, not 40.
  PutBytes(a8p8, Bytes{0, 0x77, 1, 0x88});
  DdsPixelFormat f{32, 0x21, 0, 16, 0, 0, 0, 0};
  CreateArgs a;
  a.format = D3DFMT_A8R8G8B8;
  ASSERT_EQ(Create(WriteDds(f, 2, 1, 1, a8p8), a), D3D_OK);
  EXPECT_EQ(Pixels(), (std::vector<Argb>{MakeArgb(0x77, 10, 20, 30), MakeArgb(0x88, 1, 2, 3)}));
}

// Each level of a volume holds all its slices; the texture takes the first slice
// of each, found after the whole (halved) volume above it.
TEST_F(Dds, VolumeFillsTheFirstSliceChain) {
  // The levels are 4 x 4 x 4, 2 x 2 x 2 and 1 x 1 x 1, so they start at bytes 0, 256 and 288.
  // Slices filled with 0xEE must not turn up in the texture.
  Bytes payload = Solid(0xFF0000AA, 16);
  PutBytes(payload, Solid(0xFF0000EE, 16 * 3));
  PutBytes(payload, Solid(0xFF0000BB, 4));
  PutBytes(payload, Solid(0xFF0000EE, 4));
  PutBytes(payload, Solid(0xFF0000CC, 1));
  CreateArgs a;
  a.mipLevels = kMipsFromFile;
  ASSERT_EQ(Create(WriteDds(DdsArgb8888(), 4, 4, 3, payload, 4, 0x200000), a), D3D_OK);
  EXPECT_EQ(Pixels(0), std::vector<Argb>(16, 0xFF0000AA));
  EXPECT_EQ(Pixels(1), std::vector<Argb>(4, 0xFF0000BB));
  EXPECT_EQ(Pixels(2), std::vector<Argb>(1, 0xFF0000CC));
}

TEST_F(Dds, TinyDxtTextureIsMadeFourByFourAndRefused) {
  CreateArgs a;
  a.mipLevels = 0;
  EXPECT_EQ(Create(WriteDds(DdsFourCCFormat(FourCC("DXT1")), 2, 2, 1, Dxt1Block(0, 0, 0))), D3DERR_INVALIDCALL);
  // The caller gets only an error, so the sizes are taken from the device's log: 2 x 2 has become
  // 4 x 4, with the three levels 4, 2 and 1.
  const auto& made = wine::d3d8::Log(device).createTexture;
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].width, 4u);
  EXPECT_EQ(made[0].height, 4u);
  EXPECT_EQ(made[0].levels, 3u);
}

TEST_F(Dds, LevelsThatDoNotFitTheDataAreRefused) {
  // Each file misses by its own rule: 63 bytes where 64 are needed, 64 that hold only level 0,
  // 1000 bytes of a 1024-byte palette. The huge level needs 2^34 bytes, which is 0 in 32-bit
  // arithmetic, so a size worked out in 32 bits would seem to fit.
  struct {
    const char* name;
    Bytes file;
    CreateArgs args;
  } cases[] = {
      {"first level cut short", WriteDds(DdsArgb8888(), 4, 4, 1, Bytes(63, 1)), {}},
      {"second level missing", WriteDds(DdsArgb8888(), 4, 4, 3, Bytes(64, 1)), {0, 0, kMipsFromFile}},
      {"skipped levels missing", WriteDds(DdsArgb8888(), 64, 64, 3, Bytes(64, 1)), {0, 0, 0, D3DFMT_UNKNOWN, kSkipLevels(1)}},
      {"palette cut short", WriteDds(DdsPalette8(), 2, 1, 1, Bytes(1000, 0)), {}},
      {"huge level", WriteDds(DdsArgb8888(), 0x10000, 0x10000, 1, Bytes(64, 1)), {4, 4}},
      {"file format without a descriptor",
       WriteDds(DdsPixelFormat{32, 0x40, 0, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0}, 4, 4, 1, Bytes(64, 1)),
       {0, 0, 1, D3DFMT_A8R8G8B8}},
  };
  for (const auto& c : cases) EXPECT_EQ(Create(c.file, c.args), D3DERR_INVALIDCALL) << c.name;
}

TEST_F(Dds, ALevelThatCannotBeLockedIsLeftAndReadingGoesOn) {
  Bytes payload = Solid(0xFF111111, 16);
  PutBytes(payload, Solid(0xFF222222, 4));
  PutBytes(payload, Solid(0xFF333333, 1));
  Behaviour().failLockLevel = 1;
  CreateArgs a;
  a.mipLevels = kMipsFromFile;
  ASSERT_EQ(Create(WriteDds(DdsArgb8888(), 4, 4, 3, payload), a), D3D_OK);
  Behaviour().failLockLevel = wine::d3d8::kNoLevel;
  EXPECT_EQ(Pixels(0), std::vector<Argb>(16, 0xFF111111));
  // Level 1 keeps the fixture's fill, so nothing was written to it. Level 2 is right only if the
  // reader still stepped over the 16 bytes of level 1.
  EXPECT_EQ(Pixels(1), std::vector<Argb>(4, kFilled));
  EXPECT_EQ(Pixels(2), std::vector<Argb>(1, 0xFF333333));
}

}  // namespace
}  // namespace texmo_test
