// The score server's protocol: the record line, its scrambled form with a check
// character, and the URL encoding that carries it. Client and server both use
// these, so the substitution table and the check rule exist only here.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fennicks::game {

// Between the record's fields: a control character no profile name holds.
inline constexpr char kScoreFieldSeparator = '\x1E';

// The substitution of each byte, indexed by its value as a signed byte + 128.
// An odd multiplier makes it a permutation, so the server can undo it.
inline constexpr std::array<std::uint8_t, 256> kScoreSubstitution = [] {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 167 + 91);
  return table;
}();

struct ScoreRecordFields {
  std::int32_t score = 0;
  std::string name;  // system code page
  std::uint32_t uid = 0;
};

// "<score><sep><name><sep><uid as 8 upper-case hex digits>".
std::string BuildScoreRecord(std::int32_t score, std::string_view name, std::uint32_t uid);
// The check character of already scrambled bytes.
std::uint8_t ScoreCheckCharacter(std::string_view scrambled);
// Each byte substituted, then the check character appended.
std::string ScrambleScoreRecord(std::string_view record);
// The fields back; nullopt when the check character is wrong or the fields malformed.
std::optional<ScoreRecordFields> UnscrambleScoreRecord(std::string_view data);

// Room for an encoded text and its terminator.
inline constexpr std::size_t kUrlEncodeCapacity = 4096;
// ASCII letters and digits as they are, every other byte as "%" and two
// upper-case hex digits. nullopt when the result would not fit kUrlEncodeCapacity.
std::optional<std::string> UrlEncode(std::string_view text);
// The reverse; nullopt on a "%" not followed by two hex digits.
std::optional<std::string> UrlDecode(std::string_view text);

}  // namespace fennicks::game
