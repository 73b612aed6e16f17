// Files whose headers claim more than the data holds: chunk lengths past the end,
// image sizes no data of that length can fill, sides over the readers' maximum.
// Each is refused with the reader's error without a large allocation, on the
// image-information path and on the texture-creation path. And files cut short:
// every prefix of a good file is refused by creation.
#include <functional>
#include <string>

#include "AllocationWatch.h"
#include "TextureFixture.h"

namespace texmo_test {
namespace {

// Far below what any of these headers ask for, far above what a refusal needs.
constexpr std::size_t kLittle = 1 << 20;

// The 78 bytes that once made the PNG reader allocate 1.9 GB: after IHDR, a chunk
// with a bad CRC, then an sPLT chunk whose length field says 0x73737373.
const Bytes kSpltBomb = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02,
    0x00, 0x00, 0x00, 0x02, 0x08, 0x03, 0x00, 0x00, 0x00, 0x45, 0x68, 0xFD, 0x16, 0x00, 0x00, 0x00, 0x06, 0x73, 0x73, 0x73,
    0x73, 0x73, 0x73, 0x73, 0x73, 0x73, 0x73, 0x73, 0x73, 0x73, 0x73, 0x73, 0x73, 0x73, 0x73, 0x73, 0x50, 0x4C, 0x54, 0x45,
    0x10, 0x20, 0x31, 0x40, 0x50, 0x60, 0x10, 0xC8, 0xDD, 0x3D, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54};

Bytes SmallPng() { return WritePng({4, 4, 6, 8, RgbaSamples(Gradient(4, 4), 4), {}, {}}); }

Bytes WithChunk(Bytes png, std::size_t at, const Bytes& chunk) {
  png.insert(png.begin() + std::ptrdiff_t(at), chunk.begin(), chunk.end());
  return png;
}

Bytes PngSized(std::uint32_t w, std::uint32_t h) {
  Bytes png = SmallPng();
  SetPngSize(png, w, h);
  return png;
}

Bytes JpegSized(std::uint16_t w, std::uint16_t h, bool progressive = false, std::size_t comment = 0) {
  Bytes jpeg = WriteJpeg(8, 8, 3, RgbaSamples(Gradient(8, 8), 3), 90, progressive);
  SetJpegSize(jpeg, w, h);
  if (comment) {  // a COM segment after SOI and the JFIF segment makes the file as long as asked
    Bytes com = {0xFF, 0xFE, std::uint8_t((comment + 2) >> 8), std::uint8_t(comment + 2)};
    com.resize(com.size() + comment, 'c');
    const std::size_t afterJfif = 4 + std::size_t(jpeg[4] << 8 | jpeg[5]);
    jpeg.insert(jpeg.begin() + std::ptrdiff_t(afterJfif), com.begin(), com.end());
  }
  return jpeg;
}

Bytes TgaSized(std::uint16_t w, std::uint16_t h) {
  TgaHeader header;
  header.width = w;
  header.height = h;
  return WriteTga(header, Bytes(64, 0x5A));
}

struct OversizeCase {
  std::string name;
  std::function<Bytes()> file;
  bool headerReadable;  // the header alone is sound: image information succeeds
  bool atFileSize = false;  // creation asks for the file's size, not 4 x 4
};

const OversizeCase kCases[] = {
    {"IssuedSpltBomb", [] { return kSpltBomb; }, false},
    {"AncillaryChunkLongerThanTheFile",
     [] { return WithChunk(SmallPng(), kPngAfterIhdr, PngChunk(0x73737373, "sPLT", Bytes{'s', 0, 8})); }, false},
    // After the image data only a decode reads it.
    {"TrailingChunkLongerThanTheFile",
     [] {
       Bytes png = SmallPng();
       return WithChunk(png, png.size() - 12, PngChunk(0x7FFFFFF0, "tEXt", Bytes{'k', 0, 'v'}));
     },
     true},
    {"AncillaryChunkOverTheChunkMaximum",
     [] { return WithChunk(SmallPng(), kPngAfterIhdr, PngChunk(8000001, "zTXt", Bytes(8000001, 0))); }, false},
    {"PngSideOverTheMaximum", [] { return PngSized(16385, 1); }, false},
    {"PngLargestSides", [] { return PngSized(0x7FFFFFFF, 0x7FFFFFFF); }, false},
    {"PngMoreThanItsDataCanHold", [] { return PngSized(16384, 16384); }, false},
    {"JpegClaiming65500Square", [] { return JpegSized(65500, 65500); }, false},
    {"JpegSideOverTheMaximum", [] { return JpegSized(16385, 8); }, false},
    // 10000 x 10000 fits 16000 bytes, but a progressive decode would keep 600 MB of coefficients.
    {"ProgressiveJpegOverTheDecoderMemory", [] { return JpegSized(10000, 10000, true, 16000); }, true},
    // The texture of the claimed size is never made: a 256 MB level on the stand-in device.
    {"DdsClaimingMoreThanItHolds", [] { return WriteDds(DdsArgb8888(), 8192, 8192, 1, Bytes(64, 0)); }, true, true},
    {"DxtDdsOfNoWidth", [] { return WriteDds(DdsFourCCFormat(FourCC("DXT1")), 0, 0x08080000, 1, Bytes(64, 0)); }, true,
     true},
    {"TgaClaimingMoreThanItHolds", [] { return TgaSized(8192, 8192); }, true, true},
};

class Oversize : public TextureTest, public ::testing::WithParamInterface<OversizeCase> {};

TEST_P(Oversize, IsRefusedWithLittleMemory) {
  const OversizeCase& c = GetParam();
  const Bytes file = c.file();
  D3DXIMAGE_INFO info{};
  {
    AllocationWatch watch;
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info),
              c.headerReadable ? D3D_OK : D3DERR_INVALIDCALL);
    EXPECT_LT(watch.Largest(), kLittle);
  }
  CreateArgs args;
  if (!c.atFileSize) {  // keeps the texture itself small when the header is readable
    args.width = 4;
    args.height = 4;
  }
  {
    AllocationWatch watch;
    EXPECT_EQ(Create(file, args), D3DERR_INVALIDCALL);
    EXPECT_LT(watch.Largest(), kLittle);
  }
  if (!AllocationWatch::Available()) GTEST_SKIP() << "no allocation hooks in this build";
}

