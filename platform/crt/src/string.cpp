#include "crt/string.h"

#include <algorithm>
#include <cstdint>

namespace crt {

namespace {
int FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
}  // namespace

int _strnicmp(const char* a, const char* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    int ca = FoldAscii(static_cast<unsigned char>(a[i]));
    int cb = FoldAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
  return 0;
}

int _stricmp(const char* a, const char* b) { return _strnicmp(a, b, SIZE_MAX); }

char* _itoa(int value, char* buffer, int radix) {
  if (radix < 2 || radix > 36) {
    buffer[0] = 0;
    return buffer;
  }
  bool negative = radix == 10 && value < 0;
  // Other radixes print the two's-complement pattern.
  std::uint32_t u = negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char* p = buffer;
  do {
    std::uint32_t digit = u % static_cast<std::uint32_t>(radix);
    *p++ = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    u /= static_cast<std::uint32_t>(radix);
  } while (u != 0);
  if (negative) *p++ = '-';
  *p = 0;
  std::reverse(buffer, p);
  return buffer;
}

}  // namespace crt
