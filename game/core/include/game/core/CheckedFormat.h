// Localised texts used as formats come from data files: each directive must
// match the argument the game passes, or the text is not used as a format.
#pragma once
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <type_traits>

#include "crt/wide.h"

namespace fennicks::game {

// What a directive takes: an integer (%d %i %u %x %X %o %c %C), a float (%f %e
// %g %a and capitals), a wide string (%s), a narrow one in the system code page (%S).
enum class FormatArg { Int, Float, Wide, Narrow };

// True when the format's directives, in order, take exactly these arguments
// ("%%" takes none; "*" widths, "%n", "%p" and unknown directives never match).
bool FormatMatches(const char16_t* format, std::initializer_list<FormatArg> expected);

template <class T>
constexpr FormatArg FormatArgOf() {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_floating_point_v<U>) return FormatArg::Float;
  else if constexpr (std::is_integral_v<U>) return FormatArg::Int;
  else if constexpr (std::is_convertible_v<U, const char16_t*> || std::is_same_v<U, std::u16string>) return FormatArg::Wide;
  else return FormatArg::Narrow;
}

// Formats when the directives match the values' types; otherwise writes the
// format text as it is. Returns the characters written.
template <class... Args>
std::size_t FormatLocalised(std::span<char16_t> out, const char16_t* format, const Args&... values) {
  if (format != nullptr && FormatMatches(format, {FormatArgOf<Args>()...})) return crt::FormatWide(out, format, values...);
  return crt::FormatWide(out, u"%s", format != nullptr ? format : u"");
}

}  // namespace fennicks::game
