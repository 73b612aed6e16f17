// DirectDraw HAL: the DCI escape, the HAL record with its callback tables, the
// driver-information lookup by GUID, and surfaces backed by DIB sections or by
// the SDL video surface.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "pellar_private.h"
#include "wine/debug.h"

// Answers DirectDraw's requests to its display driver. The escape checks and copies a DCI command;
// the create-driver command completes the global HAL record and passes it to DirectDraw through
// the function table that DDNEWCALLBACKFNS registered, so that registration has to come first.
// Further calls then arrive through the callback tables the record points to. CreateSurface
// remembers the first primary surface in globals, and Unlock, Flip and DestroySurface compare
// against them. One recursive lock covers attaching and deleting DIB sections, while PellarLock
// covers reads of the mode table.
WINE_DEFAULT_DEBUG_CHANNEL(pellar);

// The entries are positional: a null holds the place of a callback this driver does not supply, so
// removing one would bind the later functions to the wrong slots.
DDHAL_DDCALLBACKS hal_ddcallbacks = {
    sizeof(DDHAL_DDCALLBACKS), 0x3FF,   PELLAR_DDHAL_DestroyDriver, PELLAR_DDHAL_CreateSurface, nullptr,
    PELLAR_DDHAL_SetMode,      nullptr, nullptr,                    PELLAR_DDHAL_CreatePalette, nullptr,
    nullptr,                   nullptr};

DDHAL_DDSURFACECALLBACKS hal_ddsurfcallbacks = {
    sizeof(DDHAL_DDSURFACECALLBACKS), 0x3FFF, PELLAR_DDHAL_DestroySurface, PELLAR_DDHAL_Flip, nullptr,
    PELLAR_DDHAL_Lock,               PELLAR_DDHAL_Unlock, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,                         nullptr, PELLAR_DDHAL_SetPalette};

namespace {
// Shared body of the four palette callbacks: it reports success and claims the call, but stores no
// palette data.
DWORD PaletteHandled(DDHAL_PALETTEDATA* data) {
  data->ddRVal = DD_OK;
  return DDHAL_DRIVER_HANDLED;
}
}  // namespace

DDHAL_DDPALETTECALLBACKS hal_ddpalcallbacks = {sizeof(DDHAL_DDPALETTECALLBACKS), 3, PELLAR_DDHAL_DestroyPalette,
                                               PELLAR_DDHAL_SetPaletteEntries};

// Head of the linked list that PELLAR_DDHAL_GetDriverInfo searches. While it is null, every GUID
// is answered with DDERR_CURRENTLYNOTAVAIL.
DriverInfoEntry* sdldevice = nullptr;

DDHALINFO hal_info = [] {
  DDHALINFO info{};
  info.dwSize = sizeof(DDHALINFO);
  info.lpDDCallbacks = &hal_ddcallbacks;
  info.lpDDSurfaceCallbacks = &hal_ddsurfcallbacks;
  info.lpDDPaletteCallbacks = &hal_ddpalcallbacks;
  info.ddCaps.dwSize = sizeof(DDCORECAPS);
  info.ddCaps.dwCaps2 = 0x00421A01;
  info.ddCaps.dwPalCaps = 0x14;
  info.ddCaps.ddsCaps.dwCaps = 0x3000DB74;
  info.GetDriverInfo = PELLAR_DDHAL_GetDriverInfo;
  info.dwFlags = 7;
  // The address of the list head is stored, not its value, so entries added later are still
  // reachable through the record.
  info.lpPDevice = &sdldevice;
  return info;
}();

// Borrowed pointers to the current primary surface, null when there is none. CreateSurface sets
// them together and DestroySurface clears them together; code that tests only the first relies on
// that.
DDRAWI_DDRAWSURFACE_LCL* PELLAR_DD_Primary = nullptr;
DDRAWI_DDRAWSURFACE_GBL* PELLAR_DD_PrimaryGbl = nullptr;
UINT_PTR PELLAR_DD_PrimaryDIB = 0;

