#include "kengine/text/Tokenizer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kengine/core/Log.h"
#include "kengine/fs/File.h"

namespace KEngine {
namespace {

enum : std::uint8_t { kBlank = 1, kIdStart = 2, kIdChar = 4, kDigit = 8, kAlnum = 16 };

// Blank is every byte whose signed value is 32 or less, so 0x80..0xFF too.
// Zero is left out: it is the terminator after the text.
constexpr std::array<std::uint8_t, 256> kClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 1; c < 256; ++c) {
    if (static_cast<signed char>(c) <= 32) t[c] |= kBlank;
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if (letter || c == '_') t[c] |= kIdStart | kIdChar;
    if (digit) t[c] |= kIdChar | kDigit;
    if (letter || digit) t[c] |= kAlnum;
  }
  return t;
}();

inline std::uint8_t ClassOf(char c) { return kClass[static_cast<unsigned char>(c)]; }

int CountNewlines(const char* from, const char* to) {
  return static_cast<int>(std::count(from, to, '\n'));
}

// Where the comment starting at p ends (the byte after it), or null when it
// runs to the end of the text. p points at a '/' followed by '/' or '*'.
const char* CommentEnd(const char* p, const char* end) {
  if (p[1] == '/') {
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    return nl ? static_cast<const char*>(nl) : nullptr;
  }
  // The search starts at the opening slash, so "/*/" is a whole comment.
  for (const char* q = p + 1; q + 1 < end; ++q) {
    if (q[0] == '*' && q[1] == '/') return q + 2;
  }
  return nullptr;
}

// Blank runs hold few newlines: clearing bits beats a library popcount call
// on processors the build cannot assume to have the instruction.
inline int CountBits(unsigned m) {
  int n = 0;
  for (; m; m &= m - 1) ++n;
  return n;
}

// Passes the blanks from p, counting the newlines; stops at the terminator. The
// buffer holds kScanPadding bytes after the terminator for the wide loads.
inline const char* PassBlankRun(const char* p, int& lines) {
  if (!(ClassOf(*p) & kBlank)) return p;
#if defined(__SSE2__)
  // A byte is blank when, read as signed, it is 32 or less; zero ends the text.
  const __m128i limit = _mm_set1_epi8(32);
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  for (;;) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned stop =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi8(v, limit), _mm_cmpeq_epi8(v, zero))));
    const unsigned newlines = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, newline)));
    if (stop) {
      const unsigned k = static_cast<unsigned>(__builtin_ctz(stop));
      lines += CountBits(newlines & ((1u << k) - 1));
      return p + k;
    }
    lines += CountBits(newlines);
    p += 16;
  }
#else
  while (ClassOf(*p) & kBlank) lines += *p++ == '\n';
  return p;
#endif
}

}  // namespace

KTextReader::~KTextReader() = default;

void KTextReader::Unload() {
  buffer_.reset();
  text_ = end_ = cursor_ = nullptr;
  loaded_ = false;
  file_ = nullptr;
  start_ = 0;
  line_ = 1;
}

bool KTextReader::Load(KFile& file) {
  Unload();
  const std::int64_t start = file.Tell();
  const std::int64_t size = file.Size();
  const std::int64_t n = size > start && start >= 0 ? size - start : 0;
  // The zero after the text, then room for the 16-byte blank scans past it.
  buffer_.reset(new (std::nothrow) char[static_cast<std::size_t>(n) + 1 + kScanPadding]);
  if (!buffer_) {
    lastError = 2;
    return false;
  }
  std::int64_t got = 0;
  while (got < n) {
    const std::int64_t r = file.Read(buffer_.get() + got, n - got);
    if (r <= 0) break;
    got += r;
  }
  file.Seek(start);
  std::memset(buffer_.get() + got, 0, 1 + kScanPadding);
  text_ = cursor_ = buffer_.get();
  // A zero byte ends the text, as it would a C string.
  end_ = text_ + std::strlen(text_);
  file_ = &file;
  start_ = start;
  line_ = 1;
  loaded_ = true;
  lastError = 0;
  return true;
}

void KTextReader::SyncFile() {
  if (loaded_ && file_) file_->Seek(FilePosition());
}

bool KTextReader::SkipBlanks() {
  if (!loaded_) {
    lastError = 5;
    return false;
  }
  cursor_ = PassBlankRun(cursor_, line_);
  if (cursor_ == end_) {
    lastError = 5;
    return false;
  }
  lastError = 0;
  return true;
}

bool KTextReader::SkipBlanksAndComments() {
  if (!SkipBlanks()) return false;
  while (cursor_[0] == '/' && (cursor_[1] == '/' || cursor_[1] == '*')) {
    const char* after = CommentEnd(cursor_, end_);
    if (!after) {
      line_ += CountNewlines(cursor_, end_);
      cursor_ = end_;
      lastError = 5;
      return false;
    }
    line_ += CountNewlines(cursor_, after);
    cursor_ = after;
    if (!SkipBlanks()) return false;
  }
  lastError = 0;
  return true;
}

