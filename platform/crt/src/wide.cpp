// The wide formatter. Each conversion is rendered by the narrow snprintf with a
// rebuilt spec and the value in its C type, then widened; strings are copied.
#include "crt/wide.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "crt/codepage.h"

namespace crt {

// Counts 16-bit units, so a surrogate pair counts as two. Null has length 0.
std::size_t WideLength(const char16_t* text) {
  std::size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

std::int64_t WideArg::AsInt() const {
  switch (kind_) {
    case Kind::Int: return i_;
    case Kind::Float:
      // Written as a negated comparison so that NaN also gives 0. The bound lies just under 2^63,
      // past which the cast would be undefined.
      if (!(std::fabs(d_) < 9.2e18)) return 0;
      return static_cast<std::int64_t>(d_);
    default: return 0;
  }
}

double WideArg::AsFloat() const {
  switch (kind_) {
    case Kind::Float: return d_;
    case Kind::Int: return static_cast<double>(i_);
    default: return 0.0;
  }
}

namespace {

class Sink {
 public:
  explicit Sink(std::span<char16_t> out) : out_(out) {}
  void Put(char16_t c) {
    // The last place is kept for the terminator, so Finish has room for it in any non-empty span.
    // Characters past the end are dropped and not counted.
    if (out_.size() > 0 && n_ < out_.size() - 1) out_[n_++] = c;
  }
  std::size_t Finish() {
    if (!out_.empty()) out_[n_] = 0;
    return n_;
  }

 private:
  std::span<char16_t> out_;
  std::size_t n_ = 0;
};

// One parsed conversion. A width or precision of -1 means it was not given, which differs from an
// explicit 0.
struct Spec {
  std::string flags;
  int width = -1;
  int precision = -1;
  int lengthBits = 32;  // h: 16, l: 32, ll/I64: 64
};

// Text longer than the width is printed whole; only a precision shortens it, and PutString applies
// that beforehand.
void PutPadded(Sink& sink, const Spec& spec, std::u16string_view text) {
  std::size_t pad = spec.width > 0 && static_cast<std::size_t>(spec.width) > text.size()
                        ? static_cast<std::size_t>(spec.width) - text.size()
                        : 0;
  bool left = spec.flags.find('-') != std::string::npos;
  if (!left)
    for (std::size_t i = 0; i < pad; ++i) sink.Put(u' ');
  for (char16_t c : text) sink.Put(c);
  if (left)
    for (std::size_t i = 0; i < pad; ++i) sink.Put(u' ');
}

// Narrows the value to the length the format asked for, then hands it to snprintf as a 64-bit
// type, so the rebuilt spec matches its C argument whatever type the caller passed.
void PutNumber(Sink& sink, const Spec& spec, char conversion, const WideArg& arg) {
  std::string fmt = "%";
  fmt += spec.flags;
  if (spec.width >= 0) fmt += std::to_string(spec.width);
  if (spec.precision >= 0) {
    fmt += '.';
    fmt += std::to_string(spec.precision);
  }
  char buffer[512];
  int n = 0;
  switch (conversion) {
    case 'd':
    case 'i': {
      std::int64_t v = arg.AsInt();
      // The cast keeps the low bits and their sign: %hd with 70000 prints 4464.
      if (spec.lengthBits == 16) v = static_cast<std::int16_t>(v);
      else if (spec.lengthBits == 32) v = static_cast<std::int32_t>(v);
      fmt += "lld";
      n = std::snprintf(buffer, sizeof buffer, fmt.c_str(), static_cast<long long>(v));
      break;
    }
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
      auto v = static_cast<std::uint64_t>(arg.AsInt());
      // Cutting to the asked size keeps sign extension out of the output: %x with -1 prints
      // ffffffff, while %I64x prints sixteen f's.
      if (spec.lengthBits == 16) v = static_cast<std::uint16_t>(v);
      else if (spec.lengthBits == 32) v = static_cast<std::uint32_t>(v);
      fmt += "ll";
      fmt += conversion;
      n = std::snprintf(buffer, sizeof buffer, fmt.c_str(), static_cast<unsigned long long>(v));
      break;
    }
    default:  // e E f F g G a A
      fmt += conversion;
      n = std::snprintf(buffer, sizeof buffer, fmt.c_str(), arg.AsFloat());
      break;
  }
  if (n < 0) return;
  // A huge width or precision is cut at the buffer; the output is cut anyway.
  auto len = std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1);
  for (std::size_t i = 0; i < len; ++i) sink.Put(static_cast<unsigned char>(buffer[i]));
}

void PutString(Sink& sink, const Spec& spec, const WideArg& arg) {
  std::u16string text;
  if (const char16_t* w = arg.AsWide()) {
    // The whole string is measured before any precision applies, so even a %.3s argument must be
    // terminated.
    text.assign(w, WideLength(w));
  } else if (const char* n = arg.AsNarrow()) {
    text = CodePageToWide(n);
  } else if (arg.kind() == WideArg::Kind::None) {
    text.clear();
  } else {
    // Reached by a null string pointer and by a number given to %s. A missing argument prints as
    // empty instead.
    text = u"(null)";
  }
  // The cut comes before the padding: %5.2s with "abc" gives three spaces and "ab".
  if (spec.precision >= 0 && static_cast<std::size_t>(spec.precision) < text.size()) text.resize(static_cast<std::size_t>(spec.precision));
  PutPadded(sink, spec, text);
}

// Clamping at each digit keeps a long run from overflowing. With no digits the result is 0, so
// "%.f" means precision 0.
int ReadNumber(const char16_t*& p) {
  long long v = 0;
  while (*p >= u'0' && *p <= u'9') {
    v = std::min<long long>(v * 10 + (*p - u'0'), 100000);
    ++p;
  }
  return static_cast<int>(v);
}

}  // namespace

