// Cocoa as the driver calls it: strings in the encodings the driver names, the
// general pasteboard with its owner notices, the cursor made from 32-bit pixels,
// the system log, the pointer and window frames, and hiding the application.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mac {

using NSString = std::u16string;
using NSStringEncoding = unsigned long;
inline constexpr NSStringEncoding NSASCIIStringEncoding = 1;
inline constexpr NSStringEncoding NSUTF8StringEncoding = 4;
inline constexpr NSStringEncoding NSUnicodeStringEncoding = 10;
inline constexpr NSStringEncoding NSWindowsCP1251StringEncoding = 11;

// initWithBytes:length:encoding: (nullopt where the bytes are not valid in it).
std::optional<NSString> StringWithBytes(std::span<const std::uint8_t> bytes, NSStringEncoding encoding);
// lengthOfBytesUsingEncoding: (0 when the string cannot be converted).
std::size_t LengthOfBytes(const NSString& string, NSStringEncoding encoding);
// getCString:maxLength:encoding: writes the string and a terminator; false when
// they do not fit in maxLength bytes or cannot be converted.
bool GetCString(const NSString& string, std::span<std::uint8_t> buffer, NSStringEncoding encoding);

inline constexpr std::string_view NSStringPboardType = "NSStringPboardType";

class Pasteboard;

// The owner given to declareTypes:owner:.
class PasteboardOwner {
 public:
  virtual void pasteboardChangedOwner(Pasteboard& pasteboard) = 0;
  virtual void provideDataForType(Pasteboard& pasteboard, const std::string& type) = 0;

 protected:
  ~PasteboardOwner() = default;
};

class Pasteboard {
 public:
  static Pasteboard& general();
  // Replaces the types and their data; tells the previous owner it lost them.
  long declareTypes(const std::vector<std::string>& types, PasteboardOwner* owner);
  bool setString(const NSString& string, const std::string& type);
  bool setData(std::span<const std::uint8_t> data, const std::string& type);
  std::optional<std::string> availableTypeFromArray(const std::vector<std::string>& types) const;
  // A declared type without data asks its owner for it first.
  std::optional<NSString> stringForType(const std::string& type);
  std::optional<std::vector<std::uint8_t>> dataForType(const std::string& type);
  long changeCount() const;
  std::vector<std::string> types() const;
};

// A cursor from 0xAARRGGBB words in memory order (NSCursor from an
// NSBitmapImageRep) made the current cursor.
struct CursorImage {
  int width = 0, height = 0, bytesPerRow = 0;
  int hotX = 0, hotY = 0;
  std::vector<std::uint32_t> pixels;
};
// false when the image cannot be made (no pixels, sizes that do not match).
bool SetCursorImage(int width, int height, int bytesPerRow, int hotX, int hotY, const std::uint8_t* pixels);

void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct NSRect {
  double x, y, width, height;
};
NSRect WindowFrame();        // the SDL window's frame, in screen points (origin bottom left)
NSRect ContentViewFrame();   // its content view
NSRect MouseLocation();      // x and y only
void HideApplication();      // deactivate and hide

namespace testing {
void ResetCocoa();
// Cursors set so far (the last is the current one).
std::vector<CursorImage> Cursors();
void FailCursorImages(bool fail);
std::vector<std::string> SystemLog();
void SetWindowFrames(NSRect window, NSRect content);
void SetMouseLocation(double x, double y);
int ApplicationHides();
}  // namespace testing

}  // namespace mac
