/*
 * Turns a score, player name and uid into one text record, scrambles it byte by byte and appends a
 * check byte; unscrambling verifies that byte before it restores and splits the record. The URL
 * pair is separate from this and percent-encodes arbitrary bytes. Bad input on the decoding side
 * yields nullopt, not a partial result.
 */
#include "game/scores/ScoreRecordCodec.h"

#include <charconv>
#include <cstdio>

namespace fennicks::game {
namespace {

// Going through signed char gives the same index whether plain char is signed or not: 'A' (65)
// gives 193, byte 0xFF (-1) gives 127.
std::size_t IndexOf(char c) { return static_cast<std::size_t>(static_cast<int>(static_cast<signed char>(c)) + 128); }

// Inverts the substitution at compile time. Decoding is exact only while the table holds each byte
// value once; a duplicate would overwrite an earlier entry.
constexpr std::array<std::uint8_t, 256> kReverse = [] {
  std::array<std::uint8_t, 256> reverse{};
  for (std::size_t i = 0; i < 256; ++i) reverse[kScoreSubstitution[i]] = static_cast<std::uint8_t>(i);
  return reverse;
}();

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Accepts only text consumed to its end, so "12x" fails, as does a value too large for T.
template <class T>
bool ParseAll(std::string_view text, T& value, int base) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::string BuildScoreRecord(std::int32_t score, std::string_view name, std::uint32_t uid) {
  // Eight zero-padded hex digits plus the terminator; 0xBEEF becomes "0000BEEF", the fixed width
  // the reader insists on.
  char uidText[9];
  std::snprintf(uidText, sizeof uidText, "%08X", static_cast<unsigned>(uid));
  std::string record = std::to_string(score);
  record += kScoreFieldSeparator;
  record += name;
  record += kScoreFieldSeparator;
  record += uidText;
  return record;
}

// Keeps the low 8 bits: a byte sum of 300 gives 2100 + 1 + 59 = 2160, stored as 112.
std::uint8_t ScoreCheckCharacter(std::string_view scrambled) {
  std::uint32_t sum = 0;
  for (char c : scrambled) sum += static_cast<unsigned char>(c);
  return static_cast<std::uint8_t>(sum * 7u + (sum >> 8) + 0x3Bu);
}

std::string ScrambleScoreRecord(std::string_view record) {
  std::string out;
  out.reserve(record.size() + 1);
  for (char c : record) out += static_cast<char>(kScoreSubstitution[IndexOf(c)]);
  // Computed over the scrambled bytes, so the reader can check before decoding.
  out += static_cast<char>(ScoreCheckCharacter(out));
  return out;
}

std::optional<ScoreRecordFields> UnscrambleScoreRecord(std::string_view data) {
  if (data.empty()) return std::nullopt;
  const std::string_view body = data.substr(0, data.size() - 1);
  if (static_cast<unsigned char>(data.back()) != ScoreCheckCharacter(body)) return std::nullopt;
  std::string record;
  record.reserve(body.size());
  // Index i stands for the signed byte i - 128, whose 8 bits are i + 128 mod 256.
  for (char c : body) record += static_cast<char>(kReverse[static_cast<unsigned char>(c)] + 128);
  // Splitting at the outermost separators lets the name contain separators itself; a single one
  // means a field is missing.
  const std::size_t first = record.find(kScoreFieldSeparator);
  const std::size_t last = record.rfind(kScoreFieldSeparator);
  if (first == std::string::npos || first == last) return std::nullopt;
  ScoreRecordFields fields;
  const std::string_view text = record;
  const std::string_view uid = text.substr(last + 1);
  if (!ParseAll(text.substr(0, first), fields.score, 10) || uid.size() != 8 || !ParseAll(uid, fields.uid, 16)) {
    return std::nullopt;
  }
  fields.name = record.substr(first + 1, last - first - 1);
  return fields;
}

std::optional<std::string> UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const std::size_t need = IsAsciiAlnum(byte) ? 1 : 3;
    // The output stays below the capacity, so the subtraction cannot wrap. With 3 places left, a
    // three-character escape is refused but a letter still fits.
    if (need >= kUrlEncodeCapacity - out.size()) return std::nullopt;  // keeps room for the terminator
    if (need == 1) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::optional<std::string> UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // An escape cut short, such as a final "%4", is rejected before its digits are read.
    if (text.size() - i < 3) return std::nullopt;
    const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    // The loop's own increment skips the third character of the escape.
    i += 2;
  }
  return out;
}

}  // namespace fennicks::game
