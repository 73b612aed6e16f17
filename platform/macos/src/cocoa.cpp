/*
 * Converts strings between UTF-16 and the encodings the driver names, and keeps the pasteboard,
 * cursors, log, window frames and pointer position in one in-memory object. StringWithBytes
 * decodes; LengthOfBytes and GetCString both go through Encode, so size and bytes agree. A
 * pasteboard type must be declared before data is stored for it, and reading a declared type that
 * has no data asks the owner to supply it. Testing functions preset and read the same state under
 * its recursive lock.
 */
#include "mac/cocoa.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "crt/codepage.h"

namespace mac {

namespace {

// UTF-8 <-> UTF-16, refusing malformed input (as Cocoa returns nil).
std::optional<std::u16string> FromUtf8(std::span<const std::uint8_t> in) {
  std::u16string out;
  for (std::size_t i = 0; i < in.size();) {
    std::uint8_t b = in[i];
    // The high bits of the lead byte give the number of bytes that follow. A stray continuation
    // byte such as 0x80 gives -1 and is refused, as is a sequence cut off by the end of the input.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || static_cast<std::size_t>(extra) > in.size() - i - 1) return std::nullopt;
    // The mask keeps the payload bits of the lead byte. For E2 82 AC, extra is 2, 0xE2 & 0x0F is
    // 2, and the loop shifts in 0x02 and 0x2C to give 0x20AC.
    char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
      if ((in[i + k] & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (in[i + k] & 0x3F);
    }
    i += extra + 1;
    if (c >= 0x10000) {
      // Splits the code point into a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits 0x3D
      // give 0xD83D and lower ten bits 0x200 give 0xDE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::optional<std::string> Encode(const NSString& s, NSStringEncoding encoding) {
  std::string out;
  switch (encoding) {
    case NSASCIIStringEncoding:
      for (char16_t c : s) {
        if (c >= 0x80) return std::nullopt;
        out += static_cast<char>(c);
      }
      return out;
    case NSWindowsCP1251StringEncoding:
      for (char16_t c : s) {
        char b = crt::WideToCodePage(c);
        // A '?' coming back for any other character is taken to mean that the code page lacks it.
        if (b == '?' && c != u'?') return std::nullopt;
        out += b;
      }
      return out;
    case NSUnicodeStringEncoding:
      out.resize(s.size() * 2);
      // The units are copied in the machine's own byte order, with no byte order mark added.
      std::memcpy(out.data(), s.data(), out.size());
      return out;
    case NSUTF8StringEncoding:
      for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // Joins a pair into one code point and steps over its second half: 0xD83D 0xDE00 becomes
        // 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as four bytes.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) {
          out += static_cast<char>(c);
        } else if (c < 0x800) {
          out += static_cast<char>(0xC0 | (c >> 6));
          out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
          out += static_cast<char>(0xE0 | (c >> 12));
          out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
          out += static_cast<char>(0xF0 | (c >> 18));
          out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
          out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (c & 0x3F));
        }
      }
      return out;
  }
  return std::nullopt;
}

// Holds one of the two forms, as setString or setData stored it. dataForType relies on string
// being set when data is not.
struct Entry {
  std::optional<NSString> string;
  std::optional<std::vector<std::uint8_t>> data;
};

struct Cocoa {
  // Recursive because stringForType and dataForType call the owner with the lock held, and an
  // owner that answers through setString or setData locks it again.
  std::recursive_mutex lock;
  std::vector<std::string> types;
  std::map<std::string, Entry> entries;
  PasteboardOwner* owner = nullptr;
  long changeCount = 0;
  std::vector<CursorImage> cursors;
  bool failCursor = false;
  std::vector<std::string> log;
  NSRect window{0, 0, 640, 502}, content{0, 0, 640, 480}, mouse{0, 0, 0, 0};
  int hides = 0;
};

Cocoa& Co() {
  static Cocoa cocoa;
  return cocoa;
}

bool Declared(const Cocoa& c, const std::string& type) {
  for (const std::string& t : c.types) {
    if (t == type) return true;
  }
  return false;
}

}  // namespace

std::optional<NSString> StringWithBytes(std::span<const std::uint8_t> bytes, NSStringEncoding encoding) {
  switch (encoding) {
    case NSASCIIStringEncoding: {
      NSString s;
      for (std::uint8_t b : bytes) {
        if (b >= 0x80) return std::nullopt;
        s += static_cast<char16_t>(b);
      }
      return s;
    }
    case NSWindowsCP1251StringEncoding:
      return crt::CodePageToWide(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    case NSUTF8StringEncoding: return FromUtf8(bytes);
    case NSUnicodeStringEncoding: {
      // An odd byte count cannot be whole 16-bit units.
      if (bytes.size() % 2) return std::nullopt;
      NSString s(bytes.size() / 2, u'\0');
      std::memcpy(s.data(), bytes.data(), bytes.size());
      return s;
    }
  }
  return std::nullopt;
}

std::size_t LengthOfBytes(const NSString& string, NSStringEncoding encoding) {
  auto bytes = Encode(string, encoding);
  // An empty string gives 0 as well, so 0 alone does not show a failed conversion. The terminator
  // is not counted.
  return bytes ? bytes->size() : 0;
}

bool GetCString(const NSString& string, std::span<std::uint8_t> buffer, NSStringEncoding encoding) {
  auto bytes = Encode(string, encoding);
  std::size_t unit = encoding == NSUnicodeStringEncoding ? 2 : 1;
  // Checking the buffer against unit first keeps the subtraction from wrapping. Three UTF-16 units
  // in the Unicode encoding need 6 + 2 = 8 bytes. On failure nothing is written.
  if (!bytes || buffer.size() < unit || bytes->size() > buffer.size() - unit) return false;
  std::memcpy(buffer.data(), bytes->data(), bytes->size());
  std::memset(buffer.data() + bytes->size(), 0, unit);
  return true;
}

Pasteboard& Pasteboard::general() {
  static Pasteboard pasteboard;
  return pasteboard;
}

long Pasteboard::declareTypes(const std::vector<std::string>& types, PasteboardOwner* owner) {
  Cocoa& c = Co();
  PasteboardOwner* previous;
  {
    std::lock_guard guard(c.lock);
    previous = c.owner;
    c.types = types;
    c.entries.clear();
    c.owner = owner;
    ++c.changeCount;
  }
  // Called after the block above has released its lock and the new state is in place, so the old
  // owner sees the new declaration. It is told even when it is declaring again itself.
  if (previous) previous->pasteboardChangedOwner(*this);
  return changeCount();
}

bool Pasteboard::setString(const NSString& string, const std::string& type) {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  if (!Declared(c, type)) return false;
  c.entries[type] = Entry{string, std::nullopt};
  return true;
}

bool Pasteboard::setData(std::span<const std::uint8_t> data, const std::string& type) {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  if (!Declared(c, type)) return false;
  c.entries[type] = Entry{std::nullopt, std::vector<std::uint8_t>(data.begin(), data.end())};
  return true;
}

std::optional<std::string> Pasteboard::availableTypeFromArray(const std::vector<std::string>& types) const {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  for (const std::string& t : types) {
    // The first match in the caller's order wins, so callers list their preferred types first.
    if (Declared(c, t)) return t;
  }
  return std::nullopt;
}

std::optional<NSString> Pasteboard::stringForType(const std::string& type) {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  if (!Declared(c, type)) return std::nullopt;
  // The owner has to store the data during this call, as the entry is looked up right afterwards.
  // If it stored nothing, the result is empty.
  if (c.entries.count(type) == 0 && c.owner) c.owner->provideDataForType(*this, type);
  auto it = c.entries.find(type);
  if (it == c.entries.end()) return std::nullopt;
  if (it->second.string) return it->second.string;
  // Raw data is read as UTF-8; malformed bytes give no string.
  if (it->second.data) return FromUtf8(*it->second.data);
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> Pasteboard::dataForType(const std::string& type) {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  if (!Declared(c, type)) return std::nullopt;
  if (c.entries.count(type) == 0 && c.owner) c.owner->provideDataForType(*this, type);
  auto it = c.entries.find(type);
  if (it == c.entries.end()) return std::nullopt;
  if (it->second.data) return it->second.data;
  // A string entry is returned as UTF-8 bytes without a terminator.
  auto bytes = Encode(*it->second.string, NSUTF8StringEncoding);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

long Pasteboard::changeCount() const {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  return c.changeCount;
}

std::vector<std::string> Pasteboard::types() const {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  return c.types;
}

bool SetCursorImage(int width, int height, int bytesPerRow, int hotX, int hotY, const std::uint8_t* pixels) {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  // Rows must be packed without padding so that one memcpy can take the whole image: 16 by 16
  // needs bytesPerRow 64 and copies 1024 bytes.
  if (c.failCursor || pixels == nullptr || width <= 0 || height <= 0 || bytesPerRow != width * 4) return false;
  CursorImage image{width, height, bytesPerRow, hotX, hotY, {}};
  image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::memcpy(image.pixels.data(), pixels, image.pixels.size() * 4);
  c.cursors.push_back(std::move(image));
  return true;
}

void NSLog(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  // Longer messages are cut to 511 characters plus the terminator.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  c.log.emplace_back(line);
}

NSRect WindowFrame() {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  return c.window;
}

NSRect ContentViewFrame() {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  return c.content;
}

NSRect MouseLocation() {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  return c.mouse;
}

void HideApplication() {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  ++c.hides;
}

namespace testing {

void ResetCocoa() {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  c.types.clear();
  c.entries.clear();
  // The owner is dropped without a pasteboardChangedOwner call. changeCount is kept, so counts go
  // on rising across resets.
  c.owner = nullptr;
  c.cursors.clear();
  c.failCursor = false;
  c.log.clear();
  c.window = {0, 0, 640, 502};
  c.content = {0, 0, 640, 480};
  c.mouse = {0, 0, 0, 0};
  c.hides = 0;
}

std::vector<CursorImage> Cursors() {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  return c.cursors;
}

void FailCursorImages(bool fail) {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  c.failCursor = fail;
}

std::vector<std::string> SystemLog() {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  return c.log;
}

void SetWindowFrames(NSRect window, NSRect content) {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  c.window = window;
  c.content = content;
}

void SetMouseLocation(double x, double y) {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  c.mouse = {x, y, 0, 0};
}

int ApplicationHides() {
  Cocoa& c = Co();
  std::lock_guard guard(c.lock);
  return c.hides;
}

}  // namespace testing

}  // namespace mac
