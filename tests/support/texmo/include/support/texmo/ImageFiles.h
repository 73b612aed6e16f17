// Writers for the image files the texmo suites feed to the library, and
// independent decoders (the image libraries' own) for the expected pixels.
// Pixels are 32-bit ARGB words: alpha in bits 24-31, then red, green, blue.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace texmo_test {

using Bytes = std::vector<std::uint8_t>;
using Argb = std::uint32_t;

constexpr Argb MakeArgb(unsigned a, unsigned r, unsigned g, unsigned b) {
  return (a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}
constexpr unsigned Alpha(Argb p) { return p >> 24; }
constexpr unsigned Red(Argb p) { return (p >> 16) & 0xFF; }
constexpr unsigned Green(Argb p) { return (p >> 8) & 0xFF; }
constexpr unsigned Blue(Argb p) { return p & 0xFF; }

// A deterministic test picture: distinct colours and alphas per pixel.
std::vector<Argb> Gradient(unsigned width, unsigned height, bool withAlpha = true);

// Little-endian appenders over a byte vector.
void Put8(Bytes& out, unsigned v);
void Put16(Bytes& out, unsigned v);
void Put32(Bytes& out, std::uint32_t v);
void PutBytes(Bytes& out, std::span<const std::uint8_t> bytes);
void PutText(Bytes& out, const std::string& text);

// ---- TGA: the 18-byte header, id, colour map, pixel bytes, optional footer.
struct TgaHeader {
  std::uint8_t idLength = 0;
  std::uint8_t colorMapType = 0;
  std::uint8_t imageType = 2;
  std::uint16_t mapFirst = 0;
  std::uint16_t mapLength = 0;
  std::uint8_t mapEntryBits = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t depth = 32;
  std::uint8_t descriptor = 0x28;  // top row first, 8 alpha bits
};
struct TgaFooter {
  std::uint32_t extensionOffset = 0;
  std::uint32_t developerOffset = 0;
};
Bytes WriteTgaHeader(const TgaHeader& h);
// Header, then the id (idLength bytes of 'i'), then body (colour map and pixels
// as given), then the 26-byte footer when asked for.
Bytes WriteTga(const TgaHeader& h, std::span<const std::uint8_t> body, const TgaFooter* footer = nullptr);
// Stored pixel bytes for rows given top first: B G R (A) per pixel, rows in the
// order the descriptor's bit 5 says.
Bytes TgaPixels(std::span<const Argb> topFirst, unsigned width, unsigned height, unsigned depth, bool storedTopFirst);

// ---- DDS: magic, the 124-byte header and the payload.
struct DdsPixelFormat {
  std::uint32_t size = 32;
  std::uint32_t flags = 0;
  std::uint32_t fourCC = 0;
  std::uint32_t bits = 0;
  std::uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
};
struct DdsHeader {
  std::uint32_t size = 124;
  std::uint32_t flags = 0x1007;
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::uint32_t pitch = 0;
  std::uint32_t depth = 0;
  std::uint32_t mipCount = 0;
  DdsPixelFormat format;
  std::uint32_t caps = 0x1000;
  std::uint32_t caps2 = 0;
};
constexpr std::uint32_t FourCC(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
         std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}
DdsPixelFormat DdsFourCCFormat(std::uint32_t fourCC);
DdsPixelFormat DdsArgb8888();  // flags 0x41, 32 bits
DdsPixelFormat DdsXrgb8888();  // flags 0x40, 32 bits
DdsPixelFormat DdsRgb565();
DdsPixelFormat DdsPalette8();  // flags 0x20, 8 bits
Bytes WriteDds(const DdsHeader& h, std::span<const std::uint8_t> payload);
// The common case: a 2D (or, with depth and caps2, volume or cube) file of one format.
Bytes WriteDds(const DdsPixelFormat& format, std::uint32_t width, std::uint32_t height, std::uint32_t mipCount,
               std::span<const std::uint8_t> payload, std::uint32_t depth = 0, std::uint32_t caps2 = 0);
// Byte images of one level in the two formats the suites build by hand.
Bytes Argb8888Level(std::span<const Argb> pixels);

// ---- BMP: a 54-byte header and bottom-up rows; fileSize 0 writes the true size.
Bytes WriteBmp(std::int32_t width, std::int32_t height, unsigned bitCount, std::uint32_t fileSize = 0);

// ---- PNG through libpng's writer. colorType and bitDepth as libpng names them;
// rows hold the raw samples, row after row.
struct PngSpec {
  unsigned width = 0;
  unsigned height = 0;
  int colorType = 6;  // RGBA
  int bitDepth = 8;
  Bytes samples;
  std::vector<Argb> palette;  // colour type 3
  Bytes paletteAlpha;         // tRNS for colour type 3
  bool interlaced = false;
};
Bytes WritePng(const PngSpec& spec);
// One raw chunk: the length field as given (it may lie), the type, the body and
// the CRC over type and body. Insert it into a file to make damaged ones.
Bytes PngChunk(std::uint32_t length, const char (&type)[5], std::span<const std::uint8_t> body = {});
// Rewrites the width and height in the IHDR chunk and its CRC.
void SetPngSize(Bytes& png, std::uint32_t width, std::uint32_t height);
constexpr std::size_t kPngAfterIhdr = 8 + 25;  // signature, then IHDR's 13 bytes with length, type and CRC
// RGBA / RGB / grey samples from ARGB pixels.
Bytes RgbaSamples(std::span<const Argb> pixels, unsigned channels);
// libpng's own decode of a whole file as 8-bit RGBA, returned as ARGB words.
std::vector<Argb> DecodePngArgb(std::span<const std::uint8_t> file, unsigned* width, unsigned* height);

// ---- JPEG through libjpeg's writer (components 1 or 3) and its decoder.
Bytes WriteJpeg(unsigned width, unsigned height, unsigned components, std::span<const std::uint8_t> samples,
                int quality = 90, bool progressive = false);
// Rewrites the size in the frame header (the first SOF0 or SOF2 marker).
void SetJpegSize(Bytes& jpeg, std::uint16_t width, std::uint16_t height);
// libjpeg's own decode into RGB; grey files are decoded as RGB too. ARGB with alpha 255.
std::vector<Argb> DecodeJpegArgb(std::span<const std::uint8_t> file, unsigned* width, unsigned* height);

}  // namespace texmo_test