namespace {

HWND PELLAR_DD_PrimaryWnd = nullptr;
WORD PELLAR_DD_UserClass = 0;
constexpr WORD kWineDDrawAtom = 0xC0DD;  // the atom of "WINE_DDRAW"
// Points at the caller's own table rather than a copy, so that table must stay alive for as long
// as lpSetInfo may be called.
const DDHALDDRAWFNS* ddraw_fns = nullptr;
UINT_PTR ddraw_ver = 0;

// The mutex is built on first use, so it works even during static initialisation. It is recursive
// so that a thread inside PELLAR_HoldDibs can still create or destroy a surface without
// deadlocking itself.
std::recursive_mutex& DibLock() {
  static std::recursive_mutex lock;
  return lock;
}

// The BITMAPINFO of a surface's description: top-down, its bit count; bit
// fields for 16 and 32 bits, else BI_RGB with a zeroed colour table for the
// palettised depths.
std::vector<BYTE> SurfaceBitmapInfo(const DDSURFACEDESC2* desc) {
  const DWORD bpp = desc->ddpfPixelFormat.dwRGBBitCount;
  const bool fields = bpp == 16 || bpp == 32;
  const std::size_t colours = bpp <= 8 ? std::size_t{1} << bpp : 0;
  // With a 40-byte header, 8 bits give 40 + 256 * 4 = 1064 bytes, 16 bits give 40 + 3 * 4 = 52,
  // and 24 bits need the header alone. The vector zeroes the colour table.
  std::vector<BYTE> bytes(sizeof(wine::BITMAPINFOHEADER) + (fields ? 3 * sizeof(DWORD) : 0) +
                          colours * sizeof(wine::RGBQUAD));
  wine::BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = static_cast<LONG>(desc->dwWidth);
  // A negative height is how a DIB says that its first row in memory is the top one, which is the
  // DirectDraw layout.
  header.biHeight = -static_cast<LONG>(desc->dwHeight);
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bpp);
  header.biCompression = fields ? wine::BI_BITFIELDS : wine::BI_RGB;
  // Widened to 64 bits before multiplying. With rows of at most 0xFFFF bytes and at most 0x7FFF
  // rows the product stays below 2^31, so the cast loses nothing.
  header.biSizeImage = static_cast<DWORD>(bpp / 8 * std::uint64_t{desc->dwWidth} * desc->dwHeight);
  std::memcpy(bytes.data(), &header, sizeof header);
  if (fields) {
    const DWORD masks[3] = {desc->ddpfPixelFormat.dwRBitMask, desc->ddpfPixelFormat.dwGBitMask,
                            desc->ddpfPixelFormat.dwBBitMask};
    // BI_BITFIELDS expects the masks directly after the header, in the order red, green, blue.
    std::memcpy(bytes.data() + sizeof header, masks, sizeof masks);
  }
  return bytes;
}

