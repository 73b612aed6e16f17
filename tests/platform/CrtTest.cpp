/*
 * Checks the runtime helpers for random numbers, string comparison, number formatting and
 * windows-1251 text against values worked out by hand. The byte table has an outside judge in the
 * system's iconv. The text tests then build on that table: whole strings, host file names with
 * escapes for bytes the code page cannot hold, display text, and name comparison. Only the random
 * generator has state that these tests depend on, so it is seeded before each sequence.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <climits>
#include <string>

#include "crt/codepage.h"
#include "crt/rand.h"
#include "crt/string.h"

namespace {

TEST(CrtRand, FollowsThe15BitGenerator) {
  crt::srand(1);
  // x1 = 214013 + 2531011 = 2745024, 2745024 >> 16 = 41; then by hand likewise.
  EXPECT_EQ(crt::rand(), 41);
  // The state wraps at 32 bits to 3357800067. Shifted right by 16 that is 51235, and dropping the
  // top bit to leave 15 gives 18467.
  EXPECT_EQ(crt::rand(), 18467);
  EXPECT_EQ(crt::rand(), 6334);
  crt::srand(0);
  EXPECT_EQ(crt::rand(), 38);  // 2531011 >> 16
  for (int i = 0; i < 1000; ++i) {
    int r = crt::rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, crt::kRandMax);
  }
}

TEST(CrtString, StricmpFoldsAsciiOnly) {
  EXPECT_EQ(crt::_stricmp("Data\\Levels", "data\\LEVELS"), 0);
  EXPECT_LT(crt::_stricmp("abc", "ABD"), 0);
  EXPECT_GT(crt::_stricmp("abc", "AB"), 0);
  EXPECT_NE(crt::_stricmp("\xC0", "\xE0"), 0);  // Cyrillic is not folded
  // As a signed char 0xE0 would be -32 and sort before 'z'; unsigned it is 224, above 122.
  EXPECT_GT(crt::_stricmp("\xE0", "z"), 0);      // bytes compare unsigned
  // Only the first six characters count, so the differing ends are not reached.
  EXPECT_EQ(crt::_strnicmp("PREFIXed", "prefixES", 6), 0);
}

TEST(CrtString, Itoa) {
  // Only radix 10 writes a minus sign. Other radixes show the 32-bit pattern as unsigned, so -1 in
  // hex is eight f digits. INT_MIN is included because negating it overflows an int.
  const struct {
    int value, radix;
    const char* text;
  } cases[] = {{0, 10, "0"},          {-5, 10, "-5"},           {INT_MIN, 10, "-2147483648"},
               {-1, 16, "ffffffff"},  {255, 2, "11111111"},     {35, 36, "z"},
               {1234, 10, "1234"},    {-2, 8, "37777777776"}};
  for (auto c : cases) {
    // The longest result, 32 binary digits and a terminator, needs 33 characters.
    char buffer[40];
    EXPECT_STREQ(crt::_itoa(c.value, buffer, c.radix), c.text) << c.value << " radix " << c.radix;
    // The wide form writes the same characters.
    char16_t wide[40];
    const std::string narrow(c.text);
    EXPECT_EQ(std::u16string(crt::_itow(c.value, wide, c.radix)), std::u16string(narrow.begin(), narrow.end()))
        << c.value << " radix " << c.radix;
  }
}

TEST(CrtString, Ui64tow) {
  // Radix 1 cannot express a number and must give an empty string. 4294967296 is the first value
  // that needs more than 32 bits.
  const struct {
    std::uint64_t value;
    int radix;
    const char16_t* text;
  } cases[] = {{0, 10, u"0"},
               {18446744073709551615ull, 10, u"18446744073709551615"},
               {18446744073709551615ull, 16, u"ffffffffffffffff"},
               {4294967296ull, 10, u"4294967296"},
               {5, 2, u"101"},
               {7, 1, u""}};
  for (auto c : cases) {
    char16_t buffer[70];
    EXPECT_EQ(std::u16string(crt::_ui64tow(c.value, buffer, c.radix)), std::u16string(c.text)) << c.value;
  }
}

// glibc's own CP1251 converter is the oracle for the table.
TEST(CrtCodePage, MatchesTheSystemConverterBothWays) {
  // Naming the byte order keeps iconv from writing a byte order mark, so the first two output
  // bytes are the character.
  iconv_t cd = iconv_open("UTF-16LE", "CP1251");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 1; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[4] = {};
    char* ip = &in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 1, ol = sizeof out;
    // Puts the converter back in its initial state, so a failed byte cannot affect the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
      EXPECT_EQ(b, 0x98);  // the one unassigned byte
      EXPECT_EQ(crt::CodePageToWide(0x98), u'\u0098');
      continue;
    }
    char16_t expected = static_cast<char16_t>(out[0] | (out[1] << 8));
    EXPECT_EQ(crt::CodePageToWide(static_cast<unsigned char>(b)), expected) << std::hex << b;
    // The way back must give the same byte, so no two bytes may share a character.
    EXPECT_EQ(static_cast<unsigned char>(crt::WideToCodePage(expected)), b) << std::hex << b;
  }
  iconv_close(cd);
  // A character outside the code page becomes '?', which loses it; the host name functions below
  // use escapes for that reason.
  EXPECT_EQ(crt::WideToCodePage(u'\u4E2D'), '?');
}

TEST(CrtCodePage, CodePageTextInUtf8AndWide) {
  // The two last bytes are the letters U+0401 and U+0451, which lie outside the main run of
  // Cyrillic letters in the code page.
  const std::string cp = "Profile \xCF\xF0\xEE\xF4\xE8\xEB\xFC \xA8\xB8";
  const std::string utf8 = crt::CodePageToUtf8(cp);
  EXPECT_EQ(utf8, "Profile \xD0\x9F\xD1\x80\xD0\xBE\xD1\x84\xD0\xB8\xD0\xBB\xD1\x8C \xD0\x81\xD1\x91");
  EXPECT_EQ(crt::HostToCodePage(utf8), cp);
  EXPECT_EQ(crt::WideToCodePage(crt::CodePageToWide(cp)), cp);
}

// Expected forms by hand: code-page bytes for what windows-1251 holds, 0x98
// and the hex of each other host byte.
TEST(CrtCodePage, HostNamesEnterTheCodePageWithoutLoss) {
  const struct {
    const char* host;
    const char* codePage;
  } cases[] = {
      {"Alpha.xml", "Alpha.xml"},
      {"J\xC3\xB6rg", "J\x98" "c3\x98" "b6rg"},                                  // Jörg
      {"J\xC3\xBCrg", "J\x98" "c3\x98" "bcrg"},                                  // Jürg
      {"\xD0\x9F\xD1\x91\xD1\x82\xD1\x80", "\xCF\xB8\xF2\xF0"},                  // Пётр
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\x98" "e6\x98" "97\x98" "a5\x98" "e6\x98" "9c\x98" "ac"},  // 日本
      {"\xF0\x9F\x98\x80", "\x98" "f0\x98" "9f\x98" "98\x98" "80"},              // an emoji
      {"a\xFFz", "a\x98" "ffz"},                                                 // not UTF-8
      {"\xC0\xAF", "\x98" "c0\x98" "af"},                                        // overlong '/'
      {"a\\b", "a\x98" "5cb"},                                                   // no separator
      {"\xC2\x98", "\x98" "c2\x98" "98"},                                        // U+0098 itself
      {"why?", "why?"},
  };
  // Each name is checked both ways: the escaped form must lead back to the exact host bytes, or
  // the file could no longer be found.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(crt::HostToCodePage(c.host), c.codePage);
    EXPECT_EQ(crt::CodePageToHost(c.codePage), c.host);
  }
  // With '?' as the substitute both names would become the same text and two files would be
  // confused.
  EXPECT_NE(crt::HostToCodePage("\xE6\x97\xA5\xE6\x9C\xAC"), crt::HostToCodePage("\xE4\xB8\xAD\xE5\x9B\xBD"));  // 日本, 中国
}

TEST(CrtCodePage, TextForPeopleIsAlwaysUtf8) {
  const struct {
    const char* codePage;
    const char* utf8;
  } cases[] = {
      {"\xCF\xB8\xF2\xF0", "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80"},
      {"J\x98" "c3\x98" "b6rg", "J\xC3\xB6rg"},
      {"a\x98" "ffz", "a\xEF\xBF\xBDz"},   // a host byte that is no UTF-8 shows as U+FFFD
      {"\x98" "e6\x98" "97", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // a cut character likewise
      {"\x98", "\xC2\x98"},                // a lone 0x98 is U+0098
      {"\x98" "E6", "\xC2\x98" "E6"},      // upper-case hex starts no escape
  };
  // Escaped bytes are joined before decoding, so c3 and b6 give one letter, while each byte that
  // forms no valid UTF-8 gives its own U+FFFD.
  for (const auto& c : cases) EXPECT_EQ(crt::CodePageToUtf8(c.codePage), c.utf8) << c.codePage;
}

TEST(CrtCodePage, NamesCompareLettersWithoutCaseAndEscapesExactly) {
  // Letters after an escape still fold, but the hex digits do not: lower-case e6 is an escape and
  // upper-case E6 is plain text after a lone 0x98.
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"ALPHA.XML", "alpha.xml", true},
      {"\xCF\xB8\xF2\xF0", "\xEF\xA8\xD2\xD0", true},  // пЁТР
      {"J\x98" "c3\x98" "b6RG", "j\x98" "c3\x98" "b6rg", true},
      {"J\x98" "c3\x98" "b6rg", "J\x98" "c3\x98" "bcrg", false},
      {"\x98" "e6", "\x98" "E6", false},
      {"ab", "abc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(crt::SameNameIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(CrtCodePage, LowerCaseFoldsLatinAndCyrillic) {
  // The distance between the cases varies: 0xC0 to 0xE0 is 0x20, 0xA8 to 0xB8 is 0x10 and 0xB2 to
  // 0xB3 is 1, so one fixed offset would not do.
  const struct {
    unsigned char upper, lower;
  } pairs[] = {{'A', 'a'}, {'Z', 'z'}, {0xC0, 0xE0}, {0xDF, 0xFF}, {0xA8, 0xB8}, {0xB2, 0xB3}, {0x80, 0x90}};
  for (auto p : pairs) {
    EXPECT_EQ(crt::CodePageToLower(p.upper), p.lower) << int(p.upper);
    // Folding a letter that is already lower-case must leave it as it is.
    EXPECT_EQ(crt::CodePageToLower(p.lower), p.lower) << int(p.lower);
  }
  EXPECT_EQ(crt::CodePageToLower('1'), '1');
}

}  // namespace
