// KString: the engine's 8-bit copy-on-write string. One 32-bit word, the script
// address of the text, which a header (hash, capacity, length, count) precedes;
// being one word, a KString can sit in script memory as a string holder.
// Null is the empty string, and so is a text whose first byte is 0.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "crt/wide.h"
#include "kengine/core/ScriptAddress.h"

namespace KEngine {

class KString {
 public:
  struct Header {
    std::uint32_t hash;  // 0: not computed yet
    std::uint32_t capacity;
    std::uint32_t length;
    std::int32_t refCount;
  };
  static_assert(sizeof(Header) == 16);

  KString() = default;
  KString(const char* text);  // NOLINT: converts like the text it holds
  explicit KString(std::string_view text);
  KString(const KString& other) noexcept;
  KString(KString&& other) noexcept : text_(other.text_) { other.text_ = 0; }
  ~KString() { Release(); }

  KString& operator=(const KString& other) {
    Assign(other);
    return *this;
  }
  KString& operator=(KString&& other) noexcept;
  KString& operator=(const char* text) {
    AssignCStr(text);
    return *this;
  }

  void Assign(const KString& source);
  void AssignCStr(const char* text);
  void Reserve(std::uint32_t n);
  void Allocate(std::uint32_t capacity);
  void MakeWritable();
  void Resize(std::uint32_t n);
  void Append(const char* text);
  void Append(const KString& other);

  static int Compare(const KString& a, const KString& b);
  static bool Equals(const KString& a, const KString& b);
  static bool NotEquals(const KString& a, const KString& b) { return !Equals(a, b); }
  bool EqualsCString(const char* text) const;
  bool NotEqualCStr(const char* text) const { return !EqualsCString(text); }
  // Computes and caches the hash; 0 for an empty string.
  std::uint32_t Hash() const;
  // The hash of a text, as a string holding it would have.
  static std::uint32_t HashOf(std::string_view text);

  static KString Concat(const KString& a, const char* text);
  static KString ConcatCStr(const char* text, const KString& b);
  static KString Concat(const KString& a, const KString& b);

  // printf-style; text of any length is kept whole.
  KString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Wide formatting into a caller's buffer (Windows meaning of %s and %S); the
  // output is cut to the buffer and always terminated. Returns the characters written.
  template <class... Args>
  static std::size_t FormatWide(std::span<char16_t> buffer, const char16_t* format, const Args&... values) {
    return crt::FormatWide(buffer, format, values...);
  }

  static KString GetDirectory(const char* path);
  static KString GetFileExtension(const char* path);

  // Zero-terminated text; null for a null string.
  const char* Text() const noexcept { return static_cast<const char*>(ToHost(text_)); }
  // Zero-terminated text; "" for a null string.
  const char* c_str() const noexcept { return text_ ? Text() : ""; }
  // Writable text of a private block (call MakeWritable first when shared).
  char* Data() noexcept { return static_cast<char*>(ToHost(text_)); }
  std::string_view View() const noexcept { return text_ ? std::string_view(Text(), Length()) : std::string_view(); }
  std::uint32_t Length() const noexcept { return text_ ? HeaderOf()->length : 0; }
  std::uint32_t Capacity() const noexcept { return text_ ? HeaderOf()->capacity : 0; }
  std::int32_t RefCount() const noexcept { return text_ ? HeaderOf()->refCount : 0; }
  bool IsEmpty() const noexcept { return text_ == 0 || Text()[0] == 0; }
  bool IsNull() const noexcept { return text_ == 0; }
  // The script address of the text (0 for null); identifies the shared block.
  ScriptWord TextAddress() const noexcept { return text_; }

  friend bool operator==(const KString& a, const KString& b) { return Equals(a, b); }

 private:
  Header* HeaderOf() const noexcept { return reinterpret_cast<Header*>(static_cast<char*>(ToHost(text_)) - sizeof(Header)); }
  static ScriptWord NewBlock(std::uint32_t capacity);
  void Release() noexcept;

  ScriptWord text_ = 0;
};
static_assert(sizeof(KString) == 4, "a string holder is one script word");

}  // namespace KEngine
