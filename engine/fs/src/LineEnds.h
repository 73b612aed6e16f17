#pragma once
#include <cstring>
#include <string>

namespace KEngine {

// Text as written to files: every LF becomes CR LF. length 0 means up to the terminator.
inline std::string ToCrLf(const char* text, std::int64_t length) {
  const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : std::strlen(text);
  std::string out;
  out.reserve(n + n / 16);
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == '\n') out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace KEngine
