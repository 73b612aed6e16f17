/*
 * Appends little-endian numbers, raw bytes and text to a growing byte vector, the base of the file
 * writers, and computes a repeatable test picture.
 */
#include "support/texmo/ImageFiles.h"

namespace texmo_test {

void Put8(Bytes& out, unsigned v) { out.push_back(std::uint8_t(v)); }
void Put16(Bytes& out, unsigned v) {
  // The cast in Put8 keeps only the low 8 bits, so 0x1234 goes out as 34 12.
  Put8(out, v);
  Put8(out, v >> 8);
}
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutBytes(Bytes& out, std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
void PutText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

std::vector<Argb> Gradient(unsigned width, unsigned height, bool withAlpha) {
  std::vector<Argb> pixels(std::size_t(width) * height);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x) {
      // Alpha may pass 255; MakeArgb masks it, so x 7, y 0 gives 262 and is stored as 6.
      unsigned a = withAlpha ? (x * 37 + y * 11 + 3) : 255;
      // Red runs from 0 to 255 across a row; a width of 1 divides by 1 instead of 0.
      pixels[std::size_t(y) * width + x] = MakeArgb(a, x * 255 / (width > 1 ? width - 1 : 1),
                                                    y * 255 / (height > 1 ? height - 1 : 1), (x + y) * 29 + 7);
    }
  return pixels;
}

}  // namespace texmo_test
