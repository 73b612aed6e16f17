// Physical devices of device contexts: a screen DC draws on SDL's video surface,
// a memory DC on the surface of its selected bitmap.
#include "pellar_private.h"
#include "wine/debug.h"

// Ties each device context to a PellarPhysDev, the small record that says which SDL surface it
// draws on, and answers capability queries. PELLAR_CreateDC makes the record, PELLAR_DeleteDC
// frees it, and PELLAR_DC_UpdatePhysDevSurface fetches the screen surface again for a context that
// already exists. The size and depth of a screen context come from the PELLAR_VidMode_ values at
// the time of creation.
WINE_DEFAULT_DEBUG_CHANNEL(pellar);

// Taken from the first context created; later calls leave it alone.
const wine::DC_FUNCTIONS* PELLAR_DC_Funcs = nullptr;

BOOL PELLAR_CreateDC(wine::DC* dc) {
  if (PELLAR_DC_Funcs == nullptr) PELLAR_DC_Funcs = dc->funcs;
  auto* physDev = static_cast<PellarPhysDev*>(
      wine::HeapAlloc(wine::GetProcessHeap(), wine::HEAP_ZERO_MEMORY, sizeof(PellarPhysDev)));
  if (physDev == nullptr) {
    ERR_FROM("PELLAR_DC_CreateDC", "Can't allocate physDev\n");
    return FALSE;
  }
  // The screen size is the starting value. A memory DC whose bitmap object cannot be fetched keeps
  // it, with a null surface from the zeroed allocation.
  RECT rect{0, 0, PELLAR_VidMode_width, PELLAR_VidMode_height};
  if (dc->flags & wine::DC_MEMORY) {
    // Must come before physBitmap is read below, so that the surface pointer is taken after this
    // call has run.
    PELLAR_CreateBitmap(dc->hBitmap);
    if (auto* bmp = reinterpret_cast<wine::BITMAPOBJ*>(wine::GDI_GetObjPtr(dc->hBitmap, wine::BITMAP_MAGIC))) {
      physDev->surface = static_cast<SDL_Surface*>(bmp->physBitmap);
      dc->bitsPerPixel = static_cast<BYTE>(bmp->bitmap.bmBitsPixel);
      rect = RECT{0, 0, bmp->bitmap.bmWidth, bmp->bitmap.bmHeight};
      wine::GDI_ReleaseObj(dc->hBitmap);
    }
  } else {
    physDev->surface = SDL_GetVideoSurface();  // none before the first mode set
    dc->bitsPerPixel = static_cast<BYTE>(PELLAR_VidMode_bpp);
  }
  dc->totalExtent = RECT{rect.left, rect.top, rect.right, rect.bottom};
  wine::HRGN visible = wine::CreateRectRgnIndirect(&rect);
  if (visible == nullptr) {
    wine::HeapFree(wine::GetProcessHeap(), 0, physDev);
    return FALSE;
  }
  // The old region is deleted only once its replacement exists, so the failure return above leaves
  // the context with its former region and physDev.
  if (dc->hVisRgn) wine::DeleteObject(dc->hVisRgn);
  dc->hVisRgn = visible;
  dc->physDev = physDev;
  return TRUE;
}

BOOL PELLAR_DeleteDC(wine::DC* dc) {
  // Only the record is freed; the surface it points at belongs to the screen or the bitmap.
  wine::HeapFree(wine::GetProcessHeap(), 0, dc->physDev);
  dc->physDev = nullptr;
  return TRUE;
}

void PELLAR_SetDeviceClipping(wine::DC*) {}

INT PELLAR_GetDeviceCaps(wine::DC*, INT index) {
  switch (index) {
    case 0: return 0x300;                  // DRIVERVERSION
    case 2: case 14: return 1;             // TECHNOLOGY, PLANES
    case 8: return PELLAR_VidMode_width;   // HORZRES
    case 10: return PELLAR_VidMode_height; // VERTRES
    case 12: return PELLAR_VidMode_bpp;    // BITSPIXEL
    case 16: return 22;                    // NUMBRUSHES
    case 18: return 16;                    // NUMPENS
    case 24: return 100;                   // NUMCOLORS
    case 26: return 8;                     // PDEVICESIZE
    case 28: return 511;                   // CURVECAPS
    case 30: return 254;                   // LINECAPS
    case 32: return 255;                   // POLYGONALCAPS
    case 34: return wine::WineEngAvailable ? 31223 : 14807;  // TEXTCAPS
    case 36: return 2;                     // CLIPCAPS
    case 38: return 44687;                 // RASTERCAPS
    case 40: case 42: return 36;           // ASPECTX, ASPECTY
    case 44: return 51;                    // ASPECTXY
    case 88: case 90: return 72;           // LOGPIXELSX, LOGPIXELSY
    case 104: return 256;                  // SIZEPALETTE
    // An index not listed above yields 0.
    default: return 0;
  }
}

void PELLAR_DC_UpdatePhysDevSurface(wine::DC* dc) {
  auto* physDev = static_cast<PellarPhysDev*>(dc->physDev);
  // A memory DC is skipped because its surface is that of its bitmap, which a new video surface
  // does not replace.
  if (physDev != nullptr && !(dc->flags & wine::DC_MEMORY)) physDev->surface = SDL_GetVideoSurface();
}