// Makes the DIB section behind a surface, when it has none, through gdi32 on a
// "DISPLAY" DC, so that the surface is a bitmap like any other (it can be
// selected into a DC).
void PELLAR_DDHAL_CreateDIB(DDRAWI_DDRAWSURFACE_LCL* surface, const DDSURFACEDESC2* desc) {
  DDRAWI_DDRAWSURFACE_GBL* gbl = surface->lpGbl;
  // The bitmap handle is kept in lpGblMore, so a surface without that record cannot own a section.
  // One that already has a handle is left alone, which keeps a second call from leaking the first
  // bitmap.
  if (gbl == nullptr || gbl->lpGblMore == nullptr || gbl->lpGblMore->hKernelSurface != 0) return;
  const DWORD bpp = desc->ddpfPixelFormat.dwRGBBitCount;
  const std::uint64_t stride = get_dib_width_bytes(desc->dwWidth, bpp);
  const bool givenPitch = (desc->dwFlags & DDSD_PITCH) != 0;
  const bool givenBits = (desc->dwFlags & DDSD_LPSURFACE) != 0 && desc->lpSurface != nullptr;
  // Given memory without a pitch is read with the DWORD-aligned row, the row
  // the surface record then reports.
  const std::uint64_t pitch = givenPitch ? static_cast<std::uint64_t>(std::max<LONG>(desc->lPitch, 0)) : stride;
  // Sizes that a bitmap cannot describe, or a given pitch shorter than a row, make no section.
  if (desc->dwWidth == 0 || desc->dwHeight == 0 || stride == 0 || pitch < stride || desc->dwWidth > 0x7FFF ||
      desc->dwHeight > 0x7FFF || pitch > 0xFFFF) {
    ERR("CreateDIBSection failed!\n");
    return;
  }
  const std::vector<BYTE> info = SurfaceBitmapInfo(desc);
  void* bits = nullptr;
  wine::HBITMAP bitmap = nullptr;
  // The DC is needed only for this one call. If it cannot be made, bitmap stays null and the
  // common error exit below is taken.
  if (HDC display = wine::CreateDCA("DISPLAY", nullptr, nullptr, nullptr)) {
    bitmap = wine::DIB_CreateDIBSection(display, reinterpret_cast<const wine::BITMAPINFO*>(info.data()),
                                        wine::DIB_RGB_COLORS, &bits, nullptr, 0,
                                        givenPitch || givenBits ? static_cast<DWORD>(pitch) : 0,
                                        givenBits ? desc->lpSurface : nullptr);
    wine::DeleteDC(display);
  }
  if (bitmap == nullptr) {
    ERR("CreateDIBSection failed!\n");
    return;
  }
  // Handle, address and pitch change under the lock, so a thread between PELLAR_HoldDibs and
  // PELLAR_ReleaseDibs does not see them half updated.
  std::lock_guard hold(DibLock());
  gbl->lpGblMore->hKernelSurface = reinterpret_cast<UINT_PTR>(bitmap);
  gbl->fpVidMem = reinterpret_cast<FLATPTR>(bits);
  gbl->lPitch = static_cast<LONG>(pitch);
}

// The handle is cleared before the bitmap is deleted, so the record does not go on naming a dead
// object, and a repeated call finds 0 and does nothing.
void DeleteDib(DDRAWI_DDRAWSURFACE_GBL_MORE* more) {
  std::lock_guard hold(DibLock());
  auto bitmap = reinterpret_cast<wine::HBITMAP>(more->hKernelSurface);
  more->hKernelSurface = 0;
  if (bitmap != nullptr) wine::DeleteObject(bitmap);
}

// Execute buffers hold no pixels, and FOURCC formats cannot be described by the plain bit count
// and masks that SurfaceBitmapInfo writes.
bool WantsDib(const DDSURFACEDESC2* desc) {
  if (desc->ddsCaps.dwCaps & DDSCAPS_EXECUTEBUFFER) return false;
  return (desc->ddpfPixelFormat.dwFlags & (DDPF_FOURCC | 0x200000)) == 0;
}

// Memory supplied by the caller is enough by itself; otherwise one of the four capabilities is
// required. A plain off-screen surface without its own memory therefore gets no section, and
// CreateSurface leaves it to DirectDraw.
bool CanHaveDib(const DDSURFACEDESC2* desc) {
  return (desc->dwFlags & DDSD_LPSURFACE) != 0 ||
         (desc->ddsCaps.dwCaps &
          (DDSCAPS_PRIMARYSURFACE | DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE | DDSCAPS_ZBUFFER)) != 0;
}

}  // namespace

