/*
 * Builds an uncompressed BMP in memory from its dimensions alone: the headers, then pixel rows
 * filled with one constant byte.
 */
#include "support/texmo/ImageFiles.h"

#include <cstdlib>

namespace texmo_test {

Bytes WriteBmp(std::int32_t width, std::int32_t height, unsigned bitCount, std::uint32_t fileSize) {
  // Rows are padded to a multiple of 4 bytes: width 3 at 24 bits takes 9 bytes, stored as 12.
  std::size_t rowBytes = (std::size_t(std::abs(width)) * bitCount / 8 + 3) & ~std::size_t(3);
  std::size_t pixelBytes = rowBytes * std::size_t(std::abs(height));
  std::uint32_t trueSize = std::uint32_t(54 + pixelBytes);
  Bytes out;
  PutText(out, "BM");
  Put32(out, fileSize ? fileSize : trueSize);
  Put32(out, 0);   // reserved
  Put32(out, 54);  // pixel offset
  Put32(out, 40);  // info header size
  Put32(out, std::uint32_t(width));
  // A negative height keeps its sign here, while the sizes above use its absolute value.
  Put32(out, std::uint32_t(height));
  Put16(out, 1);  // planes
  Put16(out, bitCount);
  Put32(out, 0);  // no compression
  Put32(out, std::uint32_t(pixelBytes));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  out.resize(out.size() + pixelBytes, 0x5A);
  return out;
}

}  // namespace texmo_test
