// Display modes: the requested mode, the mode cache (also DirectDraw's HAL mode
// table), and the real SDL mode set, which waits until drawing needs it.
#include <cstring>
#include <memory>
#include <vector>

#include "pellar_private.h"
#include "wine/debug.h"
#include "wine/user.h"

// Keeps the mode that callers ask for apart from the mode the screen is in.
// PELLAR_ChangeDisplayMode only tests a request against the mode cache and stores it, and
// PELLAR_RealChangeDisplayModeForPrimarySurface calls for the SDL mode set later. The cache comes
// from SDL's fullscreen list, stored smallest first behind a zeroed record 0, and is published
// through video_modes_list and video_modes_available, which must change together under PellarLock.
// A PELLAR_VidMode_SetupHALInfo call needs a matching PELLAR_VidMode_ReleaseHALInfo, or replaced
// lists are never freed.
WINE_DEFAULT_DEBUG_CHANNEL(pellar);

std::int32_t PELLAR_VidMode_width = 0;
std::int32_t PELLAR_VidMode_height = 0;
std::int32_t PELLAR_VidMode_bpp = 0;
Uint32 PELLAR_VidMode_flags = 0;

// Borrowed from ModeCache::list, so it must be set again whenever that list is replaced. The count
// beside it includes record 0: six modes give 7.
DDHALMODEINFO* video_modes_list = nullptr;
std::int32_t video_modes_available = 0;
std::int32_t bUseVBlank = 1;
std::int32_t PELLAR_MultiSampleType = 0;
std::int32_t PELLAR_MultiSampleQuality = 0;
std::int32_t D3dMultiSample = 1;

namespace {

// Largest first, as SDL lists them.
SDL_Rect kDefaultModes[] = {{0, 0, 1600, 1200}, {0, 0, 1280, 1024}, {0, 0, 1152, 864},
                            {0, 0, 1024, 768},  {0, 0, 800, 600},   {0, 0, 640, 480}};

struct ModeCache {
  std::unique_ptr<DDHALMODEINFO[]> list;
  // Lists replaced while the host held a HAL record: the host may still read
  // them, so they live until it lets go of every record it was given.
  std::vector<std::unique_ptr<DDHALMODEINFO[]>> retired;
  // SetupHALInfo calls not yet matched by a release. Above zero, a replaced list goes to `retired`
  // instead of being freed.
  int hostHolds = 0;
  // Set even when SDL offers no mode, so EnsureCache does not ask again for an empty cache.
  bool built = false;
};

ModeCache& Cache() {
  static ModeCache cache;
  return cache;
}

// Comparing raw bytes works because both arrays start zeroed, so fields nobody sets are equal too.
// `count` includes record 0.
bool SameModes(const DDHALMODEINFO* a, const DDHALMODEINFO* b, int count) {
  for (int i = 0; i < count; ++i) {
    if (std::memcmp(&a[i], &b[i], sizeof(DDHALMODEINFO)) != 0) return false;
  }
  return true;
}

// Builds the cache from SDL's fullscreen list (the first time it is needed too,
// so that user32's mode calls work before DirectDraw exists).
void BuildFromSDL() {
  SDL_Rect** list = SDL_ListModes(nullptr, PELLAR_VidMode_flags | kSdlFullscreen);
  const int count = PELLAR_VidMode_CountModes(list);
  // SDL answers -1 instead of a list when any size will do. There is then nothing to enumerate, so
  // the fixed sizes stand in.
  if (count < 0) {
    SDL_Rect* defaults[std::size(kDefaultModes)];
    for (std::size_t i = 0; i < std::size(kDefaultModes); ++i) defaults[i] = &kDefaultModes[i];
    PELLAR_VidMode_build_video_mode_cache(defaults, static_cast<int>(std::size(defaults)));
  } else if (!PELLAR_VidMode_build_video_mode_cache(list, count)) {
    // No mode at all: an empty cache, which refuses every mode change.
    PellarLock lock;
    ModeCache& c = Cache();
    // Must come before the reset, which would otherwise free records the host may still be
    // reading.
    if (c.hostHolds > 0 && c.list) c.retired.push_back(std::move(c.list));
    c.list.reset();
    video_modes_list = nullptr;
    video_modes_available = 0;
  }
  Cache().built = true;
}

void EnsureCache() {
  // BuildFromSDL takes the lock again on this thread, so PellarLock has to allow nesting.
  PellarLock lock;
  if (!Cache().built) BuildFromSDL();
}

}  // namespace

int PELLAR_VidMode_CountModes(SDL_Rect** list) {
  if (list == reinterpret_cast<SDL_Rect**>(-1)) return -1;
  if (list == nullptr) return 0;
  int n = 0;
  while (list[n] != nullptr) ++n;
  return n;
}

