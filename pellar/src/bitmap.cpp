// Pixel stores of bitmaps: an SDL surface per device-dependent bitmap and DIB
// section, DIB bits, colour tables and the DIB record.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pellar_private.h"
#include "wine/debug.h"
#include "wine/memory.h"

WINE_DEFAULT_DEBUG_CHANNEL(pellar);

namespace {

// SDL 1.2 keeps a surface's row size in 16 bits.
constexpr std::int64_t kMaxPitch = 0xFFFF;

// The row of a device-dependent bitmap's surface, whatever its depth (DIB rows
// are get_dib_width_bytes').
std::int64_t SurfacePitch(std::int64_t width, int depth) { return ((width * depth + 7) / 8 + 3) & ~std::int64_t{3}; }

// Zero masks leave the channel layout to SDL.
struct Masks {
  Uint32 red = 0, green = 0, blue = 0;
};

// The display's masks, for a bitmap of the display's own depth; other depths get
// SDL's defaults for theirs.
Masks DisplayMasks(int depth) {
  Masks m;
  if (depth != 15 && depth != 16 && depth != 24 && depth != 32) return m;
  const SDL_PixelFormat* format = video_info ? video_info->vfmt : nullptr;
  // The display's masks fit only pixels of exactly its depth; a 16-bit bitmap on a 32-bit display
  // keeps the zero masks.
  if (format != nullptr && format->BitsPerPixel == depth) m = Masks{format->Rmask, format->Gmask, format->Bmask};
  return m;
}

// Copied bytewise because the header may not be aligned for a DWORD read.
DWORD ReadDword(const void* base, std::size_t offset) {
  DWORD v;
  std::memcpy(&v, static_cast<const BYTE*>(base) + offset, sizeof v);
  return v;
}

// The masks of a DIB header: BI_BITFIELDS masks follow the first 40 bytes (they
// are inside a version 4 or 5 header).
Masks DibMasks(const wine::BITMAPINFO* info, int depth, DWORD compression) {
  // The size test keeps a 12-byte core header, which has no mask fields, from being read at offset
  // 40. A null info selects the default masks.
  const bool fields = info != nullptr && compression == wine::BI_BITFIELDS &&
                      info->bmiHeader.biSize >= sizeof(wine::BITMAPINFOHEADER);
  if (depth == 15 || depth == 16) {
    return fields ? Masks{ReadDword(info, 40), ReadDword(info, 44), ReadDword(info, 48)}
                  : Masks{0x7C00, 0x03E0, 0x001F};
  }
  if (depth == 24 || depth == 32) {
    return fields ? Masks{ReadDword(info, 40), ReadDword(info, 44), ReadDword(info, 48)}
                  : Masks{0xFF0000, 0x00FF00, 0x0000FF};
  }
  return {};
}

}  // namespace

// Rounds a row up to whole DWORDs: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3 DWORDs, so
// 12 bytes. The 64-bit width keeps the product from overflowing. An unsupported depth gives 0,
// which PELLAR_CreateDIBSection treats as failure.
std::uint64_t get_dib_width_bytes(std::uint64_t width, DWORD bpp) {
  switch (bpp) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: return (width * bpp + 31) / 32 * 4;
    case 15: return get_dib_width_bytes(width, 16);
    default: return 0;
  }
}