// Follows the surface's bitmap handle to its section and returns a borrowed pointer, or null if
// any link is absent. The GDI object is released before returning, so the pointer is good only
// while the bitmap exists; holding the DIB lock keeps DeleteDib on other threads from removing it.
SurfaceDib* PELLAR_SurfaceDib(const DDRAWI_DDRAWSURFACE_LCL* surface) {
  if (surface == nullptr || surface->lpGbl == nullptr || surface->lpGbl->lpGblMore == nullptr) return nullptr;
  auto handle = reinterpret_cast<wine::HBITMAP>(surface->lpGbl->lpGblMore->hKernelSurface);
  if (handle == nullptr) return nullptr;
  auto* bmp = reinterpret_cast<wine::BITMAPOBJ*>(wine::GDI_GetObjPtr(handle, wine::BITMAP_MAGIC));
  if (bmp == nullptr) return nullptr;
  auto* dib = static_cast<SurfaceDib*>(bmp->dib);
  wine::GDI_ReleaseObj(handle);
  // A section without an SDL surface counts as none, which is why Lock can use dib->surface
  // without a test.
  return dib != nullptr && dib->surface != nullptr ? dib : nullptr;
}

// Each hold needs a matching release on the same thread; holds may nest.
void PELLAR_HoldDibs() { DibLock().lock(); }
void PELLAR_ReleaseDibs() { DibLock().unlock(); }

// ---- the escape ----------------------------------------------------------------

// Every input and output is checked against the size of the record it claims to be.
int PELLAR_ExtEscape(void*, int escape, int inSize, const void* inData, int outSize, void* outData) {
  if (inData == nullptr || inSize < 0) return 0;
  if (escape == QUERYESCSUPPORT) {
    DWORD asked = 0;
    if (static_cast<std::size_t>(inSize) < sizeof asked) return 0;
    std::memcpy(&asked, inData, sizeof asked);
    return asked == DCICOMMAND ? 256 : 0;
  }
  if (escape == DCICOMMAND) {
    DCICMD command;
    if (static_cast<std::size_t>(inSize) < sizeof command) return 0;
    // Copied into a local because the caller's buffer need not be aligned for a DCICMD.
    std::memcpy(&command, inData, sizeof command);
    if (command.dwVersion != DD_VERSION) return 0;
    // A null output buffer is passed on with size 0, whatever size the caller claimed.
    return PELLAR_DCICommand(inSize, &command, outData ? outSize : 0, outData);
  }
  return 0;
}

// Each command that returns data tests the output size before writing to it. FALSE means an
// unknown command, a buffer that is too small or an unusable parameter.
BOOL PELLAR_DCICommand(int, const DCICMD* command, int outSize, void* out) {
  const auto fits = [&](std::size_t size) { return out != nullptr && outSize >= 0 && std::size_t(outSize) >= size; };
  switch (command->dwCommand) {
    case DDCREATEDRIVEROBJECT: {
      if (!fits(sizeof(UINT_PTR))) return FALSE;
      // The 3D and video mode setup and the memory figures must be in hal_info before lpSetInfo
      // receives it. If no function table has been registered, that hand-over is skipped and the
      // command still succeeds.
      if (pellaroptions.Enable3D) PELLAR_SDLGL_CreateDriver(&hal_info);
      PELLAR_VidMode_SetupHALInfo(&hal_info);
      hal_info.ddCaps.dwVidMemTotal = hal_info.ddCaps.dwVidMemFree = PELLAR_GetMacOSMaxAvailableVRAM();
      if (ddraw_fns && ddraw_fns->lpSetInfo) ddraw_fns->lpSetInfo(&hal_info, FALSE);
      // Copied through a UINT_PTR so that exactly the number of bytes checked above is written.
      const UINT_PTR instance = hal_info.hInstance;
      std::memcpy(out, &instance, sizeof instance);
      return TRUE;
    }
    case DDGET32BITDRIVERNAME: {
      if (!fits(sizeof(DD32BITDRIVERDATA))) return FALSE;
      DD32BITDRIVERDATA data{};
      std::strcpy(data.szName, "pellar");
      std::strcpy(data.szEntryPoint, "DriverInit");
      std::memcpy(out, &data, sizeof data);
      return TRUE;
    }
    case DDNEWCALLBACKFNS: {
      const auto* fns = reinterpret_cast<const DDHALDDRAWFNS*>(command->dwParam1);
      // A larger table is accepted, since its leading part has the known layout; in a smaller one
      // lpSetInfo could lie beyond the end.
      if (fns == nullptr || fns->dwSize < sizeof(DDHALDDRAWFNS)) return FALSE;
      ddraw_fns = fns;
      return TRUE;
    }
    case DDVERSIONINFO: {
      ddraw_ver = command->dwParam1;
      if (!fits(sizeof(DDVERSIONDATA))) return FALSE;
      DDVERSIONDATA data{};
      data.dwHALVersion = 0x700;
      std::memcpy(out, &data, sizeof data);
      return TRUE;
    }
    default: return FALSE;
  }
}

