// The PNG reader against libpng's own decode of the same files, for every colour
// type it meets, into uncompressed and DXT levels, and on damaged files.
#include "TextureFixture.h"

namespace texmo_test {
namespace {

using Png = TextureTest;

// Leaves bit depth, palette and interlacing at the PngSpec defaults. The channel count has to suit
// the colour type: callers pair 4 with type 6, 3 with type 2 and 2 with type 4.
PngSpec Spec(unsigned w, unsigned h, int colorType, const std::vector<Argb>& pic, unsigned channels) {
  PngSpec s;
  s.width = w;
  s.height = h;
  s.colorType = colorType;
  s.samples = RgbaSamples(pic, channels);
  return s;
}

std::vector<Argb> Opaque(std::vector<Argb> pixels) {
  for (Argb& p : pixels) p |= 0xFF000000u;
  return pixels;
}

// The size libpng reports is dropped, so a comparison with Pixels() checks the size only through
// the number of words.
std::vector<Argb> Oracle(const Bytes& file) {
  unsigned w = 0, h = 0;
  return DecodePngArgb(file, &w, &h);
}

TEST_F(Png, ColourImagesMatchLibpng) {
  const auto pic = Gradient(13, 7);
  PngSpec interlaced = Spec(13, 7, 6, pic, 4);
  interlaced.interlaced = true;
  PngSpec palette;
  palette.width = 4;
  palette.height = 2;
  palette.colorType = 3;
  palette.palette = {MakeArgb(255, 200, 100, 50), MakeArgb(255, 1, 2, 3), MakeArgb(255, 9, 8, 7)};
  // Two alphas for three colours: PNG treats palette entries beyond the transparency list as
  // opaque, so entry 0 is clear, entry 1 is half clear and entry 2 is 255. The expected picture
  // has every alpha raised to 255, so the reader has to ignore this list.
  palette.paletteAlpha = {0, 128};
  palette.samples = {0, 1, 2, 0, 2, 2, 1, 0};
  struct {
    const char* name;
    PngSpec spec;
    D3DFORMAT made;
    bool opaque;
  } cases[] = {
      {"rgba", Spec(13, 7, 6, pic, 4), D3DFMT_A8R8G8B8, false},
      {"rgb", Spec(13, 7, 2, pic, 3), D3DFMT_X8R8G8B8, false},
      {"interlaced rgba", interlaced, D3DFMT_A8R8G8B8, false},
      {"palette with transparency decodes opaque", palette, D3DFMT_A8R8G8B8, true},
  };
  for (const auto& c : cases) {
    const Bytes file = WritePng(c.spec);
    ASSERT_EQ(Create(file), D3D_OK) << c.name;
    EXPECT_EQ(View(0).format, c.made) << c.name;
    const auto expected = c.opaque ? Opaque(Oracle(file)) : Oracle(file);
    // Whole words are compared, so for the X8R8G8B8 case the unused top byte must also equal the
    // alpha from the oracle.
    EXPECT_EQ(Pixels(), expected) << c.name;
  }
}

// A pitch that is no multiple of four cannot take the rows directly.
TEST_F(Png, OddPitchLevels) {
  const Bytes file = WritePng(Spec(7, 3, 6, Gradient(7, 3), 4));
  // Has to be set before Create, because the padding becomes part of the level's layout when the
  // texture is made.
  Behaviour().rowPadding = 3;
  ASSERT_EQ(Create(file), D3D_OK);
  // 7 pixels of 4 bytes plus 3 bytes of padding make 31. Pixels() drops the padding again before
  // the comparison.
  EXPECT_EQ(View(0).pitch, 7u * 4 + 3);
  EXPECT_EQ(Pixels(), Oracle(file));
}

TEST_F(Png, GreyIsStoredAsTheLuminanceByte) {
  const Bytes grey = {0, 1, 0x80, 0xFE, 0xFF, 7};
  // In order: width 3, height 2, colour type 0 (grey), 8 bits per sample, then the samples, with
  // both remaining lists empty.
  PngSpec s{3, 2, 0, 8, grey, {}, {}};
  const Bytes file = WritePng(s);
  ASSERT_EQ(Create(file), D3D_OK);
  // CreateArgs asks for D3DFMT_UNKNOWN by default, so here the file alone decides the format.
  EXPECT_EQ(View(0).format, D3DFMT_L8);
  EXPECT_EQ(LevelBytes(0), grey);
  CreateArgs a;
  a.format = D3DFMT_A8R8G8B8;
  ASSERT_EQ(Create(file, a), D3D_OK);  // white, with the grey value as alpha
  std::vector<Argb> expected;
  for (BYTE v : grey) expected.push_back(MakeArgb(v, 255, 255, 255));
  EXPECT_EQ(Pixels(), expected);
}

// Images the format table does not name still decode when a format is asked for.
TEST_F(Png, OtherLayoutsDecodeIntoAnExplicitFormat) {
  CreateArgs a;
  a.format = D3DFMT_A8R8G8B8;

  const auto pic = Gradient(5, 3);
  const Bytes greyAlpha = WritePng(Spec(5, 3, 4, pic, 2));
  ASSERT_EQ(Create(greyAlpha, a), D3D_OK);
  EXPECT_EQ(Pixels(), Oracle(greyAlpha));

  // Two pixels of three 16-bit samples, high byte first, make the 12 bytes. The first red sample
  // is 0x1234 and comes out as 0x12.
  PngSpec wide{2, 1, 2, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54}, {}, {}};
  ASSERT_EQ(Create(WritePng(wide), a), D3D_OK);  // the high byte of each sample
  EXPECT_EQ(Pixels(), (std::vector<Argb>{MakeArgb(255, 0x12, 0x56, 0x9A), MakeArgb(255, 0xFE, 0xBA, 0x76)}));