// Colour table of a 1-, 4- or 8-bit DIB as SDL colours; empty when it has none
// that SDL can take.
std::vector<SDL_Color> PELLAR_DIB_BuildColorMap(const wine::BITMAPINFO* info, int depth, UINT colourUse,
                                                const SDL_Surface* palettised) {
  const bool core = info->bmiHeader.biSize == sizeof(wine::BITMAPCOREHEADER);
  // A full table for the depth, such as 16 entries for 4 bits, unless the header names its own
  // count. Core headers have no biClrUsed to consult.
  std::uint64_t count = std::uint64_t{1} << depth;
  if (!core && info->bmiHeader.biClrUsed != 0) count = info->bmiHeader.biClrUsed;
  // Checked before the vector is made, so a huge biClrUsed cannot cause a huge allocation.
  if (count > 256) {
    ERR_FROM("PELLAR_DIB_BuildColorMap", "called with >256 colors!\n");
    return {};
  }
  std::vector<SDL_Color> colours(count, SDL_Color{0, 0, 0, 0});
  const BYTE* table = reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize;
  for (std::size_t i = 0; i < count; ++i) {
    // Here the table holds 16-bit palette indices instead of colours. They are looked up in the
    // given surface's format; without a surface the entries stay black.
    if (colourUse == wine::DIB_PAL_COLORS) {
      WORD index;
      std::memcpy(&index, table + 2 * i, sizeof index);
      if (palettised != nullptr) SDL_GetRGB(index, palettised->format, &colours[i].r, &colours[i].g, &colours[i].b);
    } else {
      const BYTE* entry = table + (core ? 3 : 4) * i;  // blue, green, red
      colours[i] = SDL_Color{entry[2], entry[1], entry[0], 0};
    }
  }
  return colours;
}

// Gives the bitmap its SDL surface once; a bitmap that already has one is left as it is and counts
// as success.
BOOL PELLAR_DC_AllocBitmap(wine::BITMAPOBJ* bmp, void* bits, int pitch) {
  if (bmp->physBitmap != nullptr) return TRUE;
  const int depth = bmp->bitmap.bmBitsPixel;
  const int width = bmp->bitmap.bmWidth, height = bmp->bitmap.bmHeight;
  if (width <= 0 || height <= 0 || depth <= 0 || depth > 32 || SurfacePitch(width, depth) > kMaxPitch) return FALSE;
  const Masks m = DisplayMasks(depth);
  SDL_Surface* surface = nullptr;
  // SDL neither copies nor frees bits passed this way, so they must outlive the surface. A pitch
  // too short for a row, or too long for SDL, makes the surface allocate its own pixels instead.
  if (bits != nullptr && pitch >= SurfacePitch(width, depth) && pitch <= kMaxPitch) {
    surface = SDL_CreateRGBSurfaceFrom(bits, width, height, depth, pitch, m.red, m.green, m.blue, 0);
  } else {
    surface = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, depth, m.red, m.green, m.blue, 0);
  }
  if (surface == nullptr) return FALSE;
  bmp->physBitmap = surface;
  bmp->funcs = PELLAR_DC_Funcs;
  return TRUE;
}

BOOL PELLAR_CreateBitmap(wine::HBITMAP handle) {
  auto* bmp = reinterpret_cast<wine::BITMAPOBJ*>(wine::GDI_GetObjPtr(handle, wine::BITMAP_MAGIC));
  if (bmp == nullptr) return FALSE;
  const BOOL made = PELLAR_DC_AllocBitmap(bmp, nullptr, 0);
  wine::GDI_ReleaseObj(handle);
  return made;
}