// ---- HAL callbacks ---------------------------------------------------------------

DWORD PELLAR_DDHAL_DestroyDriver(DDHAL_DESTROYDRIVERDATA* data) {
  PELLAR_VidMode_ReleaseHALInfo();
  data->ddRVal = DD_OK;
  return DDHAL_DRIVER_HANDLED;
}

DWORD PELLAR_DDHAL_CreatePalette(DDHAL_PALETTEDATA* data) { return PaletteHandled(data); }
DWORD PELLAR_DDHAL_SetPalette(DDHAL_PALETTEDATA* data) { return PaletteHandled(data); }
DWORD PELLAR_DDHAL_DestroyPalette(DDHAL_PALETTEDATA* data) { return PaletteHandled(data); }
DWORD PELLAR_DDHAL_SetPaletteEntries(DDHAL_PALETTEDATA* data) { return PaletteHandled(data); }

// The result word is set on every path: accepted, refused, or a mode index the
// table does not have.
DWORD PELLAR_DDHAL_SetMode(DDHAL_SETMODEDATA* data) {
  DEVMODEA devmode{};
  {
    // The mode is copied out under the lock, which is released before the display change, so the
    // change does not run with the mode table held.
    PellarLock lock;
    if (data->dwModeIndex >= static_cast<DWORD>(video_modes_available)) {
      data->ddRVal = DDERR_INVALIDPARAMS;
      return DDHAL_DRIVER_NOTHANDLED;
    }
    const DDHALMODEINFO& m = video_modes_list[data->dwModeIndex];
    devmode.dmSize = sizeof devmode;
    devmode.dmBitsPerPel = m.dwBPP;
    devmode.dmPelsWidth = m.dwWidth;
    devmode.dmPelsHeight = m.dwHeight;
    devmode.dmDisplayFlags = 0;
    devmode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS;
    // The refresh rate counts only when its bit is in dmFields; without it the choice is left to
    // the mode change.
    if (data->useRefreshRate) {
      devmode.dmDisplayFrequency = m.wRefreshRate;
      devmode.dmFields |= DM_DISPLAYFREQUENCY;
    }
  }
  const BOOL accepted = PELLAR_ChangeDisplayMode(&devmode);
  data->ddRVal = accepted ? DD_OK : DDERR_UNSUPPORTEDMODE;
  return accepted;
}

