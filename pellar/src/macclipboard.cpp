// The pasteboard side of the clipboard: text as Mac strings, registered, private
// and GDI-object formats as bytes under pasteboard types of their own.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "mac/cocoa.h"
#include "pellar_private.h"

namespace {

// Moves clipboard data between Windows formats and the Mac's general pasteboard. clip_mapFormatID
// chooses the pasteboard type: the three text formats share the string type and are converted
// through an encoding, while other supported formats travel as raw bytes. clip_setClipboardData
// declares the type before it writes, since a pasteboard accepts data only for declared types.
// clip_getClipboardData allocates a buffer that the caller hands back to
// clip_getClipboardDataCleanup.
const char* const g_privateDataFormatName = "Ombra_Private_Format";
const char* const g_GDIObjectDataFormatName = "Ombra_GDI_Object_Format";

// Owner of the types this process declares; the flag is 1 only while declaring.
class PasteboardMonitor final : public mac::PasteboardOwner {
 public:
  std::int32_t owner() const { return owner_; }
  void setOwner(std::int32_t owner) { owner_ = owner; }
  void pasteboardChangedOwner(mac::Pasteboard&) override { owner_ = 0; }
  void provideDataForType(mac::Pasteboard& pasteboard, const std::string& type) override {
    pasteboard.setString(u"", type);
    owner_ = 0;
  }

 private:
  std::int32_t owner_ = 0;
};

PasteboardMonitor* g_pasteboardMonitor = nullptr;

PasteboardMonitor& clip_init() {
  // The static object lives until the program ends, so the pasteboard can keep the pointer it gets
  // as owner after the declaring call returns.
  static PasteboardMonitor monitor;
  g_pasteboardMonitor = &monitor;
  return monitor;
}

std::optional<std::string> clip_mapFormatID(UINT format) {
  if (format == wine::CF_TEXT || format == wine::CF_OEMTEXT || format == wine::CF_UNICODETEXT) {
    return std::string(mac::NSStringPboardType);
  }
  if (format >= 0xC000 && format <= 0xFFFF) {
    const char* name = wine::CLIPBOARD_GetFormatName(format);
    // A registered format without a name has no pasteboard type, and the callers then report
    // failure.
    if (name == nullptr) return std::nullopt;
    return std::string(name);
  }
  // The whole private range shares one type and the number itself is not stored, so data set as
  // 0x200 can also be read as 0x2FF. The GDI range below works the same way.
  if (format >= 0x200 && format <= 0x2FF) return std::string(g_privateDataFormatName);
  if (format >= 0x300 && format <= 0x3FF) return std::string(g_GDIObjectDataFormatName);
  return std::nullopt;
}

bool IsText(UINT format) {
  return format == wine::CF_TEXT || format == wine::CF_OEMTEXT || format == wine::CF_UNICODETEXT;
}

// CF_TEXT is in the system code page (windows-1251), not UTF-8.
mac::NSStringEncoding clip_getFormatEncoding(UINT format, std::size_t* bytesPerCharacter) {
  *bytesPerCharacter = format == wine::CF_UNICODETEXT ? 2 : 1;
  if (format == wine::CF_UNICODETEXT) return mac::NSUnicodeStringEncoding;
  if (format == wine::CF_OEMTEXT) return mac::NSASCIIStringEncoding;
  return mac::NSWindowsCP1251StringEncoding;
}

// Memory comes from calloc and must be released with free, as clip_getClipboardDataCleanup does.
BYTE* clip_getBuffer(std::size_t size) { return static_cast<BYTE*>(std::calloc(1, size)); }

}  // namespace

const char* clip_getClipboardFormatName(UINT format) {
  static constexpr const char* kStandard[] = {
      "CF_TEXT",    "CF_BITMAP",  "CF_METAFILEPICT", "CF_SYLK",        "CF_DIF",   "CF_TIFF",
      "CF_OEMTEXT", "CF_DIB",     "CF_PALETTE",      "CF_PENDATA",     "CF_RIFF",  "CF_WAVE",
      "CF_UNICODETEXT", "CF_ENHMETAFILE", "CF_HDROP", "CF_LOCALE", "CF_DIBV5"};
  // Standard formats start at 1, hence the shift: 13 reads entry 12, CF_UNICODETEXT.
  if (format >= 1 && format <= 17) return kStandard[format - 1];
  switch (format) {
    case 0: return "<none>";
    case 0x80: return "CF_OWNERDISPLAY";
    case 0x81: return "CF_DSPTEXT";
    case 0x82: return "CF_DSPBITMAP";
    case 0x83: return "CF_DSPMETAFILEPICT";
    case 0x8E: return "CF_DSPENHMETAFILE";
  }
  if (format >= 0xC000 && format <= 0xFFFF) return "<unknown_registered_format>";
  return "<unknown_format>";
}

