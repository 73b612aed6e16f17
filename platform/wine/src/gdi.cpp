/*
 * Keeps the host's GDI objects in one handle table and passes the device work on to driver
 * function tables. A creation function allocates a record that begins with a GDIOBJHDR, Add turns
 * it into a handle, and Remove destroys it through the callback stored beside it. The wMagic field
 * tells the kinds apart and decides which record a looked-up header is cast to. Two locks are
 * shared: lock guards the maps for short spells, while objectLock stays held from GDI_GetObjPtr to
 * GDI_ReleaseObj, across the driver calls made in between.
 */
#include "wine/gdi.h"

#include <strings.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "gdi_objects.h"

namespace wine {

const BITMAP_DRIVER* BITMAP_Driver = nullptr;
const PALETTE_DRIVER* PALETTE_Driver = nullptr;
PALETTEENTRY* COLOR_sysPal = nullptr;
// Start above end describes an empty gap.
int COLOR_gapStart = 256;
int COLOR_gapEnd = -1;

// The twenty static colours: ten dark and system colours first, ten light last.
const PALETTEENTRY COLOR_sysPalTemplate[20] = {
    {0x00, 0x00, 0x00, 0}, {0x80, 0x00, 0x00, 0}, {0x00, 0x80, 0x00, 0}, {0x80, 0x80, 0x00, 0},
    {0x00, 0x00, 0x80, 0}, {0x80, 0x00, 0x80, 0}, {0x00, 0x80, 0x80, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0xC0, 0xDC, 0xC0, 0}, {0xA6, 0xCA, 0xF0, 0}, {0xFF, 0xFB, 0xF0, 0}, {0xA0, 0xA0, 0xA4, 0},
    {0x80, 0x80, 0x80, 0}, {0xFF, 0x00, 0x00, 0}, {0x00, 0xFF, 0x00, 0}, {0xFF, 0xFF, 0x00, 0},
    {0x00, 0x00, 0xFF, 0}, {0xFF, 0x00, 0xFF, 0}, {0x00, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0},
};

namespace gdi {

Table& T() {
  static Table table;
  return table;
}

// Takes ownership of the record: destroy must free exactly the type that was allocated. Handles
// run 0x100, 0x104, 0x108 and are not handed out again after Remove, so a stale handle is simply
// not found.
HGDIOBJ Add(GDIOBJHDR* object, void (*destroy)(GDIOBJHDR*)) {
  Table& t = T();
  std::lock_guard guard(t.lock);
  HGDIOBJ handle = reinterpret_cast<HGDIOBJ>(t.next);
  t.next += 4;
  t.objects[handle] = Entry{object, destroy};
  return handle;
}

// The table lock is dropped on return, so the pointer is good only until the handle is removed. An
// unknown handle, null included, gives null.
GDIOBJHDR* Find(HGDIOBJ handle) {
  Table& t = T();
  std::lock_guard guard(t.lock);
  auto it = t.objects.find(handle);
  return it == t.objects.end() ? nullptr : it->second.object;
}

// The entry is taken out under the lock but destroyed after it, because the mutex is not recursive
// and the callback should not run while the table is closed to others. A second call for the same
// handle does nothing.
void Remove(HGDIOBJ handle) {
  Entry entry{};
  {
    Table& t = T();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(handle);
    if (it == t.objects.end()) return;
    entry = it->second;
    t.objects.erase(it);
  }
  entry.destroy(entry.object);
}

// Restores the full type so that delete runs the right destructor, such as that of a FontObject's
// path string. The cast relies on the header lying at the very start of T.
template <typename T>
void Destroy(GDIOBJHDR* object) {
  delete reinterpret_cast<T*>(object);
}

}  // namespace gdi

using namespace gdi;

// On success the calling thread keeps objectLock and owes one GDI_ReleaseObj; on failure the lock
// is already released and null comes back. The lock is recursive, so one thread may hold several
// objects at once. OBJECT_NOSYSTEM is masked out, so a flagged object still matches its kind.
GDIOBJHDR* GDI_GetObjPtr(HGDIOBJ handle, WORD magic) {
  T().objectLock.lock();
  GDIOBJHDR* object = Find(handle);
  if (object != nullptr && magic != MAGIC_DONTCARE && (object->wMagic & ~OBJECT_NOSYSTEM) != magic) object = nullptr;
  if (object == nullptr) T().objectLock.unlock();
  return object;
}

// One lock serves every object, so the handle is ignored; what matters is that releases match the
// successful gets.
void GDI_ReleaseObj(HGDIOBJ) { T().objectLock.unlock(); }

// Two magics are acceptable here, so the lookup asks for any kind and the test follows. A handle
// of another kind must give the lock back before null is returned, since the caller will not
// release it.
DC* DC_GetDCPtr(HDC hdc) {
  GDIOBJHDR* object = GDI_GetObjPtr(hdc, MAGIC_DONTCARE);
  if (object == nullptr) return nullptr;
  WORD magic = object->wMagic & ~OBJECT_NOSYSTEM;
  if (magic != DC_MAGIC && magic != MEMORY_DC_MAGIC) {
    GDI_ReleaseObj(hdc);
    return nullptr;
  }
  return reinterpret_cast<DC*>(object);
}

void GDI_ReleaseDC(HDC hdc) { GDI_ReleaseObj(hdc); }

namespace {

// Frees what the DC itself owns. The selected bitmap is left alone, as its lifetime is settled by
// the callers.
void FreeDCState(DC* dc) {
  for (HGDIOBJ owned : {dc->hVisRgn, dc->hClipRgn}) {
    if (owned) Remove(owned);
  }
  FreeFontInstance(dc->gdiFont);
}

// Builds a DC with default colours, registers it, then lets the driver finish it. The handle has
// to exist before pCreateDC runs, because hSelf is part of what the driver receives.
HDC MakeDC(const DC_FUNCTIONS* driver, bool memory) {
  if (driver == nullptr) return nullptr;
  auto* dc = new DC{};
  dc->header.wMagic = memory ? MEMORY_DC_MAGIC : DC_MAGIC;
  dc->funcs = driver;
  dc->flags = memory ? DC_MEMORY : 0;
  dc->textColor = RGB(0, 0, 0);
  dc->backgroundColor = RGB(255, 255, 255);
  dc->bitsPerPixel = 1;
  // A memory DC starts out with a 1x1 monochrome bitmap, which agrees with the depth of 1 set
  // above.
  HBITMAP own = memory ? CreateBitmap(1, 1, 1, 1, nullptr) : nullptr;
  dc->hBitmap = own;
  HDC hdc = reinterpret_cast<HDC>(Add(&dc->header, Destroy<DC>));
  dc->hSelf = hdc;
  if (!driver->pCreateDC(dc)) {
    // Undone in this order because DeleteObject refuses a bitmap that a registered DC still has
    // selected: the DC must leave the table first.
    FreeDCState(dc);
    Remove(hdc);
    if (own) DeleteObject(own);
    return nullptr;
  }
  if (own) {
    // Recorded apart from dc->hBitmap, which may name another bitmap by the time DeleteDC looks
    // for the one to free.
    std::lock_guard guard(T().lock);
    T().defaultBitmaps[hdc] = own;
  }
  return hdc;
}


}  // namespace

HDC CreateDC(const DC_FUNCTIONS* driver) { return MakeDC(driver, false); }

namespace {
std::atomic<const DC_FUNCTIONS*> displayDriver{nullptr};
}  // namespace

void DRIVER_SetDisplayDriver(const DC_FUNCTIONS* driver) { displayDriver = driver; }
const DC_FUNCTIONS* DRIVER_GetDisplayDriver() { return displayDriver; }

// Only the name DISPLAY is accepted, in any letter case; the other arguments are ignored. With no
// display driver set, MakeDC returns null.
HDC CreateDCA(LPCSTR driver, LPCSTR, LPCSTR, LPCVOID) {
  if (driver == nullptr || strcasecmp(driver, "DISPLAY") != 0) return nullptr;
  return MakeDC(displayDriver, false);
}

HBITMAP DIB_CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset,
                             DWORD pitch, void* memory) {
  // The object lock is held during the driver call, which keeps the DC pointer usable there. A
  // driver without this entry gives null.
  DC* dc = DC_GetDCPtr(hdc);
  if (dc == nullptr) return nullptr;
  HBITMAP bitmap = nullptr;
  if (dc->funcs->pCreateDIBSection != nullptr) {
    bitmap = dc->funcs->pCreateDIBSection(dc, info, usage, bits, section, offset, pitch, memory);
  }
  GDI_ReleaseDC(hdc);
  return bitmap;
}

