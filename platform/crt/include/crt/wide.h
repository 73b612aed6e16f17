// Wide text as the platform has it: 16-bit characters (char16_t), and a wide
// formatter with the platform's meaning of %s (a wide string) and %S (a narrow
// one, in the system code page). Arguments are typed, so a format that asks for
// more or other values than were given (localised texts serve as formats)
// prints zeros and empty strings instead of reading past the arguments; %n is
// not supported.
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace crt {

std::size_t WideLength(const char16_t* text);

class WideArg {
 public:
  enum class Kind { None, Int, Float, Wide, Narrow };

  WideArg() = default;
  template <std::integral T>
  WideArg(T v) : kind_(Kind::Int), bits_(sizeof(T) * 8), i_(static_cast<std::int64_t>(v)) {}  // NOLINT
  WideArg(double v) : kind_(Kind::Float), d_(v) {}  // NOLINT
  WideArg(float v) : kind_(Kind::Float), d_(v) {}   // NOLINT
  WideArg(const char16_t* v) : kind_(Kind::Wide), w_(v) {}  // NOLINT
  WideArg(char16_t* v) : kind_(Kind::Wide), w_(v) {}  // NOLINT
  WideArg(const std::u16string& v) : kind_(Kind::Wide), w_(v.c_str()) {}  // NOLINT
  WideArg(const char* v) : kind_(Kind::Narrow), n_(v) {}  // NOLINT
  WideArg(char* v) : kind_(Kind::Narrow), n_(v) {}  // NOLINT
  WideArg(const std::string& v) : kind_(Kind::Narrow), n_(v.c_str()) {}  // NOLINT

  Kind kind() const { return kind_; }
  int bits() const { return bits_; }
  std::int64_t AsInt() const;
  double AsFloat() const;
  const char16_t* AsWide() const { return kind_ == Kind::Wide ? w_ : nullptr; }
  const char* AsNarrow() const { return kind_ == Kind::Narrow ? n_ : nullptr; }

 private:
  Kind kind_ = Kind::None;
  int bits_ = 32;
  union {
    std::int64_t i_ = 0;
    double d_;
    const char16_t* w_;
    const char* n_;
  };
};

// Formats into `out`, cut to its size and always terminated (when it has room
// for the terminator). Returns the number of characters written.
std::size_t FormatWideArgs(std::span<char16_t> out, const char16_t* format, std::span<const WideArg> args);

template <class... Args>
std::size_t FormatWide(std::span<char16_t> out, const char16_t* format, const Args&... values) {
  const WideArg args[] = {WideArg(values)..., WideArg()};
  return FormatWideArgs(out, format, std::span<const WideArg>(args, sizeof...(Args)));
}

}  // namespace crt