LONG PELLAR_BitmapBits(wine::HBITMAP handle, void* buffer, LONG count, WORD flags) {
  if (flags == wine::DDB_SET) return count;
  if (flags != wine::DDB_GET) {
    ERR_FROM("PELLAR_DC_BitmapBits", "Unknown flags value %d\n", flags);
    return 0;
  }
  auto* bmp = reinterpret_cast<wine::BITMAPOBJ*>(wine::GDI_GetObjPtr(handle, wine::BITMAP_MAGIC));
  if (bmp == nullptr) return 0;
  auto* surface = static_cast<SDL_Surface*>(bmp->physBitmap);
  std::int64_t copied = 0;
  if (surface != nullptr && buffer != nullptr && count > 0) {
    // SDL requires the lock before pixels are read on surfaces that are not plainly in memory.
    SDL_LockSurface(surface);
    const auto* pixels = static_cast<const BYTE*>(surface->pixels);
    auto* out = static_cast<BYTE*>(buffer);
    // Never more than the surface holds, whatever the record or the caller says.
    const std::int64_t surfaceBytes = std::int64_t{surface->pitch} * surface->h;
    if (const auto* dib = static_cast<const PellarDib*>(bmp->dib)) {
      const std::int64_t size = std::min<std::int64_t>({count, dib->dibSection.dsBmih.biSizeImage, surfaceBytes});
      const std::int64_t rowBytes = std::min<std::int64_t>(dib->dibSection.dsBm.bmWidthBytes, surface->pitch);
      // A positive height means the first row in memory is the bottom one. Rows are then copied in
      // reverse, 2, 1, 0 for three rows, so the buffer starts with the top row.
      const bool bottomUp = dib->dibSection.dsBmih.biHeight > 0;
      for (int row = 0; row < surface->h && copied < size && rowBytes > 0; ++row) {
        const int from = bottomUp ? surface->h - 1 - row : row;
        // The last row may be cut short: with 12-byte rows and a size of 30, the copies are 12, 12
        // and 6 bytes.
        const std::int64_t n = std::min(rowBytes, size - copied);
        std::memcpy(out + copied, pixels + std::int64_t{from} * surface->pitch, static_cast<std::size_t>(n));
        copied += n;
      }
    } else {
      // A device-dependent bitmap is copied in one block, including any padding at the row ends.
      copied = std::min<std::int64_t>(count, surfaceBytes);
      std::memcpy(out, pixels, static_cast<std::size_t>(copied));
    }
    SDL_UnlockSurface(surface);
  }
  wine::GDI_ReleaseObj(handle);
  return static_cast<LONG>(copied);
}

namespace {

// Where a DIB section's pixels live besides the SDL surface: a view of the
// caller's file mapping, or a block of our own for a row size SDL would not pick.
struct SectionMemory {
  // Where the pixels start; it may point into the view, our own block or the caller's memory, so
  // it is never freed itself.
  BYTE* bits = nullptr;
  // The address the mapping returned, kept apart from bits because unmapping needs exactly this
  // address.
  void* view = nullptr;
  void* own = nullptr;
  // Clears the pointers as well, so a second call has nothing left to free.
  void Release() {
    if (view) wine::UnmapViewOfFile(view);
    std::free(own);
    *this = {};
  }
};

// The bytes at `offset` of the section, `bytes` long, or nothing when the
// mapping does not hold them.
bool MapSection(HANDLE section, DWORD offset, std::int64_t bytes, SectionMemory* memory) {
  // A view can only start at a multiple of the allocation granularity. With a granularity of
  // 65536, offset 70000 maps from 65536, the length grows by 4464, and bits points 4464 bytes into
  // the view.
  const DWORD base = offset - offset % wine::kAllocationGranularity;
  const std::int64_t length = bytes + (offset - base);
  if (length <= 0) return false;
  void* view = wine::MapViewOfFile(section, wine::FILE_MAP_WRITE | wine::FILE_MAP_READ, 0, base,
                                   static_cast<std::size_t>(length));
  if (view == nullptr) return false;
  memory->view = view;
  memory->bits = static_cast<BYTE*>(view) + (offset - base);
  return true;
}

}  // namespace

