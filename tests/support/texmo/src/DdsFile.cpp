/*
 * Serialises DDS files field by field. The format helpers supply the pixel format, the short
 * WriteDds wraps it in a header, and the full WriteDds writes that header before the payload.
 */
#include "support/texmo/ImageFiles.h"

namespace texmo_test {

DdsPixelFormat DdsFourCCFormat(std::uint32_t fourCC) { return {32, 0x4, fourCC, 0, 0, 0, 0, 0}; }
DdsPixelFormat DdsArgb8888() { return {32, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}; }
DdsPixelFormat DdsXrgb8888() { return {32, 0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0}; }
DdsPixelFormat DdsRgb565() { return {32, 0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0}; }
DdsPixelFormat DdsPalette8() { return {32, 0x20, 0, 8, 0, 0, 0, 0}; }

// Fields go out as given and are not checked against the payload, so a test can write a header
// that contradicts its data.
Bytes WriteDds(const DdsHeader& h, std::span<const std::uint8_t> payload) {
  Bytes out;
  PutText(out, "DDS ");
  Put32(out, h.size);
  Put32(out, h.flags);
  Put32(out, h.height);
  Put32(out, h.width);
  Put32(out, h.pitch);
  Put32(out, h.depth);
  Put32(out, h.mipCount);
  // These 44 bytes bring the header to its 124 bytes, so the payload starts at offset 128 after
  // the magic.
  for (int i = 0; i < 11; ++i) Put32(out, 0);  // reserved
  const DdsPixelFormat& f = h.format;
  for (std::uint32_t v : {f.size, f.flags, f.fourCC, f.bits, f.rMask, f.gMask, f.bMask, f.aMask}) Put32(out, v);
  Put32(out, h.caps);
  Put32(out, h.caps2);
  Put32(out, 0);  // caps3
  Put32(out, 0);  // caps4
  Put32(out, 0);  // reserved
  PutBytes(out, payload);
  return out;
}

Bytes WriteDds(const DdsPixelFormat& format, std::uint32_t width, std::uint32_t height, std::uint32_t mipCount,
               std::span<const std::uint8_t> payload, std::uint32_t depth, std::uint32_t caps2) {
  // Flags, pitch and caps keep the DdsHeader defaults whatever mipCount is; a caller that needs
  // others fills a DdsHeader itself.
  DdsHeader h;
  h.width = width;
  h.height = height;
  h.mipCount = mipCount;
  h.depth = depth;
  h.caps2 = caps2;
  h.format = format;
  return WriteDds(h, payload);
}

Bytes Argb8888Level(std::span<const Argb> pixels) {
  Bytes out;
  // Little-endian order turns the word 0x11223344 into the bytes 44 33 22 11, which is blue,
  // green, red, alpha.
  for (Argb p : pixels) Put32(out, p);
  return out;
}

}  // namespace texmo_test