BOOL clip_setClipboardData(UINT format, const BYTE* data, std::size_t size) {
  if (data == nullptr || size == 0) return FALSE;
  PasteboardMonitor& monitor = clip_init();
  mac::Pasteboard& pasteboard = mac::Pasteboard::general();
  std::optional<std::string> type = clip_mapFormatID(format);
  if (!type) return FALSE;

  std::optional<mac::NSString> string;
  if (IsText(format)) {
    std::size_t unit = 1;
    mac::NSStringEncoding encoding = clip_getFormatEncoding(format, &unit);
    // The text ends at its terminator; what follows it in the block is not text.
    std::size_t length = 0;
    // The division drops an odd trailing byte, so the two-byte test below stays inside the block.
    // For the CF_UNICODETEXT bytes 41 00 42 00 00 00 there are 3 characters, the loop stops at
    // length 2 and 4 bytes are converted. Without a terminator the whole block is text.
    const std::size_t characters = size / unit;
    while (length < characters && !(data[length * unit] == 0 && (unit == 1 || data[length * unit + 1] == 0))) {
      ++length;
    }
    string = mac::StringWithBytes(std::span<const std::uint8_t>(data, length * unit), encoding);
    // Conversion comes before declareTypes, which clears the pasteboard, so text that cannot be
    // converted leaves the old contents in place.
    if (!string) return FALSE;
  }

  monitor.setOwner(1);
  const std::vector<std::string> types = {*type};
  pasteboard.declareTypes(types, &monitor);
  if (string) {
    pasteboard.setString(*string, *type);
  } else {
    pasteboard.setData(std::span<const std::uint8_t>(data, size), *type);
  }
  if (types.size() == 1) monitor.setOwner(0);
  return TRUE;
}

BOOL clip_getClipboardData(UINT format, BYTE** buffer, std::size_t* size) {
  if (buffer == nullptr || size == nullptr) return FALSE;
  *buffer = nullptr;
  *size = 0;
  clip_init();
  mac::Pasteboard& pasteboard = mac::Pasteboard::general();
  std::optional<std::string> wanted = clip_mapFormatID(format);
  if (!wanted) return FALSE;
  std::optional<std::string> type = pasteboard.availableTypeFromArray({*wanted});
  if (!type) return FALSE;
  if (IsText(format)) {
    std::optional<mac::NSString> string = pasteboard.stringForType(*type);
    if (!string) return FALSE;
    std::size_t unit = 1;
    mac::NSStringEncoding encoding = clip_getFormatEncoding(format, &unit);
    // The extra unit is room for the terminator: "abc" needs 3 + 1 = 4 bytes as CF_TEXT and 6 + 2
    // = 8 as CF_UNICODETEXT. The reported size includes it.
    const std::size_t bytes = mac::LengthOfBytes(*string, encoding) + unit;
    BYTE* out = clip_getBuffer(bytes);
    if (out == nullptr) return FALSE;
    mac::GetCString(*string, std::span<std::uint8_t>(out, bytes), encoding);
    // Clearing the last unit makes the text end in a full terminator, whatever GetCString wrote
    // there.
    std::memset(out + bytes - unit, 0, unit);
    *buffer = out;
    *size = bytes;
    return TRUE;
  }
  std::optional<std::vector<std::uint8_t>> data = pasteboard.dataForType(*type);
  if (!data) return FALSE;
  BYTE* out = clip_getBuffer(data->size());
  if (out == nullptr) return FALSE;
  if (!data->empty()) std::memcpy(out, data->data(), data->size());
  *buffer = out;
  *size = data->size();
  return TRUE;
}

void clip_getClipboardDataCleanup(UINT, BYTE* buffer) { std::free(buffer); }

BOOL clip_isClipboardFormatAvailable(UINT format) {
  clip_init();
  std::optional<std::string> type = clip_mapFormatID(format);
  // Any string on the pasteboard makes all three text formats available, because they map to the
  // same type.
  return type && mac::Pasteboard::general().availableTypeFromArray({*type}).has_value();
}

BOOL clip_isSelectionOwner() { return clip_init().owner(); }