// Creates the bitmap handle first, then settles the row size and masks, finds the memory for the
// pixels, lays an SDL surface over it and records everything in a PellarDib. The object stays held
// from GDI_GetObjPtr to the release at the end or in fail.
wine::HBITMAP PELLAR_CreateDIBSection(wine::DC* dc, const wine::BITMAPINFO* info, UINT usage, void** bitsOut,
                                      HANDLE section, DWORD offset, DWORD pitch, void* memory) {
  LONG width = 0, height = 0;
  WORD depth = 0, compression = 0;
  if (dc == nullptr || info == nullptr ||
      wine::DIB_GetBitmapInfo(&info->bmiHeader, &width, &height, &depth, &compression) < 0) {
    return nullptr;
  }
  wine::HBITMAP handle = wine::CreateDIBitmap(dc->hSelf, &info->bmiHeader, 0, nullptr, info, usage);
  if (handle == nullptr) return nullptr;
  auto* bmp = reinterpret_cast<wine::BITMAPOBJ*>(wine::GDI_GetObjPtr(handle, wine::BITMAP_MAGIC));
  if (bmp == nullptr) return nullptr;
  SectionMemory store;
  // The object is released before it is deleted, and the pixel memory goes last because a surface
  // may already lie over it. The caller's own memory is not in view or own, so it is left alone.
  auto fail = [&]() -> wine::HBITMAP {
    wine::GDI_ReleaseObj(handle);
    wine::DeleteObject(handle);
    store.Release();
    return nullptr;
  };

  // The row the pixels really have: the caller's pitch when it gives one (it
  // must hold a whole row), else the DWORD-aligned row of the depth.
  const int surfaceDepth = depth == 15 ? 16 : depth;
  const auto natural = static_cast<std::int64_t>(get_dib_width_bytes(static_cast<std::uint64_t>(width), depth));
  // For example, 3 pixels at 24 bits need 12 bytes, so a pitch of 10 is refused and 16 is
  // accepted. The kMaxPitch limit is what an SDL surface can record.
  if (width <= 0 || natural == 0 || (pitch != 0 && (pitch < natural || pitch > kMaxPitch))) return fail();
  const std::int64_t rowBytes = pitch != 0 ? pitch : natural;
  if (rowBytes > kMaxPitch) return fail();
  bmp->bitmap.bmWidthBytes = static_cast<LONG>(rowBytes);
  bmp->bitmap.bmPlanes = 1;
  bmp->bitmap.bmBitsPixel = depth;

  const bool core = info->bmiHeader.biSize == sizeof(wine::BITMAPCOREHEADER);
  // Taken from the bitmap record, since the header's height is negative for a top-down image.
  const LONG rows = bmp->bitmap.bmHeight;
  const std::int64_t imageBytes = std::int64_t{rows} * rowBytes;
  DWORD imageSize = static_cast<DWORD>(imageBytes);
  // For uncompressed pixels the size follows from rows and pitch, so the header's own value is
  // used only for other compressions.
  if (!core && info->bmiHeader.biSizeImage != 0 && compression != wine::BI_RGB && compression != wine::BI_BITFIELDS) {
    imageSize = info->bmiHeader.biSizeImage;
  }
  const bool masked = usage != wine::DIB_PAL_COLORS && depth > 8;
  // A section has its own masks: a 16-bit section without bit fields is
  // 5-5-5 whatever the display is.
  const Masks masks = depth > 8 && !core ? DibMasks(info, depth, compression)
                      : depth > 8        ? DibMasks(nullptr, depth, wine::BI_RGB)
                                         : Masks{};
  const DWORD size = core ? 0 : info->bmiHeader.biSize;
  // The alpha mask is the DWORD after the three colour masks, at 40 + 3 * 4 = 52. Only the
  // 108-byte version 4 and 124-byte version 5 headers contain it.
  const DWORD alpha = masked && (size == 108 || size == 124) ? ReadDword(info, 52) : 0;

  if (section != nullptr) {
    if (!MapSection(section, offset, imageBytes, &store)) {
      ERR_FROM("PELLAR_CreateDIBSection", "the section does not hold %lld bytes at offset %u\n",
               static_cast<long long>(imageBytes), offset);
      return fail();
    }
  } else if (memory != nullptr) {
    store.bits = static_cast<BYTE*>(memory);
  } else if (rowBytes != natural) {
    store.own = std::calloc(static_cast<std::size_t>(imageBytes), 1);
    if (store.own == nullptr) return fail();
    store.bits = static_cast<BYTE*>(store.own);
  }
  SDL_Surface* surface =
      store.bits != nullptr
          ? SDL_CreateRGBSurfaceFrom(store.bits, width, rows, surfaceDepth, static_cast<int>(rowBytes), masks.red,
                                     masks.green, masks.blue, 0)
          : SDL_CreateRGBSurface(SDL_SWSURFACE, width, rows, surfaceDepth, masks.red, masks.green, masks.blue, 0);
  if (surface == nullptr) return fail();
  bmp->physBitmap = surface;
  bmp->funcs = PELLAR_DC_Funcs;
  // Palettised pixels mean nothing without colours, so the DIB's table goes into the new surface.
  // Index tables are resolved through that surface's initial palette.
  if (depth <= 8) {
    std::vector<SDL_Color> colours = PELLAR_DIB_BuildColorMap(info, depth, usage, surface);
    if (!colours.empty()) SDL_SetColors(surface, colours.data(), 0, static_cast<int>(colours.size()));
  }

  auto* dib = static_cast<PellarDib*>(wine::HeapAlloc(wine::GetProcessHeap(), wine::HEAP_ZERO_MEMORY, sizeof(PellarDib)));
  if (dib == nullptr) return fail();
  // Copied only now, after the row size, planes and depth were filled in above.
  dib->dibSection.dsBm = bmp->bitmap;
  dib->dibSection.dsBm.bmBits = surface->pixels;
  wine::BITMAPINFOHEADER& h = dib->dibSection.dsBmih;
  if (core) {
    h = wine::BITMAPINFOHEADER{sizeof(wine::BITMAPINFOHEADER), width, height, 1, depth, wine::BI_RGB, 0, 0, 0, 0, 0};
  } else {
    // Copies the first 40 bytes even of a longer header, so biSize still tells the caller's header
    // size.
    std::memcpy(&h, &info->bmiHeader, sizeof h);
  }
  h.biSizeImage = imageSize;
  dib->dibSection.dsBitfields[0] = masked ? masks.red : 0;
  dib->dibSection.dsBitfields[1] = masked ? masks.green : 0;
  dib->dibSection.dsBitfields[2] = masked ? masks.blue : 0;
  dib->dibSection.dshSection = section;
  dib->dibSection.dsOffset = offset;
  dib->alphaMask = alpha;
  dib->bitmap = handle;
  dib->surface = surface;
  // Ownership of the view and our own block passes to the record here;
  // PELLAR_BITMAP_DeleteDIBSection frees them.
  dib->view = store.view;
  dib->ownBits = store.own;
  bmp->dib = dib;
  if (bitsOut != nullptr) *bitsOut = surface->pixels;
  wine::GDI_ReleaseObj(handle);
  return handle;
}