// Gives the listed surfaces their sections first, then decides who owns the call. Surfaces that
// are neither primary nor back buffer return NOTHANDLED with DD_OK, so DirectDraw carries on with
// its own handling; a primary or back buffer is completed here and claimed.
DWORD PELLAR_DDHAL_CreateSurface(DDHAL_CREATESURFACEDATA* data) {
  DDSURFACEDESC2* desc = data->lpDDSurfaceDesc;
  if (desc == nullptr || (data->dwSCnt > 0 && data->lplpSList == nullptr)) {
    data->ddRVal = DDERR_INVALIDPARAMS;
    return DDHAL_DRIVER_HANDLED;
  }
  if (WantsDib(desc) && CanHaveDib(desc)) {
    for (DWORD i = 0; i < data->dwSCnt; ++i) {
      if (data->lplpSList[i]) PELLAR_DDHAL_CreateDIB(data->lplpSList[i], desc);
    }
  }
  DDRAWI_DDRAWSURFACE_LCL* surface = data->dwSCnt ? data->lplpSList[0] : nullptr;
  const DWORD caps = desc->ddsCaps.dwCaps;
  if (surface == nullptr || (caps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_BACKBUFFER)) == 0) {
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_NOTHANDLED;
  }
  // A further primary becomes an alias of the existing one: it takes over its size, address and
  // pitch, replacing any address and pitch the loop above stored, and the globals keep naming the
  // first surface.
  if ((caps & DDSCAPS_PRIMARYSURFACE) && PELLAR_DD_Primary != nullptr) {
    if (PELLAR_DD_Primary->ddsCaps.dwCaps & DDSCAPS_3DDEVICE) {
      surface->dwReserved1 = PELLAR_DD_Primary->dwReserved1;
      desc->ddsCaps.dwCaps |= DDSCAPS_3DDEVICE;
    }
    desc->dwWidth = PELLAR_DD_PrimaryGbl->wWidth;
    desc->dwHeight = PELLAR_DD_PrimaryGbl->wHeight;
    surface->lpGbl->fpVidMem = PELLAR_DD_PrimaryGbl->fpVidMem;
    surface->lpGbl->lPitch = PELLAR_DD_PrimaryGbl->lPitch;
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_HANDLED;
  }
  if (caps & DDSCAPS_PRIMARYSURFACE) {
    PELLAR_DD_Primary = surface;
    PELLAR_DD_PrimaryGbl = surface->lpGbl;
    // Read after the loop above has created the section, otherwise it would record 0.
    // DestroySurface uses it to recognise a surface that shares this bitmap.
    PELLAR_DD_PrimaryDIB = surface->lpGbl->lpGblMore ? surface->lpGbl->lpGblMore->hKernelSurface : 0;
    PELLAR_DD_PrimaryWnd = surface->hWnd;
    PELLAR_DD_UserClass = kWineDDrawAtom;
    const DWORD caps3 = surface->lpSurfMore ? surface->lpSurfMore->ddsCapsEx.dwCaps3 : 0;
    // The low five bits hold the sample type and the next three the quality: 0x44 gives type 4 and
    // quality 2.
    PELLAR_MultiSampleType = static_cast<std::int32_t>(caps3 & 0x1F);
    PELLAR_MultiSampleQuality = static_cast<std::int32_t>((caps3 >> 5) & 0x7);
    if (!PELLAR_RealChangeDisplayModeForPrimarySurface()) {
      surface->lpGbl->fpVidMem = 0;
      surface->lpGbl->lPitch = 0;
      data->ddRVal = DDERR_INVALIDSURFACETYPE;
      return DDHAL_DRIVER_HANDLED;
    }
  }
  // Asked for after the mode change, because SDL's current surface may then be a different one.
  // Its pixels replace the section's address, so in 2D the primary and the back buffer share the
  // screen's memory; without a video surface the section's address stays.
  if (SDL_Surface* screen = SDL_GetVideoSurface()) {
    surface->lpGbl->fpVidMem = reinterpret_cast<FLATPTR>(screen->pixels);
    surface->lpGbl->lPitch = screen->pitch;
  }
  data->ddRVal = DD_OK;
  return DDHAL_DRIVER_HANDLED;
}