// Takes nothing but the driver table from the source DC, which must therefore exist; its colours
// and selected objects are not carried over.
HDC CreateCompatibleDC(HDC hdc) {
  DC* dc = DC_GetDCPtr(hdc);
  if (dc == nullptr) return nullptr;
  const DC_FUNCTIONS* driver = dc->funcs;
  GDI_ReleaseDC(hdc);
  return MakeDC(driver, true);
}

BOOL DeleteDC(HDC hdc) {
  DC* dc = DC_GetDCPtr(hdc);
  if (dc == nullptr) return FALSE;
  // The driver goes first, while the DC's regions, font and handle are all still in place.
  dc->funcs->pDeleteDC(dc);
  FreeDCState(dc);
  GDI_ReleaseDC(hdc);
  Remove(hdc);
  // The bitmap a memory DC was made with goes with it.
  HBITMAP own = nullptr;
  {
    std::lock_guard guard(T().lock);
    if (auto it = T().defaultBitmaps.find(hdc); it != T().defaultBitmaps.end()) {
      own = it->second;
      T().defaultBitmaps.erase(it);
    }
  }
  // Has to come after Remove(hdc): while the DC is in the table with this bitmap selected,
  // DeleteObject would return FALSE and the bitmap would stay.
  if (own) DeleteObject(own);
  return TRUE;
}

