/*
 * Turns UTF-16 text into bytes, low byte first on any machine, with an optional FF FE mark in
 * front.
 */
#include "fixtures/app/LocalTextWriter.h"

namespace fixtures {

std::string LocalTextBytes(std::u16string_view text, bool withMark) {
  std::string bytes = withMark ? std::string("\xFF\xFE", 2) : std::string();
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

}  // namespace fixtures
