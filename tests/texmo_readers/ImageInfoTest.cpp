// Image information and file sniffing on files of every format, and on data that
// is short, mislabelled or inconsistent.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "support/texmo/ImageFiles.h"
#include "texmo/texmo.h"
#include "wine/debug.h"

namespace texmo_test {
namespace {

// The file is held as a function, so its bytes are built when the test runs and not while the
// static table is set up. The other fields are the values expected in the image record.
struct InfoCase {
  // Becomes part of the GoogleTest name, so it must be unique in the table and hold only letters
  // and digits.
  std::string name;
  std::function<Bytes()> file;
  UINT width, height, depth, mips;
  D3DFORMAT format;
  D3DRESOURCETYPE type;
  D3DXIMAGE_FILEFORMAT fileFormat;
};

Bytes Png(unsigned w, unsigned h, int colorType, int bitDepth, bool trns = false) {
  PngSpec s{w, h, colorType, bitDepth, {}, {}, {}};
  // Indexed by PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA. Types 1 and 5
  // do not exist in PNG and have no channels here.
  const unsigned channels[] = {1, 0, 3, 1, 2, 0, 4};
  // Rows are rounded up to whole bytes: three 16-bit RGB pixels are 144 bits, so 18 bytes.
  std::size_t rowBytes = (std::size_t(w) * channels[colorType] * bitDepth + 7) / 8;
  // At 8 bits a sample of 1 is also a valid index into the two-entry palette below.
  s.samples.assign(rowBytes * h, 1);
  if (colorType == 3) {
    s.palette = {MakeArgb(255, 1, 2, 3), MakeArgb(255, 4, 5, 6)};
    // Transparency in the palette is what turns the expected format from X8R8G8B8 into A8R8G8B8.
    if (trns) s.paletteAlpha = {0, 255};
  }
  return WritePng(s);
}

// The payload is 64 bytes whatever size is claimed. A 16 x 8 DXT5 image needs 128 for its first
// level alone, yet is expected to be reported, so image information must not depend on the pixel
// data. Depth comes before the mip count here but after it in WriteDds.
Bytes Dds(DdsPixelFormat f, UINT w, UINT h, UINT depth, UINT mips, DWORD caps2 = 0) {
  return WriteDds(f, w, h, mips, Bytes(64, 0), depth, caps2);
}

// The low four bits of the descriptor count the alpha bits: 0x28 says 8, 0x24 says 4 and 0x20 says
// none. Type 2 is true colour and type 1 is colour-mapped, where the format follows the map's
// entry size and not the pixel depth.
Bytes Tga(unsigned depth, unsigned descriptor, unsigned mapType = 0, unsigned mapBits = 0, unsigned type = 2) {
  TgaHeader h;
  h.width = 7;
  h.height = 5;
  h.depth = std::uint8_t(depth);
  h.descriptor = std::uint8_t(descriptor);
  h.colorMapType = std::uint8_t(mapType);
  h.mapEntryBits = std::uint8_t(mapBits);
  h.imageType = std::uint8_t(type);
  return WriteTga(h, Bytes(7 * 5 * 4, 0));
}

// Some results are easy to take for mistakes. D3DFMT_UNKNOWN comes with success: the file is
// recognised but its layout has no format. A depth or mip count of 0 is reported as 1, the cube
// flag wins over the volume flag, and a BMP height of -3 comes back unchanged as an unsigned
// number.
const InfoCase kCases[] = {
    {"PngRgba", [] { return Png(9, 4, 6, 8); }, 9, 4, 1, 1, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_PNG},
    {"PngRgb", [] { return Png(9, 4, 2, 8); }, 9, 4, 1, 1, D3DFMT_X8R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_PNG},
    {"PngGrey", [] { return Png(3, 2, 0, 8); }, 3, 2, 1, 1, D3DFMT_L8, D3DRTYPE_TEXTURE, D3DXIFF_PNG},
    {"PngPalette", [] { return Png(3, 2, 3, 8); }, 3, 2, 1, 1, D3DFMT_X8R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_PNG},
    {"PngPaletteWithTransparency", [] { return Png(3, 2, 3, 8, true); }, 3, 2, 1, 1, D3DFMT_A8R8G8B8,
     D3DRTYPE_TEXTURE, D3DXIFF_PNG},
    {"Png16BitRgb", [] { return Png(3, 2, 2, 16); }, 3, 2, 1, 1, D3DFMT_UNKNOWN, D3DRTYPE_TEXTURE, D3DXIFF_PNG},
    {"PngGreyAlpha", [] { return Png(3, 2, 4, 8); }, 3, 2, 1, 1, D3DFMT_UNKNOWN, D3DRTYPE_TEXTURE, D3DXIFF_PNG},
    {"JpegColour", [] { return WriteJpeg(10, 6, 3, Bytes(180, 90)); }, 10, 6, 1, 1, D3DFMT_X8R8G8B8,
     D3DRTYPE_TEXTURE, D3DXIFF_JPG},
    {"JpegGrey", [] { return WriteJpeg(10, 6, 1, Bytes(60, 90)); }, 10, 6, 1, 1, D3DFMT_X8R8G8B8, D3DRTYPE_TEXTURE,
     D3DXIFF_JPG},
    {"DdsDxt5", [] { return Dds(DdsFourCCFormat(FourCC("DXT5")), 16, 8, 0, 5); }, 16, 8, 1, 5, D3DFMT_DXT5,
     D3DRTYPE_TEXTURE, D3DXIFF_DDS},
    {"DdsArgb", [] { return Dds(DdsArgb8888(), 4, 2, 1, 1); }, 4, 2, 1, 1, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE,
     D3DXIFF_DDS},
    {"DdsDepthAndMipsZero", [] { return Dds(DdsXrgb8888(), 4, 2, 0, 0); }, 4, 2, 1, 1, D3DFMT_X8R8G8B8,
     D3DRTYPE_TEXTURE, D3DXIFF_DDS},
    {"DdsCubeAndVolumeIsCube", [] { return Dds(DdsRgb565(), 4, 4, 1, 1, 0x200 | 0x200000); }, 4, 4, 1, 1,
     D3DFMT_R5G6B5, D3DRTYPE_CUBETEXTURE, D3DXIFF_DDS},
    {"DdsVolume", [] { return Dds(DdsArgb8888(), 4, 4, 3, 1, 0x200000); }, 4, 4, 3, 1, D3DFMT_A8R8G8B8,
     D3DRTYPE_VOLUMETEXTURE, D3DXIFF_DDS},
    {"DdsAlphaMaskWithoutAlphaFlag",
     [] {
       // The alpha mask is set but the pixel format's flags still say there is no alpha, so
       // neither A8R8G8B8 nor X8R8G8B8 is expected.
       DdsPixelFormat f = DdsXrgb8888();
       f.aMask = 0xFF000000;
       return Dds(f, 4, 4, 1, 1);
     },
     4, 4, 1, 1, D3DFMT_UNKNOWN, D3DRTYPE_TEXTURE, D3DXIFF_DDS},
    {"Bmp24", [] { return WriteBmp(5, -3, 24); }, 5, UINT(-3), 1, 1, D3DFMT_R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_BMP},
    {"Bmp32", [] { return WriteBmp(5, 3, 32); }, 5, 3, 1, 1, D3DFMT_UNKNOWN, D3DRTYPE_TEXTURE, D3DXIFF_BMP},
    {"Tga32With8AlphaBits", [] { return Tga(32, 0x28); }, 7, 5, 1, 1, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_TGA},
    {"Tga32Without", [] { return Tga(32, 0x20); }, 7, 5, 1, 1, D3DFMT_X8R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_TGA},
    {"Tga32With4AlphaBits", [] { return Tga(32, 0x24); }, 7, 5, 1, 1, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_TGA},
    {"Tga24", [] { return Tga(24, 0); }, 7, 5, 1, 1, D3DFMT_R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_TGA},
    {"Tga16", [] { return Tga(16, 0); }, 7, 5, 1, 1, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_TGA},
    {"TgaMapped24", [] { return Tga(8, 0, 1, 24, 1); }, 7, 5, 1, 1, D3DFMT_R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_TGA},
    {"TgaMapped32", [] { return Tga(8, 0, 1, 32, 1); }, 7, 5, 1, 1, D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, D3DXIFF_TGA},
};

class ImageInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(ImageInfo, ReportsTheFile) {
  const InfoCase& c = GetParam();
  const Bytes file = c.file();
  D3DXIMAGE_INFO info{};
  // Stops the test on failure, since the fields below would then only compare zeros.
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info), D3D_OK);
  EXPECT_EQ(info.Width, c.width);
  EXPECT_EQ(info.Height, c.height);
  EXPECT_EQ(info.Depth, c.depth);
  EXPECT_EQ(info.MipLevels, c.mips);
  EXPECT_EQ(info.Format, c.format);
  EXPECT_EQ(info.ResourceType, c.type);
  EXPECT_EQ(info.ImageFileFormat, c.fileFormat);
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageInfo, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return p.param.name; });