namespace {

BitmapObject* NewBitmap(LONG width, LONG height, WORD planes, WORD bpp, LONG widthBytes) {
  auto* bmp = new BitmapObject{};
  bmp->obj.header.wMagic = BITMAP_MAGIC;
  bmp->obj.bitmap = BITMAP{0, width, height, widthBytes, planes, bpp, nullptr};
  return bmp;
}

}  // namespace

// Accepts one plane, 1 to 32 bits per pixel and sides of 1 to 0x8000. For 17 pixels at 1 bit, (17
// + 15) / 16 gives 2 words, so a row takes 4 bytes.
HBITMAP CreateBitmap(INT width, INT height, UINT planes, UINT bitsPerPixel, LPCVOID bits) {
  if (width <= 0 || height <= 0 || width > 0x8000 || height > 0x8000 || planes != 1 || bitsPerPixel == 0 ||
      bitsPerPixel > 32) {
    return nullptr;
  }
  // Device-dependent rows are padded to 16 bits.
  const LONG widthBytes = static_cast<LONG>(((static_cast<std::int64_t>(width) * bitsPerPixel + 15) / 16) * 2);
  BitmapObject* bmp = NewBitmap(width, height, 1, static_cast<WORD>(bitsPerPixel), widthBytes);
  if (bits != nullptr) {
    const auto* b = static_cast<const BYTE*>(bits);
    // Reads widthBytes * height bytes, so the caller's rows must carry the same 16-bit padding.
    // The copy lives in the object, which keeps bmBits valid until the bitmap is destroyed;
    // without bits, bmBits stays null.
    bmp->initialBits.assign(b, b + static_cast<std::size_t>(widthBytes) * height);
    bmp->obj.bitmap.bmBits = bmp->initialBits.data();
  }
  return Add(&bmp->obj.header, Destroy<BitmapObject>);
}

