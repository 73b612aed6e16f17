// KUString: the wide string of every text the player reads, and the table of
// localised texts loaded from "Data\Locals\*.txt" and looked up by id.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include "kengine/core/KString.h"

namespace KEngine {

// UTF-16 code units, zero-terminated. An empty string owns no buffer; every
// non-empty one owns its own (copies allocate, nothing is shared). A failed
// allocation leaves the string empty.
class KUString {
 public:
  KUString() = default;
  KUString(const char16_t* text);  // NOLINT: converts like the text it holds
  explicit KUString(std::u16string_view text);
  KUString(const KUString& other) : KUString(other.View()) {}
  KUString(KUString&& other) noexcept = default;
  KUString& operator=(const KUString& source);
  KUString& operator=(KUString&& source) noexcept = default;
  ~KUString() = default;

  // Never null: an empty string gives a static empty text.
  const char16_t* c_str() const noexcept { return data_ ? data_.get() : u""; }
  std::uint32_t Length() const noexcept { return length_; }
  bool IsEmpty() const noexcept { return length_ == 0; }
  std::u16string_view View() const noexcept { return {c_str(), length_}; }

  static KUString Mid(const KUString& source, std::uint32_t start, std::uint32_t count);
  static KUString Left(const KUString& source, std::uint32_t n);
  static KUString Right(const KUString& source, std::uint32_t n);
  // A zero character does nothing; the position is cut to the length.
  void InsertChar(char16_t c, std::uint32_t position);
  void Append(const KUString& other);

  // Through the system code page.
  static KString ToNarrow(const KUString& text);
  static KUString FromNarrow(const KString& text);

  // Both empty, or equal unit by unit.
  friend bool operator==(const KUString& a, const KUString& b) noexcept { return a.View() == b.View(); }

  // The localisation table. InitManager loads every localisation file (always
  // true); the references the lookups return stay valid until ReleaseManager.
  static bool InitManager();
  static bool ReleaseManager();
  // The text of the first entry with that id; an empty or unknown id is logged
  // and gives an empty string.
  static const KUString& GetLocal(const KString& id);
  // As GetLocal, but an unknown id is normal: no log line.
  static const KUString& FindLocal(const KString& id);

 private:
  std::unique_ptr<char16_t[]> data_;
  std::uint32_t length_ = 0;
};

// The parts of loading, for tests and tools: parses one file's text after the
// byte-order mark and appends its entries to the table.
void ParseLocalText(std::u16string_view text);

}  // namespace KEngine