struct RefusedCase {
  std::string name;
  std::function<Bytes()> file;
};

// Meant for shortening: a length beyond the end would pad the data with zeros.
Bytes Cut(Bytes b, std::size_t n) {
  b.resize(n);
  return b;
}

// TGA has no signature at its start, so data that no other format accepts is still tried as TGA. A
// case here must therefore fail that check as well. The cuts fall inside the headers: 20 bytes of
// a PNG end after the width, and 17 are one short of a TGA header.
const RefusedCase kRefused[] = {
    {"ThreeBytes", [] { return Bytes{0x89, 'P', 'N'}; }},
    {"JpegSignatureOnly", [] { return Bytes{0xFF, 0xD8, 0xFF, 0xE0}; }},
    // FF D8 FF E1 is not the JPEG signature here; as TGA its colour map type is 0xD8.
    {"ExifJpegFallsToTga", [] { return Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }},
    {"DdsSignatureOnly", [] { return Bytes{'D', 'D', 'S', ' ', 0x7C}; }},
    {"DdsShortHeader", [] { return Cut(Dds(DdsArgb8888(), 4, 4, 1, 1), 127); }},
    {"DdsWrongHeaderSize",
     [] {
       Bytes b = Dds(DdsArgb8888(), 4, 4, 1, 1);
       // The header size follows the four signature bytes, low byte first. These two bytes make it
       // 0x17C, 380, in place of 124.
       b[4] = 0x7C;
       b[5] = 1;
       return b;
     }},
    {"DdsWrongPixelFormatSize",
     [] {
       DdsPixelFormat f = DdsArgb8888();
       // The pixel format structure of a DDS header is 32 bytes, and a file that states another
       // size is refused even though its masks are good.
       f.size = 24;
       return Dds(f, 4, 4, 1, 1);
     }},
    // A BMP whose stored size differs is tried as TGA, where 'M' is no colour map type.
    {"BmpSizeMismatch", [] { return WriteBmp(5, 3, 24, 1000); }},
    {"BmpShorterThanItsHeader", [] { return Bytes{'B', 'M', 6, 0, 0, 0}; }},
    {"PngTruncatedHeader", [] { return Cut(Png(4, 4, 6, 8), 20); }},
    {"JpegTruncatedHeader", [] { return Cut(WriteJpeg(8, 8, 3, Bytes(192, 7)), 30); }},
    {"TgaShorterThanHeader", [] { return Cut(Tga(32, 0x28), 17); }},
    {"TgaColourMapType2", [] { return Tga(8, 0, 2, 24, 1); }},
    {"TgaColourMapEntry8Bits", [] { return Tga(8, 0, 1, 8, 1); }},
};