// Wraps the caller's scan lines in a temporary SDL surface and blits that into the bitmap, leaving
// format conversion to the blit. Returns the number of lines used, or 0 on failure.
INT PELLAR_BITMAP_SetDIBits(wine::BITMAPOBJ* bmp, wine::DC*, UINT startScan, UINT lines, LPCVOID bits,
                            const wine::BITMAPINFO* info, UINT colourUse, wine::HBITMAP) {
  LONG width = 0, height = 0;
  WORD depth = 0, compression = 0;
  if (info == nullptr || wine::DIB_GetBitmapInfo(&info->bmiHeader, &width, &height, &depth, &compression) < 0) {
    return 0;
  }
  const bool topDown = height < 0;
  // Widened before negation, because the lowest 32-bit value has no positive counterpart.
  const std::int64_t fullHeight = topDown ? -std::int64_t{height} : height;
  if (lines == 0 || startScan >= fullHeight || width <= 0) return 0;
  // Cuts the run at the image's end: 20 lines from scan 90 of 100 become 10. The check above
  // ensures the difference is positive.
  lines = static_cast<UINT>(std::min<std::int64_t>(lines, fullHeight - startScan));
  // SDL reads 15-bit pixels as 16 bits, as the caller lays them out.
  const auto sourcePitch = static_cast<std::int64_t>(get_dib_width_bytes(static_cast<std::uint64_t>(width), depth));
  if (sourcePitch > kMaxPitch || lines > 0x8000) return 0;

  if (bmp->physBitmap == nullptr && !PELLAR_DC_AllocBitmap(bmp, nullptr, 0)) return 0;
  auto* target = static_cast<SDL_Surface*>(bmp->physBitmap);
  // Tested after the allocation, so a call without bits still leaves the bitmap with a surface.
  if (bits == nullptr) return 0;

  std::vector<SDL_Color> colours;
  Masks masks;
  if (depth == 1 || depth == 4 || depth == 8) {
    colours = PELLAR_DIB_BuildColorMap(info, depth, colourUse, target);
  } else if (depth == 15 || depth == 16 || depth == 24 || depth == 32) {
    masks = DibMasks(info, depth, compression);
  } else {
    return 0;
  }
  // The surface only borrows the caller's bits, which serve as the blit's source; freeing it below
  // leaves them in place.
  SDL_Surface* source = SDL_CreateRGBSurfaceFrom(const_cast<void*>(bits), width, static_cast<int>(lines), depth,
                                                 static_cast<int>(sourcePitch), masks.red, masks.green, masks.blue, 0);
  if (source == nullptr) return 0;
  if (!colours.empty()) SDL_SetColors(source, colours.data(), 0, static_cast<int>(colours.size()));
  // Scan lines count from the bottom while surface rows count from the top: 20 lines from scan 10
  // of 100 land at row 70.
  const std::int64_t row = fullHeight - startScan - lines;
  PELLAR_BlitSurface(source, 0, 0, target, 0, static_cast<int>(row), width, static_cast<int>(lines), !topDown);
  SDL_FreeSurface(source);
  return static_cast<INT>(lines);
}