// Returns FALSE and leaves the cache as it was when there is no mode or no video_info to take the
// pixel format from.
BOOL PELLAR_VidMode_build_video_mode_cache(SDL_Rect** rects, int count) {
  if (count < 1 || rects == nullptr || video_info == nullptr) return FALSE;
  auto list = std::make_unique<DDHALMODEINFO[]>(static_cast<std::size_t>(count) + 1);  // zeroed
  const SDL_PixelFormat* format = video_info->vfmt;
  for (int i = 0; i < count; ++i) {
    DDHALMODEINFO& m = list[static_cast<std::size_t>(i) + 1];
    // Reverses SDL's order. With the six default modes, i = 0 reads rects[5], 640x480, into record
    // 1, and 1600x1200 ends in record 6.
    const SDL_Rect& r = *rects[count - 1 - i];
    m.dwWidth = r.w;
    m.dwHeight = r.h;
    m.lPitch = 0;
    m.dwBPP = format->BitsPerPixel;
    m.wFlags = 0;
    // SDL's rectangles carry no refresh rate, so the same value is reported for every mode.
    m.wRefreshRate = 60;
    m.dwRBitMask = format->Rmask;
    m.dwGBitMask = format->Gmask;
    m.dwBBitMask = format->Bmask;
    m.dwAlphaBitMask = format->Amask;
  }
  PellarLock lock;
  ModeCache& c = Cache();
  c.built = true;
  // An unchanged list keeps its old array, so pointers already handed out stay current and nothing
  // needs retiring.
  if (c.list && video_modes_available == count + 1 && SameModes(c.list.get(), list.get(), count + 1)) return TRUE;
  if (c.hostHolds > 0 && c.list) c.retired.push_back(std::move(c.list));
  c.list = std::move(list);
  video_modes_list = c.list.get();
  video_modes_available = count + 1;
  return TRUE;
}

BOOL PELLAR_VidMode_SetupHALInfo(DDHALINFO* halInfo) {
  PellarLock lock;
  // Asks SDL again even if the cache is built. The lock spans the rebuild and both reads, so count
  // and pointer describe the same list.
  BuildFromSDL();
  halInfo->dwNumModes = static_cast<DWORD>(video_modes_available);
  halInfo->lpModeInfo = video_modes_list;
  ++Cache().hostHolds;
  return TRUE;
}

void PELLAR_VidMode_ReleaseHALInfo() {
  PellarLock lock;
  ModeCache& c = Cache();
  // The test keeps a surplus release from taking the count below zero. The current list is kept;
  // only replaced ones are freed.
  if (c.hostHolds > 0 && --c.hostHolds == 0) c.retired.clear();
}

BOOL PELLAR_ChangeDisplayMode(DEVMODEA* devmode) {
  if (devmode == nullptr || devmode->dmFields == 0 || devmode->dmPelsWidth == 0 || devmode->dmPelsHeight == 0 ||
      devmode->dmBitsPerPel == 0) {
    return FALSE;
  }
  EnsureCache();
  bool fits = false;
  {
    PellarLock lock;
    for (int i = 1; i < video_modes_available; ++i) {
      const DDHALMODEINFO& m = video_modes_list[i];
      // A mode at least as large both ways is enough: 1000x700 passes because of 1024x768, while
      // 1700x1000 fails against the default list. Colour depth is not compared.
      if (m.dwWidth >= devmode->dmPelsWidth && m.dwHeight >= devmode->dmPelsHeight) fits = true;
    }
  }
  if (!fits) return FALSE;
  PELLAR_VidMode_width = static_cast<std::int32_t>(devmode->dmPelsWidth);
  PELLAR_VidMode_height = static_cast<std::int32_t>(devmode->dmPelsHeight);
  PELLAR_VidMode_bpp = static_cast<std::int32_t>(devmode->dmBitsPerPel);
  const RECT rect{0, 0, PELLAR_VidMode_width, PELLAR_VidMode_height};
  wine::WIN_SetRectangles(wine::GetDesktopWindow(), &rect, &rect);
  return TRUE;
}

// user32 sees the modes from index 0 on; the cache's all-zero record 0 is
// DirectDraw's alone.
BOOL PELLAR_EnumDisplayModes(DEVMODEA* devmode, DWORD index) {
  if (devmode == nullptr) return FALSE;
  devmode->dmSize = sizeof(DEVMODEA);
  devmode->dmDriverExtra = 0;
  EnsureCache();
  PellarLock lock;
  // The first test matters for an empty cache, where 0 - 1 cast to DWORD would be huge and let any
  // index through. With 7 records, indexes 0 to 5 are valid.
  if (video_modes_available < 1 || index >= static_cast<DWORD>(video_modes_available - 1)) return FALSE;
  const DDHALMODEINFO& m = video_modes_list[index + 1];
  devmode->dmBitsPerPel = m.dwBPP;
  devmode->dmPelsWidth = m.dwWidth;
  devmode->dmPelsHeight = m.dwHeight;
  devmode->dmDisplayFlags = 0;
  devmode->dmDisplayFrequency = m.wRefreshRate;
  devmode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
  return TRUE;
}

BOOL PELLAR_RealChangeDisplayModeForPrimarySurface() {
  SDL_Surface* surface = nullptr;
  {
    PellarLock lock;
    // SDL reads these attributes when it creates the GL surface, so they must be set before
    // PELLAR_SetVideoMode. Type 1 takes the quality as a power of two, so quality 2 asks for 1 <<
    // 2 = 4 samples; other types are the sample count itself.
    if (D3dMultiSample && PELLAR_MultiSampleType) {
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES,
                          PELLAR_MultiSampleType == 1 ? 1 << PELLAR_MultiSampleQuality : PELLAR_MultiSampleType);
    } else {
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 1);
    }
    PELLAR_HideStartupWindow();
    surface = PELLAR_SetVideoMode();
    bUseVBlank = 0;
  }
  if (surface == nullptr) {
    ERR_FROM("PELLAR_RealChangeDisplayModeForPrimarySurface",
             "Could not set new video mode.  This may not be recoverable.");
    return FALSE;
  }
  // Reached only with a surface, because the context to adopt comes from a successful mode set.
  PELLAR_SDLGL_AdoptSDLContext();
  if (is_multithreaded_gl_enabled && masterCGLContextObj) mac::CGLEnable(masterCGLContextObj, mac::kCGLCEMPEngine);
  return TRUE;
}