class RefusedImageInfo : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedImageInfo, GivesInvalidCall) {
  const Bytes file = GetParam().file();
  D3DXIMAGE_INFO info{};
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info), D3DERR_INVALIDCALL);
}

INSTANTIATE_TEST_SUITE_P(BadData, RefusedImageInfo, ::testing::ValuesIn(kRefused),
                         [](const auto& p) { return p.param.name; });

// Each call spoils one argument and keeps the other two usable, so a refusal can be traced to that
// argument.
TEST(ImageInfoArguments, NullDataZeroSizeOrNullRecordAreRefused) {
  const Bytes file = WriteBmp(2, 2, 24);
  D3DXIMAGE_INFO info{};
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(nullptr, 100, &info), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), 0, &info), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), nullptr), D3DERR_INVALIDCALL);
}

TEST(ImageInfoMessages, BmpWithAnotherSizeIsReported) {
  // The capture has to exist before the call whose message it counts.
  wine::DebugCapture capture;
  const Bytes file = WriteBmp(5, 3, 24, 99);
  D3DXIMAGE_INFO info{};
  // The result is left unread: a BMP with a differing size is already checked in the refused
  // cases, and only the message matters here.
  D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info);
  EXPECT_EQ(capture.Count("File type not a BMP as expected\n", "d3dx_bmp_read_header"), 1);
}

