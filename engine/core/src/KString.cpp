/*
 * Implements strings that share reference-counted blocks in the script arena and copy on write.
 * The string holds the script address of its text, with the header directly in front, so script
 * code and natives use the same word. Copies only raise the count; Reserve, Resize and
 * MakeWritable move to a new block when the count is above one, so other holders keep their text.
 * Empty has two forms, a null word or a block of length zero, and both must be handled. Changing
 * text must also clear the cached hash.
 */
#include "kengine/core/KString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "kengine/core/ScriptArena.h"

namespace KEngine {

namespace {

std::uint32_t CheckedLength(std::size_t n) {
  // Leaves room for header and terminator, so the whole block size still fits in 32 bits.
  if (n > UINT32_MAX - sizeof(KString::Header) - 1) throw std::bad_alloc();
  return static_cast<std::uint32_t>(n);
}

}  // namespace

// Returns the address of the text, not of the block, with one reference already counted for the
// caller. Capacity excludes the terminator: 5 characters take the header plus 6 bytes.
ScriptWord KString::NewBlock(std::uint32_t capacity) {
  if (capacity > UINT32_MAX - sizeof(Header) - 1) throw std::bad_alloc();
  void* block = ScriptArena::Allocate(sizeof(Header) + std::size_t{capacity} + 1);
  // Strings cannot report failure; running out of script memory is exceptional.
  if (block == nullptr) throw std::bad_alloc();
  auto* header = static_cast<Header*>(block);
  *header = Header{0, capacity, 0, 1};
  char* text = reinterpret_cast<char*>(header + 1);
  text[0] = 0;
  return ToScript(text);
}

void KString::Release() noexcept {
  if (text_ == 0) return;
  Header* header = HeaderOf();
  // The arena knows the block by its header address; passing the text address would abort as a
  // pointer inside a block.
  if (--header->refCount <= 0) ScriptArena::Release(header);
  text_ = 0;
}

KString::KString(const char* text) : KString(std::string_view(text ? text : "")) {}

KString::KString(std::string_view text) {
  // Empty input allocates nothing and leaves the null form.
  if (text.empty()) return;
  std::uint32_t n = CheckedLength(text.size());
  text_ = NewBlock(n);
  std::memcpy(Data(), text.data(), n);
  Data()[n] = 0;
  HeaderOf()->length = n;
}

KString::KString(const KString& other) noexcept : text_(other.text_) {
  if (text_) ++HeaderOf()->refCount;
}

KString& KString::operator=(KString&& other) noexcept {
  if (this != &other) {
    Release();
    text_ = other.text_;
    other.text_ = 0;
  }
  return *this;
}

void KString::Assign(const KString& source) {
  if (text_ == source.text_) return;
  if (source.text_ != 0) {
    ++source.HeaderOf()->refCount;
    Release();
    text_ = source.text_;
    return;
  }
  // A null source empties the string: a sole owner keeps its block for reuse, while a shared block
  // is let go untouched for its other holders.
  if (text_ == 0) return;
  Header* header = HeaderOf();
  if (header->refCount <= 1) {
    Data()[0] = 0;
    header->length = 0;
    header->hash = 0;
  } else {
    Release();
  }
}

void KString::AssignCStr(const char* text) {
  if (text == nullptr || text[0] == 0) {
    Assign(KString());
    return;
  }
  std::uint32_t n = CheckedLength(std::strlen(text));
  // The text may lie in our own block, which Reserve can free: copy it first.
  if (text_ != 0 && text >= Text() && text <= Text() + Capacity()) {
    KString copy(text);
    *this = std::move(copy);
    return;
  }
  Reserve(n);
  std::memcpy(Data(), text, std::size_t{n} + 1);
  HeaderOf()->length = n;
}

// Prepares a block for overwriting, without keeping the text when it has to move. The new block is
// made before the old one is released, so a failed allocation leaves the string as it was.
void KString::Reserve(std::uint32_t n) {
  if (text_ != 0 && HeaderOf()->capacity >= n && HeaderOf()->refCount <= 1) {
    HeaderOf()->hash = 0;
    return;
  }
  ScriptWord fresh = NewBlock(n);
  Release();
  text_ = fresh;
}

void KString::Allocate(std::uint32_t capacity) {
  Release();
  if (capacity != 0) text_ = NewBlock(capacity);
}

void KString::MakeWritable() {
  if (text_ == 0) return;
  Header* header = HeaderOf();
  if (header->refCount <= 1) {
    header->hash = 0;
    return;
  }
  // The copy gets exactly the current length as capacity, so spare room is not carried over.
  ScriptWord fresh = NewBlock(header->length);
  std::memcpy(ToHost(fresh), Text(), std::size_t{header->length} + 1);
  reinterpret_cast<Header*>(static_cast<char*>(ToHost(fresh)) - sizeof(Header))->length = header->length;
  Release();
  text_ = fresh;
}

// Changes the length and keeps the text that fits. A null string stays null, which is why both
// Append overloads deal with that case before calling it.
void KString::Resize(std::uint32_t n) {
  if (text_ == 0) return;
  Header* header = HeaderOf();
  // Read before Release, which may free the block the header lies in.
  const std::uint32_t old = header->length;
  if (header->capacity < n || header->refCount > 1) {
    ScriptWord fresh = NewBlock(n);
    // A shorter size takes only what fits.
    std::memcpy(ToHost(fresh), Text(), old < n ? old : n);
    Release();
    text_ = fresh;
    header = HeaderOf();
  }
  // Growth is filled by the caller; until then it holds zeros, not stale memory.
  if (n > old) std::memset(Data() + old, 0, n - old);
  header->hash = 0;
  Data()[n] = 0;
  header->length = n;
}

void KString::Append(const char* text) {
  if (text == nullptr || text[0] == 0) return;
  if (text_ == 0) {
    *this = KString(text);
    return;
  }
  std::size_t n = std::strlen(text);
  std::uint32_t old = Length();
  std::uint32_t total = CheckedLength(std::size_t{old} + n);
  // Appending a piece of ourselves: keep the source alive across Resize.
  KString keep;
  if (text >= Text() && text <= Text() + Capacity()) keep = *this;
  Resize(total);
  std::memmove(Data() + old, text, n);
  Data()[total] = 0;
}

void KString::Append(const KString& other) {
  if (other.IsEmpty()) return;
  if (text_ == 0) {
    Assign(other);
    return;
  }
  KString source = other;  // survives our Resize even when it is our own block
  std::uint32_t old = Length();
  std::uint32_t n = source.Length();
  std::uint32_t total = CheckedLength(std::size_t{old} + n);
  // If the other string is this one, the extra reference held by source makes the block shared, so
  // Resize moves to a new block and source still sees the old text.
  Resize(total);
  std::memcpy(Data() + old, source.Text(), n);
  Data()[total] = 0;
}

int KString::Compare(const KString& a, const KString& b) {
  if (a.text_ == b.text_) return 0;
  if (a.IsEmpty()) return b.IsEmpty() ? 0 : -1;
  if (b.IsEmpty()) return 1;
  int r = std::strcmp(a.Text(), b.Text());  // strcmp compares bytes as unsigned
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::uint32_t KString::HashOf(std::string_view text) {
  std::uint32_t h = 0;
  std::size_t words = text.size() / 4;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < words; ++i, p += 4) {
    std::uint32_t word = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
    h = h * 65 + word;
  }
  // The last one to three bytes are mixed in singly and sign-extended: "ab" gives 97 * 65 + 98 =
  // 6403, while a byte of 0xFF subtracts one.
  for (std::size_t i = words * 4; i < text.size(); ++i, ++p)
    h = h * 65 + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*p)));
  return h;
}

