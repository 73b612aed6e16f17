// Narrow string helpers of the runtime library.
#pragma once
#include <cstddef>
#include <cstdint>

namespace crt {

// Case-insensitive comparison, folding ASCII letters only (the "C" locale);
// bytes compare as unsigned. Negative, 0 or positive.
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, std::size_t count);
// Writes `value` in `radix` (2 to 36) with lowercase digits; a minus sign only
// for negative values in radix 10, other radixes show the 32-bit pattern.
// `buffer` needs room for 33 characters and the terminator.
char* _itoa(int value, char* buffer, int radix);
// The same in wide characters.
char16_t* _itow(int value, char16_t* buffer, int radix);
// An unsigned 64-bit value; `buffer` needs room for 65 characters and the terminator.
char16_t* _ui64tow(std::uint64_t value, char16_t* buffer, int radix);

}  // namespace crt