// Walks the format once. Each conversion takes its arguments in order: a starred width, a starred
// precision, then the value.
std::size_t FormatWideArgs(std::span<char16_t> out, const char16_t* format, std::span<const WideArg> args) {
  Sink sink(out);
  if (format == nullptr) return sink.Finish();
  std::size_t next = 0;
  auto take = [&]() -> const WideArg& {
    static const WideArg none{};
    // Past the end this yields an empty argument without advancing, so surplus conversions print 0
    // or nothing.
    return next < args.size() ? args[next++] : none;
  };
  for (const char16_t* p = format; *p;) {
    if (*p != u'%') {
      sink.Put(*p++);
      continue;
    }
    ++p;
    if (*p == u'%') {
      sink.Put(*p++);
      continue;
    }
    Spec spec;
    while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') spec.flags += static_cast<char>(*p++);
    if (*p == u'*') {
      ++p;
      auto w = take().AsInt();
      // As in C, a negative starred width means left alignment: -8 acts as the '-' flag with width
      // 8.
      if (w < 0) spec.flags += '-';
      spec.width = static_cast<int>(std::min<std::int64_t>(w < 0 ? -w : w, 100000));
    } else {
      // A leading 0 has already been taken as a flag, so a width starts at 1 to 9.
      if (*p >= u'1' && *p <= u'9') spec.width = ReadNumber(p);
    }
    if (*p == u'.') {
      ++p;
      if (*p == u'*') {
        ++p;
        auto v = take().AsInt();
        // A negative starred precision counts as none given.
        spec.precision = v < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(v, 100000));
      } else {
        spec.precision = ReadNumber(p);
      }
    }
    if (*p == u'h') {
      spec.lengthBits = 16, ++p;
    } else if (*p == u'l') {
      // A single l leaves 32 bits, since long is 32 bits wide on Windows.
      ++p;
      if (*p == u'l') spec.lengthBits = 64, ++p;
    } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
      spec.lengthBits = 64, p += 3;
    } else if (*p == u'w') {
      ++p;
    }
    char16_t conversion = *p;
    // A format that ends inside a conversion prints nothing for it.
    if (conversion == 0) break;
    ++p;
    switch (conversion) {
      case u'd': case u'i': case u'u': case u'x': case u'X': case u'o':
      case u'e': case u'E': case u'f': case u'F': case u'g': case u'G': case u'a': case u'A':
        PutNumber(sink, spec, static_cast<char>(conversion), take());
        break;
      case u's':
      case u'S':
        PutString(sink, spec, take());
        break;
      case u'c':
      case u'C': {
        const WideArg& arg = take();
        // A char argument is a code page byte even under %c. The cast to unsigned char undoes its
        // sign extension, so 0xC0 becomes U+0410 and not U+FFC0.
        char16_t c = conversion == u'C' || arg.bits() == 8
                         ? CodePageToWide(static_cast<unsigned char>(arg.AsInt()))
                         : static_cast<char16_t>(arg.AsInt());
        PutPadded(sink, spec, std::u16string_view(&c, 1));
        break;
      }
      case u'n':
        take();  // never written through: formats can come from data files
        break;
      default:
        // An unknown conversion is printed as it stands.
        sink.Put(u'%');
        sink.Put(conversion);
        break;
    }
  }
  return sink.Finish();
}

}  // namespace crt