// Returns 0 for a core header, 1 for an info header or a longer one that begins like it, and -1
// otherwise, with the outputs untouched. The height is passed on with its sign.
int DIB_GetBitmapInfo(const BITMAPINFOHEADER* header, LONG* width, LONG* height, WORD* bitsPerPixel,
                      WORD* compression) {
  if (header == nullptr) return -1;
  if (header->biSize == sizeof(BITMAPCOREHEADER)) {
    BITMAPCOREHEADER core;
    // The two layouts differ after biSize, so the bytes are read again as a core header.
    std::memcpy(&core, header, sizeof core);
    *width = core.bcWidth;
    *height = core.bcHeight;
    *bitsPerPixel = core.bcBitCount;
    *compression = 0;
    return 0;
  }
  if (header->biSize >= sizeof(BITMAPINFOHEADER)) {
    *width = header->biWidth;
    *height = header->biHeight;
    *bitsPerPixel = header->biBitCount;
    *compression = static_cast<WORD>(header->biCompression);
    return 1;
  }
  return -1;
}

// Creates blank bitmaps only: a request to initialise, or any bits, is refused.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, LPCVOID bits, const BITMAPINFO*,
                       UINT) {
  LONG width = 0, height = 0;
  WORD bpp = 0, compression = 0;
  if (DIB_GetBitmapInfo(header, &width, &height, &bpp, &compression) < 0 || init != 0 || bits != nullptr) {
    return nullptr;
  }
  // Negating this value would overflow, so it is turned away before the sign is dropped.
  if (height == INT32_MIN) return nullptr;
  const LONG rows = height < 0 ? -height : height;
  if (width <= 0 || rows == 0 || width > 0x8000 || rows > 0x8000 || bpp == 0 || bpp > 32) return nullptr;
  // DIB rows are padded to 32 bits; 15-bit pixels take 16.
  const int cell = bpp == 15 ? 16 : bpp;
  // For 17 pixels at 15 bits the cell is 16, so 272 bits round up to 9 units of 32, or 36 bytes.
  // Counting 15 bits would give 32, too short for the row.
  const LONG widthBytes = static_cast<LONG>(((static_cast<std::int64_t>(width) * cell + 31) / 32) * 4);
  BitmapObject* bmp = NewBitmap(width, rows, 1, bpp, widthBytes);
  return Add(&bmp->obj.header, Destroy<BitmapObject>);
}

// Style and width are ignored; a pen differs from a solid brush only in its magic.
HPEN CreatePen(INT, INT, COLORREF colour) {
  auto* pen = new ColourObject{{PEN_MAGIC}, colour};
  return Add(&pen->header, Destroy<ColourObject>);
}

HGDIOBJ CreateSolidBrush(COLORREF colour) {
  auto* brush = new ColourObject{{BRUSH_MAGIC}, colour};
  return Add(&brush->header, Destroy<ColourObject>);
}

// Stores the path and height only. The face is made when the font is selected into a DC, so a bad
// path is not noticed here.
HFONT CreateFontFromFile(std::string_view path, INT pixelHeight) {
  auto* font = new FontObject{{FONT_MAGIC}, std::string(path), pixelHeight};
  return Add(&font->header, Destroy<FontObject>);
}

// Fonts get extra work here, then each kind of object goes to the driver, whose answer is the
// result.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle) {
  DC* dc = DC_GetDCPtr(hdc);
  if (dc == nullptr) return nullptr;
  GDIOBJHDR* object = Find(handle);
  if (object != nullptr && (object->wMagic & ~OBJECT_NOSYSTEM) == FONT_MAGIC) {
    auto* font = reinterpret_cast<FontObject*>(object);
    // The instance belongs to the DC, not to the font object, so the previous one is freed before
    // it is replaced. Without WineEngAvailable the DC has no instance, though hFont is still set.
    FreeFontInstance(dc->gdiFont);
    dc->gdiFont = WineEngAvailable ? NewFontInstance(font->path, font->pixelHeight) : nullptr;
    dc->hFont = handle;
  }
  HGDIOBJ result = dc->funcs->pSelectObject(dc, handle);
  GDI_ReleaseDC(hdc);
  return result;
}

