// Selecting and deleting GDI objects on this driver's DCs.
#include "pellar_private.h"
#include "wine/debug.h"

// Sorts GDI handles by the magic word in their header and keeps the DC's fields in step with what
// is selected. Pens and brushes are just recorded in the DC, fonts and regions are answered
// through gdi32's state, and bitmaps get an SDL surface that the DC then draws on. That surface is
// made at a bitmap's first selection if it has none, and is freed by PELLAR_DeleteObject.
WINE_DEFAULT_DEBUG_CHANNEL(pellar);

namespace {

// Gives 0 for a handle gdi32 does not know, which sends callers to their error branch. The
// system-object bit is masked off so that stock objects match the same cases, and the object is
// released before returning because GDI_GetObjPtr holds it.
WORD MagicOf(wine::HGDIOBJ handle) {
  wine::GDIOBJHDR* object = wine::GDI_GetObjPtr(handle, wine::MAGIC_DONTCARE);
  if (object == nullptr) return 0;
  WORD magic = object->wMagic & ~wine::OBJECT_NOSYSTEM;
  wine::GDI_ReleaseObj(handle);
  return magic;
}

unsigned HandleWord(wine::HGDIOBJ handle) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(handle)); }

}  // namespace

wine::HGDIOBJ PELLAR_SelectObject(wine::DC* dc, wine::HGDIOBJ handle) {
  const WORD magic = MagicOf(handle);
  switch (magic) {
    case wine::PEN_MAGIC: {
      wine::HGDIOBJ previous = dc->hPen;
      dc->hPen = handle;
      return previous;
    }
    case wine::BRUSH_MAGIC: {
      wine::HGDIOBJ previous = dc->hBrush;
      dc->hBrush = handle;
      return previous;
    }
    case wine::FONT_MAGIC:
      // 0 lets gdi32 draw with the DC's FreeType font; 1 selects the built-in font.
      return dc->gdiFont ? nullptr : reinterpret_cast<wine::HGDIOBJ>(1);
    case wine::BITMAP_MAGIC:
      return PELLAR_DC_BITMAP_SelectObject(dc, handle);
    case wine::REGION_MAGIC:
      // For a region the answer is not a previous handle but SelectClipRgn's region type, cast to
      // a handle, as GDI's SelectObject specifies.
      return reinterpret_cast<wine::HGDIOBJ>(static_cast<std::intptr_t>(wine::SelectClipRgn(dc->hSelf, handle)));
    default:
      ERR_FROM("PELLAR_DC_SelectObject", "handle (0x%04x) has unknown magic (0x%04x)\n", HandleWord(handle), magic);
      return nullptr;
  }
}

BOOL PELLAR_DeleteObject(wine::HGDIOBJ handle) {
  const WORD magic = MagicOf(handle);
  switch (magic) {
    case wine::BITMAP_MAGIC:
      if (auto* bmp = reinterpret_cast<wine::BITMAPOBJ*>(wine::GDI_GetObjPtr(handle, wine::BITMAP_MAGIC))) {
        SDL_FreeSurface(static_cast<SDL_Surface*>(bmp->physBitmap));
        // Both fields are cleared with the surface, so a later selection finds no stale pointer
        // and allocates again.
        bmp->physBitmap = nullptr;
        bmp->funcs = nullptr;
        wine::GDI_ReleaseObj(handle);
      }
      return TRUE;
    case wine::PEN_MAGIC:
    case wine::BRUSH_MAGIC:
    case wine::FONT_MAGIC:
    case wine::REGION_MAGIC:
      return TRUE;
    default:
      ERR_FROM("PELLAR_DC_DeleteObject", "handle (0x%04x) has unknown magic (0x%04x)\n", HandleWord(handle), magic);
      return FALSE;
  }
}

wine::HGDIOBJ PELLAR_DC_BITMAP_SelectObject(wine::DC* dc, wine::HBITMAP handle) {
  if (!(dc->flags & wine::DC_MEMORY)) return nullptr;
  auto* bmp = reinterpret_cast<wine::BITMAPOBJ*>(wine::GDI_GetObjPtr(handle, wine::BITMAP_MAGIC));
  if (bmp == nullptr) return nullptr;
  // A null table means that no driver has claimed the bitmap yet, which is accepted; one that
  // belongs to another driver is refused because its physBitmap is not an SDL surface.
  if (bmp->funcs != nullptr && bmp->funcs != PELLAR_DC_Funcs) {
    ERR("Trying to select a non-SDL DDB into a SDL DC\n");
    wine::GDI_ReleaseObj(handle);
    return nullptr;
  }
  if (bmp->physBitmap == nullptr && !PELLAR_DC_AllocBitmap(bmp, nullptr, 0)) {
    wine::GDI_ReleaseObj(handle);
    return nullptr;
  }
  const RECT rect{0, 0, bmp->bitmap.bmWidth, bmp->bitmap.bmHeight};
  auto* physDev = static_cast<PellarPhysDev*>(dc->physDev);
  const auto* dib = static_cast<const PellarDib*>(bmp->dib);
  if (dc->hVisRgn == nullptr) {
    dc->hVisRgn = wine::CreateRectRgnIndirect(&rect);
  } else if (wine::HRGN fresh = wine::CreateRectRgnIndirect(&rect)) {
    // Copies into the existing region instead of replacing the handle, so the DC keeps the same
    // hVisRgn. A 64 x 32 bitmap makes it (0, 0, 64, 32).
    wine::CombineRgn(dc->hVisRgn, fresh, nullptr, wine::RGN_COPY);
    wine::DeleteObject(fresh);
  }
  if (dc->hVisRgn == nullptr) {
    wine::GDI_ReleaseObj(handle);
    return nullptr;
  }
  dc->totalExtent = rect;
  dc->bitsPerPixel = static_cast<BYTE>(bmp->bitmap.bmBitsPixel);
  physDev->surface = static_cast<SDL_Surface*>(bmp->physBitmap);
  // A positive biHeight means the rows are stored bottom-up. A bitmap without a DIB record is
  // never flipped.
  physDev->flip = dib != nullptr && dib->dibSection.dsBmih.biHeight > 0;
  wine::GDI_ReleaseObj(handle);
  wine::HGDIOBJ previous = dc->hBitmap;
  dc->hBitmap = handle;
  return previous;
}