DWORD PELLAR_DDHAL_DestroySurface(DDHAL_DESTROYSURFACEDATA* data) {
  DDRAWI_DDRAWSURFACE_LCL* surface = data->lpDDSurface;
  DDRAWI_DDRAWSURFACE_GBL_MORE* more = surface && surface->lpGbl ? surface->lpGbl->lpGblMore : nullptr;
  if (surface != nullptr && surface == PELLAR_DD_Primary) {
    PELLAR_DD_Primary = nullptr;
    PELLAR_DD_PrimaryGbl = nullptr;
    PELLAR_DD_PrimaryWnd = nullptr;
    PELLAR_DD_PrimaryDIB = 0;
    PELLAR_DD_UserClass = 0;
  } else if (surface != nullptr && (surface->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) && more &&
             more->hKernelSurface != 0 && more->hKernelSurface == PELLAR_DD_PrimaryDIB) {
    more->hKernelSurface = 0;  // the primary's section, shared: it goes with the primary
  }
  // In the shared case the handle is already 0 here, so DeleteDib leaves the primary's bitmap
  // alone.
  if (more) DeleteDib(more);
  data->ddRVal = DD_OK;
  return DDHAL_DRIVER_HANDLED;
}

// With 3D off, front and back buffers hand out the SDL screen; other surfaces hand out their
// section's pixels. NOTHANDLED means that neither was available and lpSurfData was not set.
DWORD PELLAR_DDHAL_Lock(DDHAL_LOCKDATA* data) {
  DDRAWI_DDRAWSURFACE_LCL* surface = data->lpDDSurface;
  data->ddRVal = DD_OK;
  if (!pellaroptions.Enable3D && (surface->ddsCaps.dwCaps & (DDSCAPS_FRONTBUFFER | DDSCAPS_BACKBUFFER))) {
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (screen == nullptr) return DDHAL_DRIVER_NOTHANDLED;
    // SDL guarantees the pixels pointer only while the surface is locked, so it is read after this
    // call. Unlock repeats the same capability test to keep the lock balanced.
    SDL_LockSurface(screen);
    data->lpSurfData = screen->pixels;
    return DDHAL_DRIVER_HANDLED;
  }
  if (SurfaceDib* dib = PELLAR_SurfaceDib(surface)) {
    data->lpSurfData = dib->surface->pixels;
    return DDHAL_DRIVER_HANDLED;
  }
  return DDHAL_DRIVER_NOTHANDLED;
}

DWORD PELLAR_DDHAL_Unlock(DDHAL_UNLOCKDATA* data) {
  DDRAWI_DDRAWSURFACE_LCL* surface = data->lpDDSurface;
  data->ddRVal = DD_OK;
  DWORD handled = DDHAL_DRIVER_NOTHANDLED;
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (!pellaroptions.Enable3D && (surface->ddsCaps.dwCaps & (DDSCAPS_FRONTBUFFER | DDSCAPS_BACKBUFFER)) &&
      screen != nullptr) {
    SDL_UnlockSurface(screen);
    handled = DDHAL_DRIVER_HANDLED;
  } else if (PELLAR_SurfaceDib(surface) != nullptr) {
    handled = DDHAL_DRIVER_HANDLED;
  }
  // SDL must not update a locked screen, so this follows the unlock. Four zeros mean the whole
  // screen. Only the primary is shown at once; writes to a back buffer wait for Flip.
  if (!pellaroptions.Enable3D && surface == PELLAR_DD_Primary && screen != nullptr) SDL_UpdateRect(screen, 0, 0, 0, 0);
  return handled;
}

// No surface pointers are exchanged: in 2D both buffers already lie in the screen's memory, so
// showing it is enough. Flipping anything but the primary succeeds without doing any work.
DWORD PELLAR_DDHAL_Flip(DDHAL_FLIPDATA* data) {
  if (data->lpSurfCurr != nullptr && data->lpSurfCurr == PELLAR_DD_Primary) {
    if (pellaroptions.Enable3D) {
      SDL_GL_SwapBuffers();
    } else if (SDL_Surface* screen = SDL_GetVideoSurface()) {
      SDL_UpdateRect(screen, 0, 0, 0, 0);
    }
  }
  data->ddRVal = DD_OK;
  return DDHAL_DRIVER_HANDLED;
}

