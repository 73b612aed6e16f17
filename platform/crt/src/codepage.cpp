/*
 * Converts text between windows-1251, UTF-16 and UTF-8, and carries host file names through the
 * code page without losing bytes. ASCII and the main Cyrillic range convert by arithmetic; a table
 * covers the bytes between them. HostToCodePage decodes UTF-8 and writes either one code page byte
 * or an escape per source byte, CodePageToHost undoes that, and CodePageToUtf8 cleans its result
 * for display. SameNameIgnoringCase reads the same escapes, so the writer and the readers must
 * agree on their form. No state is kept between calls.
 */
#include "crt/codepage.h"

#include <array>
#include <cstdint>

namespace crt {

namespace {

// windows-1251, bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order. The
// one unassigned byte, 0x98, maps to U+0098 as the platform's conversion does.
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Appends `c` in the shortest UTF-8 form, the only one DecodeUtf8 accepts. U+0416 takes two bytes:
// 0xC0 | 0x10 = 0xD0, then 0x80 | 0x16 = 0x96.
void PutUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

char16_t CodePageToWide(unsigned char c) {
  if (c < 0x80) return c;
  if (c >= 0xC0) return static_cast<char16_t>(0x0410 + (c - 0xC0));
  return kHigh[c - 0x80];
}

// Tries the arithmetic ranges first and searches the table last. A '?' result is ambiguous, so a
// caller that must not lose text has to check whether the input itself was '?'.
char WideToCodePage(char16_t c) {
  if (c < 0x80) return static_cast<char>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<char>(0xC0 + (c - 0x0410));
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

unsigned char CodePageToLower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // The 32 main capitals sit exactly 32 below their small letters, so 0xC0 becomes 0xE0. The
  // letters outside that block have no common distance and need the switch.
  if (c >= 0xC0 && c <= 0xDF) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x80: return 0x90;
    case 0x81: return 0x83;
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8D: return 0x9D;
    case 0x8E: return 0x9E;
    case 0x8F: return 0x9F;
    case 0xA1: return 0xA2;
    case 0xA3: return 0xBC;
    case 0xA5: return 0xB4;
    case 0xA8: return 0xB8;
    case 0xAA: return 0xBA;
    case 0xAF: return 0xBF;
    case 0xB2: return 0xB3;
    case 0xBD: return 0xBE;
    default: return c;
  }
}

std::u16string CodePageToWide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out += CodePageToWide(static_cast<unsigned char>(c));
  return out;
}

std::string WideToCodePage(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out += WideToCodePage(c);
  return out;
}

namespace {

// One UTF-8 character at the start of `text`: its code point and length, or
// length 0 when the bytes there are no valid, shortest-form sequence.
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 0;
};

// `text` must not be empty, since its first byte is read unchecked. The lead byte gives the length
// and the top bits, and each continuation byte adds six more: D0 90 gives (0x10 << 6) | 0x10 =
// U+0410.
Utf8Char DecodeUtf8(std::string_view text) {
  const auto b = static_cast<unsigned char>(text[0]);
  char32_t c = 0;
  std::size_t n = 0;
  if (b < 0x80) return {b, 1};
  if ((b & 0xE0) == 0xC0) c = b & 0x1F, n = 2;
  else if ((b & 0xF0) == 0xE0) c = b & 0x0F, n = 3;
  else if ((b & 0xF8) == 0xF0) c = b & 0x07, n = 4;
  if (n == 0 || n > text.size()) return {};
  for (std::size_t k = 1; k < n; ++k) {
    const auto cont = static_cast<unsigned char>(text[k]);
    if ((cont & 0xC0) != 0x80) return {};
    c = (c << 6) | (cont & 0x3F);
  }
  // The smallest code point that needs each length, indexed by n. C0 AF would decode to 0x2F,
  // below 0x80, and is refused as an overlong form; surrogates and values past U+10FFFF are
  // refused too.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
  return {c, n};
}

// Upper-case digits are refused because PutEscape writes lower case only; each byte thus has a
// single escaped spelling.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte an escape at the start of `text` stands for, or -1 when none starts there.
int EscapedByte(std::string_view text) {
  if (text.size() < 3 || static_cast<unsigned char>(text[0]) != kHostByteEscape) return -1;
  const int high = HexValue(text[1]), low = HexValue(text[2]);
  // With the digits "5c" this is 5 * 16 + 12 = 92, the backslash.
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

void PutEscape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += static_cast<char>(kHostByteEscape);
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

}  // namespace

std::string HostToCodePage(std::string_view host) {
  std::string out;
  out.reserve(host.size());
  for (std::size_t i = 0; i < host.size();) {
    const Utf8Char c = DecodeUtf8(host.substr(i));
    // The range check comes before the cast, which would otherwise cut U+10041 down to 'A'.
    const char narrow = c.length != 0 && c.code <= 0xFFFF ? WideToCodePage(static_cast<char16_t>(c.code)) : '?';
    // A '?' counts as a real character only if the name had one. U+0098 would come out as the
    // escape byte itself, so it is escaped to keep the inverse unambiguous.
    const bool kept = c.length != 0 && (narrow != '?' || c.code == '?') && c.code != '\\' &&
                      static_cast<unsigned char>(narrow) != kHostByteEscape;
    if (kept) {
      out += narrow;
      i += c.length;
      continue;
    }
    // Every byte of the character, or the one byte that starts no character.
    const std::size_t n = c.length != 0 ? c.length : 1;
    // A character the code page lacks gives three output bytes for each of its bytes, so U+00E9
    // (C3 A9) becomes two escapes. After an invalid byte, decoding resumes at the very next one.
    for (std::size_t k = 0; k < n; ++k) PutEscape(out, static_cast<unsigned char>(host[i + k]));
    i += n;
  }
  return out;
}

std::string CodePageToHost(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const int byte = EscapedByte(text.substr(i)); byte >= 0) {
      out += static_cast<char>(byte);
      i += 3;
    } else {
      PutUtf8(out, CodePageToWide(static_cast<unsigned char>(text[i])));
      ++i;
    }
  }
  return out;
}

std::string CodePageToUtf8(std::string_view text) {
  // All escapes are undone before any decoding, because the bytes of one character may be spread
  // over several escapes.
  const std::string host = CodePageToHost(text);
  std::string out;
  out.reserve(host.size());
  for (std::size_t i = 0; i < host.size();) {
    const Utf8Char c = DecodeUtf8(std::string_view(host).substr(i));
    if (c.length == 0) {
      PutUtf8(out, 0xFFFD);
      ++i;
    } else {
      out.append(host, i, c.length);
      i += c.length;
    }
  }
  return out;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const int x = EscapedByte(a.substr(i)), y = EscapedByte(b.substr(j));
    if (x >= 0 || y >= 0) {
      // An escape equals only the same escape, and one facing a plain byte is a mismatch because
      // the other side is -1. Both sides then skip three bytes together.
      if (x != y) return false;
      i += 3, j += 3;
      continue;
    }
    if (CodePageToLower(static_cast<unsigned char>(a[i])) != CodePageToLower(static_cast<unsigned char>(b[j]))) return false;
    ++i, ++j;
  }
  // Both names must be used up; a name that is merely a prefix of the other differs.
  return i == a.size() && j == b.size();
}

}  // namespace crt
