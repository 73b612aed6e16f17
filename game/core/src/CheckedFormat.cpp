// Matching a localised format's directives against the values the game passes.
#include "game/core/CheckedFormat.h"

#include <string_view>

namespace fennicks::game {

namespace {

// The kind a conversion character takes; false for one the game never passes.
bool KindOf(char16_t conversion, FormatArg& kind) {
  switch (conversion) {
    case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': case u'c': case u'C':
      kind = FormatArg::Int;
      return true;
    case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': case u'a': case u'A':
      kind = FormatArg::Float;
      return true;
    case u's':
      kind = FormatArg::Wide;
      return true;
    case u'S':
      kind = FormatArg::Narrow;
      return true;
    default:
      return false;
  }
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

bool FormatMatches(const char16_t* format, std::initializer_list<FormatArg> expected) {
  if (format == nullptr) return false;
  const FormatArg* next = expected.begin();
  for (const char16_t* p = format; *p != u'\0'; ++p) {
    if (*p != u'%') continue;
    ++p;
    if (*p == u'%') continue;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') ++p;
    while (IsDigit(*p)) ++p;
    if (*p == u'.') {
      ++p;
      while (IsDigit(*p)) ++p;
    }
    // Size prefixes change what is read: only plain "l" and "h" (which the
    // formatter reads from the typed value anyway) are allowed.
    while (*p == u'l' || *p == u'h') ++p;
    FormatArg kind;
    if (!KindOf(*p, kind)) return false;  // also "*", "%n", "%p" and a trailing "%"
    if (next == expected.end() || *next != kind) return false;
    ++next;
  }
  return next == expected.end();
}

}  // namespace fennicks::game
