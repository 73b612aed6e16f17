/*
 * Checks crt::FormatWide, a printf-like formatter for char16_t text, against literal results. The
 * first three tests go through Fmt, which formats into a fixed buffer and returns a string; the
 * last calls the formatter directly to choose the buffer's size.
 */
#include <gtest/gtest.h>

#include <string>

#include "crt/wide.h"

namespace {

template <class... Args>
std::u16string Fmt(const char16_t* format, const Args&... args) {
  char16_t buffer[256];
  std::size_t n = crt::FormatWide(buffer, format, args...);
  // The returned count leaves out the terminator.
  EXPECT_EQ(n, crt::WideLength(buffer));
  return std::u16string(buffer, n);
}

TEST(WideFormat, ConversionsAsTheGameUsesThem) {
  EXPECT_EQ(Fmt(u"%i:%02i:%02i", 100, 0, 5), u"100:00:05");
  EXPECT_EQ(Fmt(u"%i/%i", 3, 12), u"3/12");
  EXPECT_EQ(Fmt(u"%.2f", 2.345), u"2.35");  // 2.345 is stored just above
  EXPECT_EQ(Fmt(u"%5.1f|%-4d|%+d", 3.14159, 7, 5), u"  3.1|7   |+5");
  EXPECT_EQ(Fmt(u"%x %X %o %u", 255, 255, 8, -1), u"ff FF 10 4294967295");
  EXPECT_EQ(Fmt(u"100%%"), u"100%");
  EXPECT_EQ(Fmt(u"%c%c", u'\u0416', 'A'), u"\u0416A");
}

TEST(WideFormat, WideAndNarrowStrings) {
  // %s takes a wide string, %S a narrow one in the system code page.
  EXPECT_EQ(Fmt(u"[%s] [%S]", u"wide", "\xC0\xE1"), u"[wide] [\u0410\u0431]");
  EXPECT_EQ(Fmt(u"%s %s %s", u"Left", u"or", u"Right"), u"Left or Right");
  EXPECT_EQ(Fmt(u"%-6s|%3s|%.2s", u"ab", u"c", u"xyz"), u"ab    |  c|xy");
  EXPECT_EQ(Fmt(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
}

TEST(WideFormat, FormatsFromDataNeverReadMissingArguments) {
  // A localised text may ask for more, or other, values than were given.
  EXPECT_EQ(Fmt(u"Delete %s? %d %s", u"Ann"), u"Delete Ann? 0 ");
  // The x is not printed either: %n writes nothing and does not leave its argument for %s.
  EXPECT_EQ(Fmt(u"%n%s", u"x"), u"");
  EXPECT_EQ(Fmt(u"%d", u"text"), u"0");
  // A number given to %s prints like a null string, while a missing argument prints nothing.
  EXPECT_EQ(Fmt(u"%s", 12), u"(null)");
  EXPECT_EQ(Fmt(u"%d", 3.9), u"3");
  EXPECT_EQ(Fmt(u"%f", 2), u"2.000000");
  // An unknown conversion is copied as written; a lone % at the end is dropped.
  EXPECT_EQ(Fmt(u"%q%"), u"%q");
  EXPECT_EQ(Fmt(u"%99999999999d", 1).size(), 255u);  // cut to the buffer
}

TEST(WideFormat, OutputIsCutAndTerminated) {
  char16_t small[5];
  // Five units hold four characters and the terminator; the count is what was written, not the
  // full eight.
  EXPECT_EQ(crt::FormatWide(small, u"%s", u"abcdefgh"), 4u);
  EXPECT_EQ(std::u16string(small), u"abcd");
  EXPECT_EQ(crt::FormatWide(std::span<char16_t>(), u"%s", u"x"), 0u);
  char16_t one[1] = {u'z'};
  // The only unit goes to the terminator, replacing the z.
  EXPECT_EQ(crt::FormatWide(one, u"abc"), 0u);
  EXPECT_EQ(one[0], 0);
}

}  // namespace