  // PNG packs small samples from the high bits down, so this byte holds 0, 1, 2, 3. Stretched to 8
  // bits each is multiplied by 0x55, which gives 0x00, 0x55, 0xAA and 0xFF.
  PngSpec twoBit{4, 1, 0, 2, {0b00011011}, {}, {}};
  a.format = D3DFMT_L8;
  ASSERT_EQ(Create(WritePng(twoBit), a), D3D_OK);
  EXPECT_EQ(LevelBytes(0), (Bytes{0x00, 0x55, 0xAA, 0xFF}));
}

// One colour and one alpha per 4x4 block: DXT5 keeps both exactly.
TEST_F(Png, RgbaIntoDxt5KeepsAlpha) {
  // Channels of 0 or 255 survive the 5 and 6 bit colour endpoints of a block, and DXT5 stores its
  // alpha endpoints as whole bytes. That is what permits an exact comparison below; other colours
  // would be rounded.
  const Argb colours[] = {MakeArgb(0x30, 255, 0, 0), MakeArgb(0xC0, 0, 255, 0), MakeArgb(0xFF, 0, 0, 255),
                          MakeArgb(0x00, 255, 255, 255)};
  std::vector<Argb> pic(8 * 8);
  // Picks the colour by 4x4 block: pixel (5, 2) gives 0 * 2 + 1, the second colour, and pixel (1,
  // 6) gives 1 * 2 + 0, the third.
  for (unsigned y = 0; y < 8; ++y)
    for (unsigned x = 0; x < 8; ++x) pic[y * 8 + x] = colours[(y / 4) * 2 + x / 4];
  CreateArgs a;
  a.format = D3DFMT_DXT5;
  ASSERT_EQ(Create(WritePng(Spec(8, 8, 6, pic, 4)), a), D3D_OK);
  // The last block has alpha 0 and is still expected to be white, so the colour under fully clear
  // pixels has to be kept too.
  EXPECT_EQ(DecodeDxt(0), pic);
  EXPECT_GE(messages.Count("non-squishified case!\n"), 1);
}

TEST_F(Png, GreyIntoDxt1IsOpaqueGrey) {
  PngSpec s{4, 4, 0, 8, Bytes(16, 0xFF), {}, {}};
  // The first 8 of 16 samples are the top two rows, so the single block holds black above white,
  // two greys that its endpoints store exactly.
  for (int i = 0; i < 8; ++i) s.samples[i] = 0;
  CreateArgs a;
  a.format = D3DFMT_DXT1;
  ASSERT_EQ(Create(WritePng(s), a), D3D_OK);
  std::vector<Argb> expected(16, 0xFFFFFFFF);
  for (int i = 0; i < 8; ++i) expected[i] = 0xFF000000;
  EXPECT_EQ(DecodeDxt(0), expected);
}

// Asking for 4x4 with a full chain from an 8x8 file yields an 8x8 texture with one level: both the
// requested size and the requested chain give way.
TEST_F(Png, HalfTheFileSizeGivesTheFileItself) {
  CreateArgs a;
  a.width = 4;
  a.height = 4;
  a.mipLevels = 0;
  ASSERT_EQ(Create(WritePng(Spec(8, 8, 6, Gradient(8, 8), 4)), a), D3D_OK);
  EXPECT_EQ(View(0).width, 8u);
  EXPECT_EQ(texture->GetLevelCount(), 1u);
}

TEST_F(Png, QuarterSizeIsClippedToTheLevel) {
  const auto pic = Gradient(32, 32);
  CreateArgs a;
  a.width = 8;
  a.height = 8;
  ASSERT_EQ(Create(WritePng(Spec(32, 32, 6, pic, 4)), a), D3D_OK);
  // At a quarter of the file's size the request is honoured, but nothing is scaled: the 8x8 level
  // receives the first 8 pixels of the first 8 rows.
  EXPECT_EQ(Pixels(), Crop(pic, 32, 8, 8));
}

// Level 1 is the 2x2 box average of level 0, each channel rounded down.
TEST_F(Png, FullChainIsFilteredFromTheFile) {
  const auto pic = Gradient(256, 128);
  const Bytes file = WritePng(Spec(256, 128, 6, pic, 4));
  CreateArgs a;
  a.mipLevels = 0;
  ASSERT_EQ(Create(file, a), D3D_OK);
  // 256 halves eight times before it reaches 1, which makes nine levels.
  ASSERT_EQ(texture->GetLevelCount(), 9u);
  EXPECT_EQ(View(0).width, 256u);
  EXPECT_EQ(Pixels(0), pic);
  const auto level1 = Pixels(1);
  // Level 1 is 128x64, so the samples include its first and last rows and columns, where a wrong
  // source offset would show first.
  for (unsigned y : {0u, 17u, 63u})
    for (unsigned x : {0u, 5u, 127u}) {
      const Argb q[4] = {pic[(2 * y) * 256 + 2 * x], pic[(2 * y) * 256 + 2 * x + 1], pic[(2 * y + 1) * 256 + 2 * x],
                         pic[(2 * y + 1) * 256 + 2 * x + 1]};
      // Sums of four bytes reach 1020, so they are kept in unsigned. Channel values 10, 11, 11, 11
      // add up to 43 and give 10.
      unsigned ch[4] = {0, 0, 0, 0};
      for (Argb p : q) {
        ch[0] += Alpha(p);
        ch[1] += Red(p);
        ch[2] += Green(p);
        ch[3] += Blue(p);
      }
      EXPECT_EQ(level1[y * 128 + x], MakeArgb(ch[0] / 4, ch[1] / 4, ch[2] / 4, ch[3] / 4)) << x << "," << y;
    }
}

TEST_F(Png, DamagedFilesAreRefused) {
  const Bytes good = WritePng(Spec(16, 16, 6, Gradient(16, 16), 4));
  Bytes cutInData(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
  // The last 12 bytes of a PNG are its empty end chunk: length, type and checksum of 4 bytes each.
  // The image data is complete here, and the file must still be refused.
  Bytes noEnd(good.begin(), good.end() - 12);
  Bytes badCrc = good;
  badCrc[40] ^= 0x55;  // inside the image data
  for (const Bytes* file : {&cutInData, &noEnd, &badCrc}) {
    EXPECT_EQ(Create(*file), D3DERR_INVALIDCALL);
  }
}

TEST_F(Png, LockAndSurfaceFailures) {
  const Bytes file = WritePng(Spec(4, 4, 6, Gradient(4, 4), 4));
  // The lock itself reports success and only the bits pointer is null, so the reader has to look
  // at the pointer as well as the result.
  Behaviour().nullBitsLevel = 0;
  EXPECT_EQ(Create(file), D3DERR_INVALIDCALL);
  EXPECT_EQ(messages.Count("could not lock the destination surface!\n"), 1);
  // Cleared so that the second creation fails on the missing surface alone.
  Behaviour().nullBitsLevel = wine::d3d8::kNoLevel;
  Behaviour().nullSurfaceLevel = 0;
  EXPECT_EQ(Create(file), D3DERR_INVALIDCALL);
  // With a null surface behind a successful result, the last message has to come from the PNG
  // reader and not from code that runs after it.
  EXPECT_EQ(messages.Messages().back().function, "d3dx_png_read_texture");
}

}  // namespace
}  // namespace texmo_test
