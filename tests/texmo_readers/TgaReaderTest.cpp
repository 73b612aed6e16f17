// The TGA reader on hand-built files: pixel layouts, row order, colour maps,
// clipping to the level, DXT targets, and data that is short or inconsistent.
#include "TextureFixture.h"

namespace texmo_test {
namespace {

using Tga = TextureTest;

// The descriptor steers both header and body: bit 0x20 marks the top row as stored first and is
// passed on to TgaPixels, so the rows lie in the order the header announces. Its low four bits
// give the number of alpha bits.
Bytes TrueColour(const std::vector<Argb>& pixels, unsigned w, unsigned h, unsigned depth, unsigned descriptor) {
  TgaHeader hd;
  hd.width = std::uint16_t(w);
  hd.height = std::uint16_t(h);
  hd.depth = std::uint8_t(depth);
  hd.descriptor = std::uint8_t(descriptor);
  return WriteTga(hd, TgaPixels(pixels, w, h, depth, (descriptor & 0x20) != 0));
}

// Colour-mapped 8-bit image with `entries` map entries of `bits` bits starting at `first`.
Bytes Mapped(const Bytes& indices, unsigned w, unsigned h, unsigned first, const std::vector<Argb>& entries,
             unsigned bits) {
  TgaHeader hd;
  hd.imageType = 1;
  hd.colorMapType = 1;
  hd.mapFirst = std::uint16_t(first);
  hd.mapLength = std::uint16_t(entries.size());
  hd.mapEntryBits = std::uint8_t(bits);
  hd.width = std::uint16_t(w);
  hd.height = std::uint16_t(h);
  hd.depth = 8;
  hd.descriptor = 0x20;
  Bytes body;
  for (Argb e : entries) {
    // 16-bit entries ignore the given colour and are written as 0x7FFF, with every colour bit set.
    // A black result therefore cannot have come from the map's contents.
    if (bits == 16) {
      Put16(body, 0x7FFF);
      continue;
    }
    // TGA stores colours blue first; alpha follows only in 32-bit entries.
    Put8(body, Blue(e));
    Put8(body, Green(e));
    Put8(body, Red(e));
    if (bits == 32) Put8(body, Alpha(e));
  }
  PutBytes(body, indices);
  return WriteTga(hd, body);
}

// With the format fixed at 32 bits, Pixels() can be compared word for word whatever layout the
// file has.
CreateArgs Argb8888() {
  CreateArgs a;
  a.format = D3DFMT_A8R8G8B8;
  return a;
}

TEST_F(Tga, TrueColourInBothRowOrders) {
  const auto pic = Gradient(7, 5);
  struct {
    unsigned depth, descriptor;
    std::vector<Argb> expected;
  } cases[] = {
      {32, 0x28, pic},  // top first, 8 alpha bits
      {32, 0x08, pic},  // bottom first: the first stored row is the last texture row
      {24, 0x00, Gradient(7, 5, false)},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Create(TrueColour(pic, 7, 5, c.depth, c.descriptor), Argb8888()), D3D_OK);
    EXPECT_EQ(Pixels(), c.expected) << c.depth << " bits, descriptor " << c.descriptor;
  }
}

TEST_F(Tga, AlphaBitsScaleTheStoredAlpha) {
  const std::vector<Argb> pic = {MakeArgb(0xAB, 1, 2, 3), MakeArgb(0x0F, 4, 5, 6)};
  // With no alpha bits declared the stored alpha is not taken over and the result is 0, not 255.
  ASSERT_EQ(Create(TrueColour(pic, 2, 1, 32, 0x20), Argb8888()), D3D_OK);  // 0 alpha bits
  EXPECT_EQ(Pixels(), (std::vector<Argb>{MakeArgb(0, 1, 2, 3), MakeArgb(0, 4, 5, 6)}));
  ASSERT_EQ(Create(TrueColour(pic, 2, 1, 32, 0x24), Argb8888()), D3D_OK);  // 4 alpha bits: low nibble, moved up
  EXPECT_EQ(Pixels(), (std::vector<Argb>{MakeArgb(0xB0, 1, 2, 3), MakeArgb(0xF0, 4, 5, 6)}));
}

TEST_F(Tga, GreyWithoutMapIsOpaqueGrey) {
  TgaHeader hd;
  hd.imageType = 3;
  hd.width = 3;
  hd.height = 1;
  hd.depth = 8;
  hd.descriptor = 0x20;
  ASSERT_EQ(Create(WriteTga(hd, Bytes{0, 0x80, 0xFF}), Argb8888()), D3D_OK);
  EXPECT_EQ(Pixels(), (std::vector<Argb>{0xFF000000, 0xFF808080, 0xFFFFFFFF}));
}

TEST_F(Tga, ColourMapEntriesStartAtTheFirstEntry) {
  const std::vector<Argb> map = {MakeArgb(9, 10, 20, 30), MakeArgb(99, 40, 50, 60)};
  // The map covers indices 2 and 3, so index 2 is map[0] and index 3 is map[1]. Index 0 lies
  // before the map and reads as zero in every channel, alpha included.
  ASSERT_EQ(Create(Mapped({2, 3, 0, 2}, 4, 1, 2, map, 32), Argb8888()), D3D_OK);
  EXPECT_EQ(Pixels(), (std::vector<Argb>{map[0], map[1], 0, map[0]}));
  // 24-bit entries have no alpha byte and come out opaque.
  ASSERT_EQ(Create(Mapped({3, 2}, 2, 1, 2, map, 24), Argb8888()), D3D_OK);
  EXPECT_EQ(Pixels(), (std::vector<Argb>{MakeArgb(255, 40, 50, 60), MakeArgb(255, 10, 20, 30)}));
}

// Entries past palette entry 255 are skipped, also when the first entry is past
// it; the pixel data after the whole map is still found.
TEST_F(Tga, ColourMapsReachingPastTheEndOfThePalette) {
  std::vector<Argb> map(10);
  for (unsigned i = 0; i < map.size(); ++i) map[i] = MakeArgb(255, i, 2 * i, 3 * i);
  // Ten entries from 250 on would reach 259. Entries 250 to 255 take map[0] to map[5] and the last
  // four are dropped, so index 255 shows map[5].
  ASSERT_EQ(Create(Mapped({250, 255, 0}, 3, 1, 250, map, 24), Argb8888()), D3D_OK);
  EXPECT_EQ(Pixels(), (std::vector<Argb>{map[0], map[5], 0}));
  // With 300 as the first entry nothing lands in the palette, and both pixels stay zero.
  ASSERT_EQ(Create(Mapped({0, 255}, 2, 1, 300, map, 24), Argb8888()), D3D_OK);
  EXPECT_EQ(Pixels(), (std::vector<Argb>{0, 0}));
}

TEST_F(Tga, SixteenBitMapEntriesLeaveTheImageBlack) {
  // Creation still succeeds: the unsupported map costs the colours, not the texture, and leaves
  // one message behind.
  ASSERT_EQ(Create(Mapped({0, 1}, 2, 1, 0, {0, 0}, 16), Argb8888()), D3D_OK);
  EXPECT_EQ(Pixels(), (std::vector<Argb>{0, 0}));
  EXPECT_EQ(messages.Count("unsupported palette entry size: 16 bits\n", "d3dx_tga_read_palette"), 1);
}

TEST_F(Tga, IdFieldIsSkipped) {
  TgaHeader hd;
  hd.idLength = 5;
  hd.width = 1;
  hd.height = 1;
  hd.descriptor = 0x28;
  // The body is one pixel in B, G, R, A order, which reads as 0x04030201. A reader that did not
  // step over the five id bytes would take its pixel from them.
  ASSERT_EQ(Create(WriteTga(hd, Bytes{1, 2, 3, 4}), Argb8888()), D3D_OK);
  EXPECT_EQ(Pixels(), std::vector<Argb>{0x04030201});
}

TEST_F(Tga, NonPowerOfTwoImageFillsTheTopLeftOfAPaddedTexture) {
  const auto pic = Gradient(100, 60);
  CreateArgs a = Argb8888();
  a.mipLevels = 0;  // a full chain makes the sides powers of two
  ASSERT_EQ(Create(TrueColour(pic, 100, 60, 32, 0x28), a), D3D_OK);
  // Seven is the chain of the 100 pixel wide image: 100, 50, 25, 12, 6, 3, 1. A side of 128 would
  // halve to 1 in eight levels.
  ASSERT_EQ(texture->GetLevelCount(), 7u);
  const auto level = Pixels();
  ASSERT_EQ(level.size(), 128u * 64u);
  EXPECT_EQ(Crop(level, 128, 100, 60), pic);
  EXPECT_EQ(level[100], kFilled);
  EXPECT_EQ(level[60 * 128], kFilled);
  a.mipLevels = 1;
  ASSERT_EQ(Create(TrueColour(pic, 100, 60, 32, 0x28), a), D3D_OK);
  EXPECT_EQ(View(0).width, 100u);
  EXPECT_EQ(View(0).height, 60u);
}

// A level smaller than the image gets the image's top-left part and nothing else.
TEST_F(Tga, WritesAreClippedToASmallerLevel) {
  const auto pic = Gradient(32, 16);
  CreateArgs a = Argb8888();
  a.width = 5;
  a.height = 3;
  // Stored bottom first, the file opens with image row 15, and rows 15 down to 3 fall outside the
  // level. Clipping has to go by the final row, since the three rows that are kept come last in
  // the file.
  ASSERT_EQ(Create(TrueColour(pic, 32, 16, 32, 0x08), a), D3D_OK);
  EXPECT_EQ(Pixels(), Crop(pic, 32, 5, 3));
}

TEST_F(Tga, IntoSixteenBitFormats) {
  const std::vector<Argb> pic = {0xFF808080, 0x80FF0000};
  CreateArgs a;
  a.format = D3DFMT_R5G6B5;
  ASSERT_EQ(Create(TrueColour(pic, 2, 1, 32, 0x28), a), D3D_OK);
  // 0x80 keeps its top bits: 16 in five bits and 32 in six, so 16 << 11 | 32 << 5 | 16 is 0x8410,
  // stored low byte first.
  EXPECT_EQ(LevelBytes(0), (Bytes{0x10, 0x84, 0x00, 0xF8}));  // 0x8410, 0xF800
  a.format = D3DFMT_A1R5G5B5;
  ASSERT_EQ(Create(TrueColour(pic, 2, 1, 32, 0x28), a), D3D_OK);
  // The single alpha bit is the top bit of the alpha byte, so 0xFF and 0x80 both set it. The
  // second pixel is 0x8000 | 31 << 10, which is 0xFC00.
  EXPECT_EQ(LevelBytes(0), (Bytes{0x10, 0xC2, 0x00, 0xFC}));  // 0xC210, 0xFC00
}

// Blocks of one colour each, and a last band of two rows (6 rows in all) whose
// missing rows repeat band rows 0 and 1.
TEST_F(Tga, IntoDxtBlocks) {
  // Channels are 0 or 255 throughout, so block compression loses nothing and the decoded level can
  // be compared exactly.
  const Argb red = 0xFFFF0000, blue = 0xFF0000FF, green = 0xFF00FF00, white = 0xFFFFFFFF;
  std::vector<Argb> pic(8 * 6);
  for (unsigned y = 0; y < 6; ++y)
    for (unsigned x = 0; x < 8; ++x)
      pic[y * 8 + x] = y < 4 ? (x < 4 ? red : blue) : (y == 4 ? green : white);
  CreateArgs a;
  a.format = D3DFMT_DXT1;
  // The rows are stored bottom first, so the incomplete last band is the first to arrive from the
  // file.
  ASSERT_EQ(Create(TrueColour(pic, 8, 6, 32, 0x08), a), D3D_OK);
  const auto decoded = DecodeDxt(0);
  ASSERT_EQ(View(0).height, 6u);
  EXPECT_EQ(decoded, pic);
  // The stored last block row holds rows 4, 5, 4, 5: check its bytes' indices.
  const Bytes blocks = LevelBytes(0);
  // 8x6 pixels take 2x2 blocks of 8 bytes. The second block row starts at byte 16, and bytes 4 to
  // 7 of a DXT1 block hold the colour indices, one byte per pixel row.
  ASSERT_EQ(blocks.size(), 4u * 8u);
  const BYTE row4 = blocks[16 + 4], row5 = blocks[16 + 5];
  EXPECT_NE(row4, row5);
  EXPECT_EQ(blocks[16 + 6], row4);
  EXPECT_EQ(blocks[16 + 7], row5);
  EXPECT_GE(messages.Count("non-squishified case!\n"), 1);
}

TEST_F(Tga, DxtLevelSmallerThanTheImage) {
  // The image would fill sixteen blocks, while the 4x4 level has room for one.
  const auto pic = Gradient(16, 16, false);
  CreateArgs a;
  a.format = D3DFMT_DXT5;
  a.width = 4;
  a.height = 4;
  ASSERT_EQ(Create(TrueColour(pic, 16, 16, 32, 0x28), a), D3D_OK);
  EXPECT_EQ(View(0).width, 4u);
}

struct BadTga {
  const char* name;
  Bytes file;
};

TEST_F(Tga, BadFilesAreRefusedWithNothingHandedOut) {
  const auto pic = Gradient(4, 4);
  Bytes full = TrueColour(pic, 4, 4, 32, 0x28);
  // One missing byte is enough for refusal.
  Bytes cutPixels(full.begin(), full.end() - 1);
  Bytes rle = full;
  // Byte 2 of a TGA header is the image type; 10 is run-length coded true colour.
  rle[2] = 10;
  Bytes depth16 = full;
  // Byte 16 of the header is the pixel depth. The body is left as it was.
  depth16[16] = 16;
  Bytes cutMap = Mapped({0}, 1, 1, 0, std::vector<Argb>(200, 0), 24);
  // Keeps the 18 byte header and 100 of the map's 200 * 3 bytes.
  cutMap.resize(18 + 100);
  TgaHeader hd;
  hd.idLength = 200;
  hd.width = 1;
  hd.height = 1;
  Bytes cutId = WriteTga(hd, Bytes{});
  // The header promises 200 id bytes and 50 are there, so the file ends before any pixel data.
  cutId.resize(18 + 50);
  const BadTga cases[] = {{"pixel data cut short", cutPixels}, {"run-length type", rle}, {"16-bit pixels", depth16},
                          {"colour map cut short", cutMap},    {"id cut short", cutId}};
  for (const auto& c : cases) {
    CreateArgs a = Argb8888();
    EXPECT_EQ(Create(c.file, a), D3DERR_INVALIDCALL) << c.name;
  }
}

TEST_F(Tga, LevelThatCannotBeLockedOrTaken) {
  const Bytes file = TrueColour(Gradient(4, 4), 4, 4, 32, 0x28);
  Behaviour().failLockLevel = 0;
  EXPECT_EQ(Create(file, Argb8888()), D3DERR_INVALIDCALL);
  // Switched off again so that the next creation gets as far as the surface failure.
  Behaviour().failLockLevel = wine::d3d8::kNoLevel;
  Behaviour().failSurfaceLevel = 0;
  Behaviour().surfaceLevelResult = E_FAIL;
  // A failed surface request passes its own code through, while a failed lock is reported as
  // D3DERR_INVALIDCALL.
  EXPECT_EQ(Create(file, Argb8888()), E_FAIL);
  EXPECT_EQ(messages.Count("could not get the first level surface for the texture %p\n"), 0);
  EXPECT_EQ(messages.Messages().back().function, "d3dx_tga_read_texture");
}

}  // namespace
}  // namespace texmo_test