// Refuses unknown handles, objects flagged OBJECT_NOSYSTEM, and DCs, which need DeleteDC to free
// their state.
BOOL DeleteObject(HGDIOBJ handle) {
  GDIOBJHDR* object = Find(handle);
  if (object == nullptr || (object->wMagic & OBJECT_NOSYSTEM)) return FALSE;
  WORD magic = object->wMagic;
  if (magic == DC_MAGIC || magic == MEMORY_DC_MAGIC) return FALSE;
  if (magic == BITMAP_MAGIC) {
    // A bitmap selected into a DC stays.
    {
      std::lock_guard guard(T().lock);
      for (auto& [h, entry] : T().objects) {
        WORD m = entry.object->wMagic & ~OBJECT_NOSYSTEM;
        if ((m == DC_MAGIC || m == MEMORY_DC_MAGIC) && reinterpret_cast<DC*>(entry.object)->hBitmap == handle) {
          return FALSE;
        }
      }
    }
    auto* bmp = reinterpret_cast<BITMAPOBJ*>(object);
    // Both hooks run before Remove, while the handle still resolves and the record still exists.
    if (bmp->funcs && bmp->funcs->pDeleteObject) bmp->funcs->pDeleteObject(handle);
    if (bmp->dib && BITMAP_Driver && BITMAP_Driver->pDeleteDIBSection) BITMAP_Driver->pDeleteDIBSection(bmp);
  }
  Remove(handle);
  return TRUE;
}

// The bitmap is required but the DC is not: an hdc that is not found reaches the driver as null.
// Each successful get is paired with its own release.
INT SetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT lines, LPCVOID bits, const BITMAPINFO* info,
              UINT colourUse) {
  if (BITMAP_Driver == nullptr || BITMAP_Driver->pSetDIBits == nullptr) return 0;
  DC* dc = DC_GetDCPtr(hdc);
  auto* bmp = reinterpret_cast<BITMAPOBJ*>(GDI_GetObjPtr(bitmap, BITMAP_MAGIC));
  INT result = 0;
  if (bmp != nullptr) {
    result = BITMAP_Driver->pSetDIBits(bmp, dc, startScan, lines, bits, info, colourUse, bitmap);
    GDI_ReleaseObj(bitmap);
  }
  if (dc) GDI_ReleaseDC(hdc);
  return result;
}

UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colours) {
  if (BITMAP_Driver == nullptr || BITMAP_Driver->pSetDIBColorTable == nullptr) return 0;
  DC* dc = DC_GetDCPtr(hdc);
  if (dc == nullptr) return 0;
  UINT result = 0;
  // The colour table belongs to the bitmap now selected in the DC. This second get nests on the
  // recursive lock already held for the DC.
  if (auto* bmp = reinterpret_cast<BITMAPOBJ*>(GDI_GetObjPtr(dc->hBitmap, BITMAP_MAGIC))) {
    result = BITMAP_Driver->pSetDIBColorTable(bmp, dc, start, count, colours);
    GDI_ReleaseObj(dc->hBitmap);
  }
  GDI_ReleaseDC(hdc);
  return result;
}

namespace testing {

// Handles are collected first, because deleting changes the map and takes the same non-recursive
// lock.
void ResetGdi() {
  // DCs first (they may hold their bitmaps), then the rest.
  std::vector<HGDIOBJ> dcs, others;
  {
    Table& t = T();
    std::lock_guard guard(t.lock);
    for (auto& [handle, entry] : t.objects) {
      WORD magic = entry.object->wMagic & ~OBJECT_NOSYSTEM;
      (magic == DC_MAGIC || magic == MEMORY_DC_MAGIC ? dcs : others).push_back(handle);
    }
  }
  for (HGDIOBJ h : dcs) DeleteDC(reinterpret_cast<HDC>(h));
  for (HGDIOBJ h : others) {
    // DeleteObject would refuse a flagged object, so the flag is cleared. Default bitmaps that
    // went with their DCs are no longer found, and deleting them again has no effect.
    if (GDIOBJHDR* o = Find(h)) o->wMagic &= ~OBJECT_NOSYSTEM;
    DeleteObject(h);
  }
}

// A memory DC counts along with its default bitmap, so making one adds at least 2.
int LiveGdiObjects() {
  Table& t = T();
  std::lock_guard guard(t.lock);
  return static_cast<int>(t.objects.size());
}

}  // namespace testing

}  // namespace wine