DWORD PELLAR_DDHAL_GetDriverInfo(DDHAL_GETDRIVERINFODATA* data) {
  for (const DriverInfoEntry* entry = sdldevice; entry; entry = entry->next) {
    if (!(*entry->guid == data->guidInfo)) continue;
    data->dwActualSize = entry->size;
    // Copies no more than the caller has room for, while dwActualSize reports the full size: with
    // 40 bytes expected and an entry of 56, 40 are copied and 56 is reported. A null lpvData makes
    // the call a size query.
    if (data->lpvData) std::memcpy(data->lpvData, entry->data, std::min(data->dwExpectedSize, entry->size));
    data->ddRVal = DD_OK;
    return DDHAL_DRIVER_HANDLED;
  }
  data->ddRVal = DDERR_CURRENTLYNOTAVAIL;
  // A miss is still claimed as handled; the caller learns of it from ddRVal.
  return DDHAL_DRIVER_HANDLED;
}

// Rewrites the mode part of hal_info and announces it again, with TRUE to mark a reset of a record
// already known. An index outside the table changes nothing. The lock is held through lpSetInfo,
// so that callback runs with PellarLock taken.
void PELLAR_DDHAL_SwitchMode(DWORD modeIndex, FLATPTR primary, LPVOID heaps) {
  PellarLock lock;
  if (modeIndex >= static_cast<DWORD>(video_modes_available)) return;
  const DDHALMODEINFO& m = video_modes_list[modeIndex];
  hal_info.dwModeIndex = modeIndex;
  hal_info.dwMonitorFrequency = m.wRefreshRate;
  hal_info.vmiData.fpPrimary = primary;
  hal_info.vmiData.dwDisplayWidth = m.dwWidth;
  hal_info.vmiData.dwDisplayHeight = m.dwHeight;
  hal_info.vmiData.lDisplayPitch = m.lPitch;
  DDPIXELFORMAT& pf = hal_info.vmiData.ddpfDisplay;
  // Cleared first so that fields not set below do not keep values from the previous mode.
  pf = {};
  pf.dwSize = m.dwBPP ? sizeof(DDPIXELFORMAT) : 0;
  pf.dwFlags = (m.wFlags & 1) ? DDPF_PALETTEINDEXED8 : 0;
  // Depths above 24 are reported as 24, so a 32-bit mode gives 24 while 16 stays 16.
  pf.dwRGBBitCount = std::min<DWORD>(m.dwBPP, 24);
  pf.dwRBitMask = m.dwRBitMask;
  pf.dwGBitMask = m.dwGBitMask;
  pf.dwBBitMask = m.dwBBitMask;
  hal_info.vmiData.dwNumHeaps = heaps ? 1 : 0;
  hal_info.vmiData.pvmList = heaps;
  if (ddraw_fns && ddraw_fns->lpSetInfo) ddraw_fns->lpSetInfo(&hal_info, TRUE);
}

// Returns the largest video memory, in bytes, among the renderers that can drive the main display.
// A failed query or an empty list gives 0.
DWORD PELLAR_GetMacOSMaxAvailableVRAM() {
  mac::CGLRendererInfoObj info = nullptr;
  GLint count = 0;
  if (mac::CGLQueryRendererInfo(mac::CGDisplayIDToOpenGLDisplayMask(mac::CGMainDisplayID()), &info, &count) !=
      mac::kCGLNoError) {
    return 0;
  }
  GLint best = 0;
  for (GLint i = 0; i < count; ++i) {
    GLint memory = 0;
    // A renderer that cannot report its memory is skipped, so it does not spoil the result of the
    // others.
    if (mac::CGLDescribeRenderer(info, i, mac::kCGLRPVideoMemory, &memory) == mac::kCGLNoError) {
      best = std::max(best, memory);
    }
  }
  // The renderer list belongs to the caller after a successful query and has to be freed here.
  mac::CGLDestroyRendererInfo(info);
  return static_cast<DWORD>(best);
}
