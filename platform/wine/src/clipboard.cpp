/*
 * Holds a process-wide table of clipboard formats and the data handles stored under them, plus the
 * window that has the clipboard open. Lookups hand out pointers into the table, which stay valid
 * until the table is reset. The testing functions fill the table, and count and describe the
 * deletions made through CLIPBOARD_DeleteRecord.
 */
#include "wine/clipboard.h"

#include <cstring>
#include <list>
#include <mutex>
#include <string>

namespace wine {

namespace {

struct Entry {
  ClipboardFormat record;
  std::string name;
};

struct Clipboard {
  std::recursive_mutex lock;
  std::list<Entry> formats;  // a list, so records stay where they are
  HWND openWindow = nullptr;
  int deleted = 0;
  bool lastChanged = false;
  bool initialised = false;
};

Clipboard& C() {
  static Clipboard clipboard;
  return clipboard;
}

// Seeds formats 1 to 17 on first use, so every access to a record by its number has to come
// through here. The caller holds the lock.
Entry* Find(Clipboard& c, UINT format) {
  if (!c.initialised) {
    c.initialised = true;
    for (UINT f = 1; f <= 17; ++f) c.formats.push_back(Entry{ClipboardFormat{f, FALSE, nullptr, 0, nullptr}, {}});
  }
  for (Entry& e : c.formats) {
    if (e.record.wFormatID == format) return &e;
  }
  return nullptr;
}

// Clears the handles after freeing them, so a second call on the same record frees nothing twice.
void FreeData(ClipboardFormat& r) {
  if (r.hData32) GlobalFree(r.hData32);
  if (r.hData16) GlobalFree16(r.hData16);
  r.hData32 = nullptr;
  r.hData16 = 0;
  r.wDataPresent = FALSE;
}

}  // namespace

ClipboardFormat* CLIPBOARD_LookupFormat(UINT format) {
  Clipboard& c = C();
  std::lock_guard guard(c.lock);
  Entry* e = Find(c, format);
  return e ? &e->record : nullptr;
}

LPCSTR CLIPBOARD_GetFormatName(UINT format) {
  Clipboard& c = C();
  std::lock_guard guard(c.lock);
  Entry* e = Find(c, format);
  return e ? e->record.Name : nullptr;
}

void CLIPBOARD_DeleteRecord(ClipboardFormat* record, BOOL changed) {
  Clipboard& c = C();
  std::lock_guard guard(c.lock);
  if (record) FreeData(*record);
  // Counted even when the record is null, so the tally is of calls, not of data freed.
  ++c.deleted;
  c.lastChanged = changed != FALSE;
}

HWND GetOpenClipboardWindow() {
  Clipboard& c = C();
  std::lock_guard guard(c.lock);
  return c.openWindow;
}

namespace testing {

void ResetClipboard() {
  Clipboard& c = C();
  std::lock_guard guard(c.lock);
  // The handles must be freed before the list is cleared, since destroying an entry does not
  // release them. The next lookup seeds the table again.
  for (Entry& e : c.formats) FreeData(e.record);
  c.formats.clear();
  c.initialised = false;
  c.openWindow = nullptr;
  c.deleted = 0;
  c.lastChanged = false;
}

ClipboardFormat* AddClipboardFormat(UINT format, std::string_view name) {
  Clipboard& c = C();
  std::lock_guard guard(c.lock);
  Entry* e = Find(c, format);
  if (e == nullptr) {
    c.formats.push_back(Entry{ClipboardFormat{format, FALSE, nullptr, 0, nullptr}, {}});
    e = &c.formats.back();
  }
  e->name = name;
  // The record borrows the text owned by its entry, so the pointer is taken again after each
  // assignment, which may move the string's buffer. An empty name becomes null.
  e->record.Name = e->name.empty() ? nullptr : e->name.c_str();
  return &e->record;
}

void SetClipboardBytes(UINT format, std::string_view bytes, bool as16) {
  Clipboard& c = C();
  std::lock_guard guard(c.lock);
  Entry* e = Find(c, format);
  if (e == nullptr) return;
  // Old data of either kind goes first, so a record filled here holds a 16-bit or a 32-bit handle,
  // not both.
  FreeData(e->record);
  if (as16) {
    e->record.hData16 = GlobalAlloc16(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
    if (!bytes.empty()) std::memcpy(GlobalLock16(e->record.hData16), bytes.data(), bytes.size());
  } else {
    e->record.hData32 = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!bytes.empty()) std::memcpy(GlobalLock(e->record.hData32), bytes.data(), bytes.size());
  }
  e->record.wDataPresent = TRUE;
}

void SetOpenClipboardWindow(HWND window) {
  Clipboard& c = C();
  std::lock_guard guard(c.lock);
  c.openWindow = window;
}

int DeletedRecords() {
  Clipboard& c = C();
  std::lock_guard guard(c.lock);
  return c.deleted;
}

bool LastDeleteChanged() {
  Clipboard& c = C();
  std::lock_guard guard(c.lock);
  return c.lastChanged;
}

}  // namespace testing

}  // namespace wine