INSTANTIATE_TEST_SUITE_P(Files, Oversize, ::testing::ValuesIn(kCases), [](const auto& p) { return p.param.name; });

// The watch itself sees a large allocation, so the bound above means something.
TEST(AllocationWatchSelf, SeesALargeAllocation) {
  if (!AllocationWatch::Available()) GTEST_SKIP() << "no allocation hooks in this build";
  AllocationWatch watch;
  auto big = std::make_unique<std::uint8_t[]>(4 * kLittle);
  EXPECT_GE(watch.Largest(), 4 * kLittle);
}

using Prefixes = TextureTest;

// A creation reads the whole file: the file succeeds and each shorter prefix is
// refused, with no texture handed out and every surface given back.
TEST_F(Prefixes, EveryShorterPrefixIsRefusedByCreation) {
  TgaHeader tga;
  tga.width = 3;
  tga.height = 2;
  const struct {
    const char* name;
    Bytes file;
  } files[] = {
      {"png", WritePng({5, 3, 6, 8, RgbaSamples(Gradient(5, 3), 4), {}, {}})},
      {"jpeg", WriteJpeg(8, 8, 3, RgbaSamples(Gradient(8, 8), 3))},
      {"progressive jpeg", WriteJpeg(8, 8, 3, RgbaSamples(Gradient(8, 8), 3), 90, true)},
      {"dds", WriteDds(DdsArgb8888(), 4, 4, 1, Argb8888Level(Gradient(4, 4)))},
      {"tga", WriteTga(tga, TgaPixels(Gradient(3, 2), 3, 2, 32, true))},
  };
  for (const auto& f : files) {
    ASSERT_EQ(Create(f.file), D3D_OK) << f.name;
    for (std::size_t n = 1; n < f.file.size(); ++n) {
      Bytes prefix(f.file.begin(), f.file.begin() + std::ptrdiff_t(n));
      prefix.shrink_to_fit();  // so that AddressSanitizer sees a read past the prefix
      ASSERT_EQ(Create(prefix), D3DERR_INVALIDCALL) << f.name << " cut to " << n << " bytes";
    }
  }
}

}  // namespace
}  // namespace texmo_test