UINT PELLAR_BITMAP_SetDIBColorTable(wine::BITMAPOBJ* bmp, wine::DC*, UINT start, UINT count,
                                    const wine::RGBQUAD* colours) {
  auto* surface = static_cast<SDL_Surface*>(bmp->physBitmap);
  if (surface == nullptr || colours == nullptr || surface->format->palette == nullptr) return 0;
  // Only entries the surface's palette has.
  const UINT size = static_cast<UINT>(surface->format->palette->ncolors);
  if (start >= size) return 0;
  // Subtracting from size cannot wrap, as start is below it; with 256 entries, start 250 and count
  // 10 leave 6.
  count = std::min(count, size - start);
  std::vector<SDL_Color> entries(count);
  for (UINT i = 0; i < count; ++i) entries[i] = SDL_Color{colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
  // Only the logical palette changes, the one used when blitting from this surface.
  SDL_SetPalette(surface, SDL_LOGPAL, entries.data(), static_cast<int>(start), static_cast<int>(count));
  return 0;
}

void PELLAR_BITMAP_DeleteDIBSection(wine::BITMAPOBJ* bmp) {
  // gdi32 has freed the surface laid over these bytes already.
  if (auto* dib = static_cast<PellarDib*>(bmp->dib)) {
    if (dib->view) wine::UnmapViewOfFile(dib->view);
    std::free(dib->ownBits);
  }
  // The record came from this heap in PELLAR_CreateDIBSection, so it must go back there, after the
  // pointers inside it have been used.
  wine::HeapFree(wine::GetProcessHeap(), 0, bmp->dib);
  bmp->dib = nullptr;
}

namespace {

INT GetDIBitsNone(wine::BITMAPOBJ*, wine::DC*, UINT, UINT, LPVOID, wine::BITMAPINFO*, UINT, wine::HBITMAP) {
  return 0;
}
UINT GetDIBColorTableNone(wine::BITMAPOBJ*, wine::DC*, UINT, UINT, wine::RGBQUAD*) { return 0; }
INT LockNothing(wine::BITMAPOBJ*, INT, BOOL) { return 0; }
void UnlockNothing(wine::BITMAPOBJ*, BOOL) {}

}  // namespace

// Filled by position, so the entries must keep the order of the BITMAP_DRIVER members.
const wine::BITMAP_DRIVER PELLAR_BITMAP_Driver = {
    PELLAR_BITMAP_SetDIBits,        GetDIBitsNone, PELLAR_BITMAP_DeleteDIBSection,
    PELLAR_BITMAP_SetDIBColorTable, GetDIBColorTableNone, LockNothing, UnlockNothing,
};

INT PELLAR_SetDIBitsToDevice(wine::DC*, INT, INT, DWORD, DWORD, INT, INT, UINT, UINT, LPCVOID, const wine::BITMAPINFO*,
                             UINT) {
  return 0;
}