std::uint32_t KString::Hash() const {
  if (IsEmpty()) return 0;
  Header* header = HeaderOf();
  // Zero marks a hash not yet computed, so text that really hashes to zero is hashed again on each
  // call. The result sits in the shared header and serves every holder of the block.
  if (header->hash == 0) header->hash = HashOf(View());
  return header->hash;
}

bool KString::Equals(const KString& a, const KString& b) {
  if (a.Hash() != b.Hash()) return false;
  // Different texts can share a hash, so a match still needs the comparison.
  return Compare(a, b) == 0;
}

bool KString::EqualsCString(const char* text) const {
  bool otherEmpty = text == nullptr || text[0] == 0;
  if (IsEmpty() || otherEmpty) return IsEmpty() && otherEmpty;
  return std::strcmp(Text(), text) == 0;
}

KString KString::Concat(const KString& a, const char* text) {
  if (text == nullptr || text[0] == 0) return a;
  if (a.IsEmpty()) return KString(text);
  KString r = a;
  r.Append(text);
  return r;
}

KString KString::ConcatCStr(const char* text, const KString& b) {
  if (text == nullptr || text[0] == 0) return b;
  if (b.IsEmpty()) return KString(text);
  KString r(text);
  r.Append(b);
  return r;
}

KString KString::Concat(const KString& a, const KString& b) {
  if (b.IsEmpty()) return a;
  if (a.IsEmpty()) return b;
  // Shares the block of the first string at first; Append then finds the count above one and
  // copies, leaving the argument unchanged.
  KString r = a;
  r.Append(b);
  return r;
}

KString& KString::Format(const char* format, ...) {
  char local[4096];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first pass uses up its argument list, so a possible second pass needs its own copy.
  va_copy(again, args);
  int n = std::vsnprintf(local, sizeof local, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    AssignCStr(nullptr);
    return *this;
  }
  // The count excludes the terminator: 4095 characters still fit the buffer, 4096 do not.
  // Assigning only after formatting lets arguments point into this string's own text.
  if (static_cast<std::size_t>(n) < sizeof local) {
    va_end(again);
    AssignCStr(local);
    return *this;
  }
  // Longer than the buffer: format again at the exact size rather than cut.
  auto big = std::make_unique<char[]>(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(big.get(), static_cast<std::size_t>(n) + 1, format, again);
  va_end(again);
  AssignCStr(big.get());
  return *this;
}

// The last separator is dropped too: "a/b/c.txt" gives "a/b", and a bare file name gives an empty
// string.
KString KString::GetDirectory(const char* path) {
  if (path == nullptr) return {};
  std::string_view p(path);
  auto cut = p.find_last_of("\\/");
  if (cut == std::string_view::npos) return {};
  return KString(p.substr(0, cut));
}

KString KString::GetFileExtension(const char* path) {
  if (path == nullptr) return {};
  std::string_view p(path);
  auto dot = p.rfind('.');
  if (dot == std::string_view::npos) return {};
  // Skips the dot itself: "x.tar.gz" gives "gz".
  return KString(p.substr(dot + 1));
}

}  // namespace KEngine
