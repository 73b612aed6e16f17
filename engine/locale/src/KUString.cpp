/*
 * Implements the wide string as a value type whose edits build a new text and then replace the old
 * one. Buffers come from Copy, which answers null for empty text and for a failed allocation
 * alike, and the length is then set from whether a buffer exists. Conversions to and from narrow
 * text go through the system code page.
 */
#include "kengine/locale/KUString.h"

#include <algorithm>
#include <new>
#include "crt/codepage.h"

namespace KEngine {

namespace {

// length + 1 units, terminated; null (and so an empty string) when the heap
// has nothing left.
std::unique_ptr<char16_t[]> Copy(std::u16string_view text) {
  if (text.empty()) return nullptr;
  std::unique_ptr<char16_t[]> p(new (std::nothrow) char16_t[text.size() + 1]);
  if (p) {
    std::copy(text.begin(), text.end(), p.get());
    p[text.size()] = 0;
  }
  return p;
}

}  // namespace

// The length reads data_, which works because data_ is declared first in the class and so is
// initialised first.
KUString::KUString(std::u16string_view text) : data_(Copy(text)), length_(data_ ? static_cast<std::uint32_t>(text.size()) : 0) {}

KUString::KUString(const char16_t* text) : KUString(text ? std::u16string_view(text) : std::u16string_view()) {}

KUString& KUString::operator=(const KUString& source) {
  if (this == &source || (data_ && data_.get() == source.data_.get())) return *this;
  // The copy is finished before the old buffer is freed. If the allocation fails, the old text is
  // lost too and the string ends up empty.
  data_ = Copy(source.View());
  length_ = data_ ? source.length_ : 0;
  return *this;
}

KUString KUString::Mid(const KUString& source, std::uint32_t start, std::uint32_t count) {
  if (source.IsEmpty() || count == 0 || start >= source.length_) return {};
  // The check above keeps start below the length, so the subtraction cannot wrap: with length 5,
  // start 3 and count 10, two units are taken.
  return KUString(source.View().substr(start, std::min(count, source.length_ - start)));
}

KUString KUString::Left(const KUString& source, std::uint32_t n) {
  return n >= source.length_ ? source : Mid(source, 0, n);
}

KUString KUString::Right(const KUString& source, std::uint32_t n) {
  return n >= source.length_ ? source : Mid(source, source.length_ - n, n);
}

void KUString::InsertChar(char16_t c, std::uint32_t position) {
  if (c == 0) return;
  position = std::min(position, length_);
  std::u16string text(View());
  text.insert(text.begin() + position, c);
  *this = KUString(std::u16string_view(text));
}

void KUString::Append(const KUString& other) {
  if (other.IsEmpty()) return;
  std::u16string text(View());
  // The text grows in a separate buffer, so appending a string to itself works.
  text += other.View();
  *this = KUString(std::u16string_view(text));
}

// The code page's conversions size their own output: no fixed scratch buffer
// that a long text could overrun.
KString KUString::ToNarrow(const KUString& text) {
  if (text.IsEmpty()) return {};
  return KString(std::string_view(crt::WideToCodePage(text.View())));
}

KUString KUString::FromNarrow(const KString& text) {
  if (text.IsEmpty()) return {};
  return KUString(std::u16string_view(crt::CodePageToWide(text.View())));
}

}  // namespace KEngine
