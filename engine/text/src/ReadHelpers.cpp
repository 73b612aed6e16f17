/*
 * Turns token text into plain numbers with no separate error result, and reads signed numbers from
 * a tokenizer and zero-terminated strings straight from a file.
 */
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>

#include "kengine/core/KString.h"
#include "kengine/fs/File.h"
#include "kengine/text/Tokenizer.h"

namespace KEngine {

std::int64_t TokenToInt64(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  std::int64_t value = 0;
  // Parsing stops at the first character that does not fit, so "12.5" gives 12 and "0x1F" gives 0.
  const auto r = std::from_chars(p, end, value);
  if (r.ec == std::errc::result_out_of_range) return std::numeric_limits<std::int64_t>::max();
  return r.ec == std::errc() ? value : 0;
}

float TokenToFloat(std::string_view text) {
  // Only decimal text: no "inf", "nan" or sign words.
  if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) return 0.0f;
  double value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond a double: a negative exponent underflows to 0, anything else is too large.
    const bool tiny = text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos;
    return tiny ? 0.0f : std::numeric_limits<float>::infinity();
  }
  if (r.ec != std::errc()) return 0.0f;
  // 1e39 fits a double but not a float, and the language leaves such a cast undefined.
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// The tokenizer gives a minus as a token of its own, so "- 5" reads as -5 too. On failure out
// keeps its value, but the tokens read stay consumed.
bool ReadSignedFloat(KTokenizer& tokenizer, float& out) {
  std::string_view token;
  int kind = tokenizer.NextToken(token);
  if (kind == TokenEnd) return false;
  float sign = 1.0f;
  if (kind == TokenOperator) {
    if (token != "-") return false;
    kind = tokenizer.NextToken(token);
    if (kind == TokenEnd) return false;
    sign = -1.0f;
  }
  if (kind != TokenNumber) return false;
  out = TokenToFloat(token) * sign;
  return true;
}

void ReadCString(KFile& file, KString& out) {
  char buffer[1024];
  int n = 0;
  // Reading one byte at a time leaves the file just past the zero, ready for whatever follows.
  while (n < 1023) {
    char c = 0;
    if (file.Read(&c, 1) != 1 || c == 0) break;
    buffer[n++] = c;
  }
  buffer[n] = 0;
  out.AssignCStr(n ? buffer : nullptr);
}

}  // namespace KEngine