bool KTextReader::AtSeparator() const {
  return loaded_ && static_cast<signed char>(*cursor_) <= 32;
}

bool KTextReader::RestOfLineIsBlank() {
  if (!loaded_) return false;
  for (const char* p = cursor_; p != end_; ++p) {
    if (*p == '\n') return true;
    if (!(ClassOf(*p) & kBlank)) return false;
  }
  return false;
}

void KTextReader::PassBlanks() { cursor_ = PassBlankRun(cursor_, line_); }

bool KTextReader::AtEnd() {
  if (!loaded_) return true;
  PassBlanks();
  return cursor_ == end_;
}

KTokenizer::~KTokenizer() { lastError = 0; }

bool KTokenizer::AtSeparator() const {
  if (!loaded_) return false;
  const char c = *cursor_;
  return static_cast<signed char>(c) < 32 || (c == '/' && (cursor_[1] == '/' || cursor_[1] == '*'));
}

bool KTokenizer::AtEnd() {
  if (!loaded_) return true;
  // Blanks are passed for good; comments are only looked over.
  PassBlanks();
  const char* p = cursor_;
  for (;;) {
    while (ClassOf(*p) & kBlank) ++p;
    if (p == end_) return true;
    if (p[0] != '/' || (p[1] != '/' && p[1] != '*')) return false;
    p = CommentEnd(p, end_);
    if (!p) return true;  // an open comment runs to the end
  }
}

int KTokenizer::NextToken(KString& out) {
  std::string_view text;
  const int kind = NextToken(text);
  out = KString(text);
  return kind;
}

int KTokenizer::NextToken(std::string_view& out) {
  out = {};
  if (!loaded_) {
    lastError = 5;
    return TokenEnd;
  }
  // The usual case inline: blanks, then no comment.
  cursor_ = PassBlankRun(cursor_, line_);
  if (cursor_ == end_ || (cursor_[0] == '/' && (cursor_[1] == '/' || cursor_[1] == '*'))) {
    if (!SkipBlanksAndComments()) return TokenEnd;
  } else {
    lastError = 0;
  }
  const char* p = cursor_;
  const char c = *p;
  const std::uint8_t cls = ClassOf(c);
  if (c == '"') return ReadString(out);
  if (cls & kIdStart) {
    const char* q = p + 1;
    while (ClassOf(*q) & kIdChar) ++q;
    out = {p, static_cast<std::size_t>(q - p)};
    cursor_ = q;
    return TokenIdentifier;
  }
  if ((cls & kDigit) || (c == '.' && (ClassOf(p[1]) & kDigit))) {
    const char* q = p;
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) {
      q += 2;
      while (ClassOf(*q) & kAlnum) ++q;
    } else {
      while (ClassOf(*q) & kDigit) ++q;
      if (*q == '.') {
        ++q;
        while (ClassOf(*q) & kDigit) ++q;
      }
      if (*q == 'e' || *q == 'E') {
        ++q;
        if (*q == '-') ++q;
        while (ClassOf(*q) & kDigit) ++q;
      }
    }
    out = {p, static_cast<std::size_t>(q - p)};
    cursor_ = q;
    return TokenNumber;
  }
  std::size_t len = 1;
  const char n1 = p[1];
  switch (c) {
    case '>':
    case '<':
      if (n1 == c) len = p[2] == '=' ? 3 : 2;
      else if (n1 == '=') len = 2;
      break;
    case '.':
      if (n1 == '.') len = 2;
      break;
    case '=': case '!': case '*': case '/': case '%': case '+': case '-':
      if (n1 == '=') len = 2;
      break;
    default:
      break;
  }
  out = {p, len};
  cursor_ = p + len;
  return TokenOperator;
}

int KTokenizer::ReadString(std::string_view& out) {
  std::string_view first;
  int pieces = 0;
  bool ended = false;
  for (;;) {
    const char* s = cursor_ + 1;
    const void* close = std::memchr(s, '"', static_cast<std::size_t>(end_ - s));
    if (!close) {
      // An unterminated piece is lost; the pieces before it stay in out.
      line_ += CountNewlines(s, end_);
      cursor_ = end_;
      ended = true;
      break;
    }
    const char* e = static_cast<const char*>(close);
    line_ += CountNewlines(s, e);
    const std::string_view piece(s, static_cast<std::size_t>(e - s));
    if (pieces == 0) {
      first = piece;
    } else {
      if (pieces == 1) joined_.assign(first);
      joined_.append(piece);
    }
    ++pieces;
    cursor_ = e + 1;
    if (!SkipBlanksAndComments() || *cursor_ != '"') break;
  }
  out = pieces > 1 ? std::string_view(joined_) : first;
  return ended ? TokenEnd : TokenString;
}

}  // namespace KEngine
