// The host user32's clipboard records: one per known format, holding the data
// as a 32-bit or a 16-bit global block.
#pragma once
#include <string_view>

#include "wine/kernel.h"

namespace wine {

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_OEMTEXT = 7;
inline constexpr UINT CF_DIB = 8;
inline constexpr UINT CF_UNICODETEXT = 13;

struct ClipboardFormat {
  UINT wFormatID;
  BOOL wDataPresent;
  LPCSTR Name;  // registered name, or null
  HGLOBAL16 hData16;
  HGLOBAL hData32;
};

// The record of a format, or null when the host does not know it.
ClipboardFormat* CLIPBOARD_LookupFormat(UINT format);
// The registered name of a format, or null.
LPCSTR CLIPBOARD_GetFormatName(UINT format);
// Frees the record's data; `changed` marks the clipboard as changed.
void CLIPBOARD_DeleteRecord(ClipboardFormat* record, BOOL changed);
HWND GetOpenClipboardWindow();

namespace testing {
// Known formats: 1 to 17, plus what AddClipboardFormat adds; no data anywhere.
void ResetClipboard();
ClipboardFormat* AddClipboardFormat(UINT format, std::string_view name = {});
// Gives the record a copy of `bytes` as a 32-bit (or 16-bit) global block.
void SetClipboardBytes(UINT format, std::string_view bytes, bool as16 = false);
void SetOpenClipboardWindow(HWND window);
// Number of CLIPBOARD_DeleteRecord calls, and the `changed` flag of the last.
int DeletedRecords();
bool LastDeleteChanged();
}  // namespace testing

}  // namespace wine