// The whole file is reported; a prefix that holds the whole header may be
// reported too, but then exactly as the file is, and so is every longer prefix.
// Any other prefix is refused, without reading past it.
TEST(ImageInfoPrefixes, PrefixesAreRefusedOrReportTheFile) {
  wine::DebugCapture quiet;
  const struct {
    const char* name;
    Bytes file;
  } files[] = {{"png", Png(5, 3, 6, 8)},
               {"jpeg", WriteJpeg(8, 8, 3, Bytes(192, 7))},
               {"dds", Dds(DdsArgb8888(), 4, 4, 1, 1)},
               {"bmp", WriteBmp(5, 3, 24)},
               {"tga", Tga(32, 0x28)}};
  for (const auto& f : files) {
    D3DXIMAGE_INFO whole{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(f.file.data(), UINT(f.file.size()), &whole), D3D_OK) << f.name;
    // 0 means that no prefix has been reported yet, which is free to use because the lengths start
    // at 1.
    std::size_t firstReported = 0;
    for (std::size_t n = 1; n < f.file.size(); ++n) {
      // Each prefix gets its own buffer. Passing a smaller length with the whole file's pointer
      // would let a read past the prefix land on valid bytes and go unnoticed.
      Bytes prefix(f.file.begin(), f.file.begin() + std::ptrdiff_t(n));
      prefix.shrink_to_fit();  // so that AddressSanitizer sees a read past the prefix
      D3DXIMAGE_INFO info{};
      const HRESULT hr = D3DXGetImageInfoFromFileInMemory(prefix.data(), UINT(prefix.size()), &info);
      if (hr == D3D_OK) {
        if (!firstReported) firstReported = n;
        // The bytes can be compared directly because the record is seven 4-byte fields with no
        // padding between them.
        EXPECT_EQ(std::memcmp(&info, &whole, sizeof info), 0) << f.name << " cut to " << n << " bytes";
      } else {
        EXPECT_EQ(hr, D3DERR_INVALIDCALL) << f.name << " cut to " << n << " bytes";
        // Once a prefix is reported, a longer one may not be refused: success at 40 bytes and
        // refusal at 41 fails here, naming both lengths.
        EXPECT_EQ(firstReported, 0u) << f.name << " reported at " << firstReported << " bytes, refused at " << n;
      }
    }
  }
}

}  // namespace
}  // namespace texmo_test
