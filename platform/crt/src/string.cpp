/*
 * Compares narrow strings without regard to ASCII case and writes integers as text in a chosen
 * radix. The comparisons share one loop, and the number functions share one digit writer for both
 * character widths, which differ only in how they prepare the sign and value.
 */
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
    // Both strings end here, so nothing past the terminators is read even when `count` is
    // SIZE_MAX.
    if (ca == 0) return 0;
  }
  return 0;
}

int _stricmp(const char* a, const char* b) { return _strnicmp(a, b, SIZE_MAX); }

namespace {

// The digits of `u` in `radix` after an optional minus sign, terminated.
template <class Char>
Char* WriteDigits(std::uint64_t u, bool negative, Char* buffer, int radix) {
  if (radix < 2 || radix > 36) {
    buffer[0] = 0;
    return buffer;
  }
  Char* p = buffer;
  // Digits come out lowest first and the sign last, so -42 is built as "24-" and then reversed.
  // Running the body once before the test makes 0 print as "0".
  do {
    const auto digit = static_cast<unsigned>(u % static_cast<unsigned>(radix));
    *p++ = static_cast<Char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    u /= static_cast<unsigned>(radix);
  } while (u != 0);
  if (negative) *p++ = '-';
  *p = 0;
  std::reverse(buffer, p);
  return buffer;
}

template <class Char>
Char* Int32Digits(int value, Char* buffer, int radix) {
  const bool negative = radix == 10 && value < 0;
  // Other radixes print the two's-complement pattern.
  const std::uint32_t u = negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  return WriteDigits(u, negative, buffer, radix);
}

}  // namespace

char* _itoa(int value, char* buffer, int radix) { return Int32Digits(value, buffer, radix); }

char16_t* _itow(int value, char16_t* buffer, int radix) { return Int32Digits(value, buffer, radix); }

char16_t* _ui64tow(std::uint64_t value, char16_t* buffer, int radix) {
  return WriteDigits(value, false, buffer, radix);
}

}  // namespace crt
