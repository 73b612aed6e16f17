// The host user32's clipboard entries: its records follow the Mac pasteboard.
#include <cstring>

#include "pellar_private.h"
#include "wine/debug.h"

// Carries data between user32's format records and the clip_ functions that reach the pasteboard.
// PELLAR_SetClipboardData sends out the global block a record holds; PELLAR_GetClipboardData goes
// the other way and leaves the record holding a fresh block. Both first look the record up by
// format number, and log an error and stop when there is none.
WINE_DEFAULT_DEBUG_CHANNEL(pellar);

namespace {

// Keeps the low 32 bits of a handle, enough for the 0x%08x fields of the error message; the result
// is not for turning back into a handle.
unsigned HandleValue(const void* handle) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(handle)); }

}  // namespace

void PELLAR_AcquireClipboard() {}

void PELLAR_ReleaseClipboard() { ERR("NEVER called\n"); }

void PELLAR_SetClipboardData(UINT format) {
  wine::ClipboardFormat* record = wine::CLIPBOARD_LookupFormat(format);
  if (record == nullptr) {
    ERR("unknown clipboard format %s (%u)\n", clip_getClipboardFormatName(format), format);
    return;
  }
  // The 32-bit handle wins when a record has both; the 16-bit block is read only if hData32 is
  // null.
  if (record->hData32) {
    const std::size_t size = wine::GlobalSize(record->hData32);
    const void* data = wine::GlobalLock(record->hData32);
    if (data) clip_setClipboardData(format, static_cast<const BYTE*>(data), size);
    wine::GlobalUnlock(record->hData32);
  } else if (record->hData16) {
    const std::size_t size = wine::GlobalSize16(record->hData16);
    const void* data = wine::GlobalLock16(record->hData16);
    if (data) clip_setClipboardData(format, static_cast<const BYTE*>(data), size);
    wine::GlobalUnlock16(record->hData16);
  } else {
    ERR("no data to copy to the clipboard {wDataPresent = %s, hData32 = 0x%08x, hData16 = 0x%08x}\n",
        record->wDataPresent ? "TRUE" : "FALSE", HandleValue(record->hData32), static_cast<unsigned>(record->hData16));
  }
}

BOOL PELLAR_GetClipboardData(UINT format) {
  wine::ClipboardFormat* record = wine::CLIPBOARD_LookupFormat(format);
  if (record == nullptr) {
    ERR("unknown clipboard format!\n");
    return FALSE;
  }
  BYTE* buffer = nullptr;
  std::size_t size = 0;
  BOOL result = FALSE;
  if (clip_getClipboardData(format, &buffer, &size) && buffer && size > 0) {
    wine::HGLOBAL block = wine::GlobalAlloc(wine::GMEM_MOVEABLE | wine::GMEM_DDESHARE, size);
    void* target = block ? wine::GlobalLock(block) : nullptr;
    if (target) {
      std::memcpy(target, buffer, size);
      wine::GlobalUnlock(block);
      // Old contents go before the new handle is stored; in the other order the delete would act
      // on the new block.
      if (record->wDataPresent || record->hData32 || record->hData16) {
        wine::CLIPBOARD_DeleteRecord(record, wine::GetOpenClipboardWindow() == nullptr);
      }
      record->hData32 = block;
      record->hData16 = 0;
      record->wDataPresent = TRUE;
      result = TRUE;
    } else if (block) {
      wine::GlobalFree(block);
    }
  }
  // Reached on success and failure alike once the record is found, so buffer starts as null.
  clip_getClipboardDataCleanup(format, buffer);
  return result;
}

BOOL PELLAR_IsClipboardFormatAvailable(UINT format) { return clip_isClipboardFormatAvailable(format); }

BOOL PELLAR_RegisterClipboardFormat(LPCSTR) { return 1; }

BOOL PELLAR_IsSelectionOwner() { return clip_isSelectionOwner(); }
