// The main-thread loop and the window states it shares with the GUI thread:
// minimised out of fullscreen, fullscreen toggling, restoring, and the requests
// other threads post as flags. The host SDL's window-mode bits are not used: a
// standard SDL has only fullscreen and windowed.
#include <unistd.h>

#include "mac/carbon.h"
#include "mac/cocoa.h"
#include "pellar_private.h"
#include "wine/debug.h"

WINE_DEFAULT_DEBUG_CHANNEL(pellar);

std::int32_t PELLAR_Real_VidMode_width = 0;
std::int32_t PELLAR_Real_VidMode_height = 0;
std::int32_t PELLAR_Real_VidMode_bpp = 0;
bool isMinimized = false;
bool isHidden = false;
bool doRecreateCursorImage = false;
bool doMinimizeFromFullscreen = false;
bool doRestoreToFullscreen = false;
bool show_startup_window = false;

namespace {

Uint16 old_cursor_x = 0, old_cursor_y = 0;

void SaveMousePosition() {
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  old_cursor_x = static_cast<Uint16>(x);
  old_cursor_y = static_cast<Uint16>(y);
}

void RestoreMousePosition() { SDL_WarpMouse(old_cursor_x, old_cursor_y); }

SDL_Surface* SetRealMode() {
  return SDL_SetVideoMode(PELLAR_Real_VidMode_width, PELLAR_Real_VidMode_height, PELLAR_Real_VidMode_bpp,
                          PELLAR_VidMode_flags);
}

// A fade reservation that is given back at once: the display is free.
bool DisplayFree() {
  mac::CGDisplayFadeReservationToken token = 0;
  if (mac::CGAcquireDisplayFadeReservation(1.0f, &token) != mac::kCGErrorSuccess) return false;
  mac::CGReleaseDisplayFadeReservation(token);
  return true;
}

void MinimizeNow() {
  PellarLock lock;
  if (isMinimized || !pellaroptions.Fullscreen || SDL_GetVideoSurface() == nullptr) return;
  if (isHidden) {
    mac::CGDisplayFadeReservationToken token = 0;
    bool faded = mac::CGAcquireDisplayFadeReservation(5.0f, &token) == mac::kCGErrorSuccess;
    SaveMousePosition();
    mac::HideApplication();
    if (faded) mac::CGReleaseDisplayFadeReservation(token);
  } else {
    SaveMousePosition();
    PELLAR_VidMode_flags &= ~kSdlFullscreen;
    SetRealMode();
    mac::HideApplication();
  }
  is_3d_allowed = 0;
  isMinimized = true;
}

void RestoreNow() {
  PellarLock lock;
  if (!isMinimized) return;
  if (isHidden) {
    mac::CGDisplayFadeReservationToken token = 0;
    bool faded = mac::CGAcquireDisplayFadeReservation(5.0f, &token) == mac::kCGErrorSuccess;
    RestoreMousePosition();
    if (faded) mac::CGReleaseDisplayFadeReservation(token);
  } else {
    PELLAR_VidMode_flags &= ~kSdlFullscreen;
    SetRealMode();
    PELLAR_VidMode_flags |= kSdlFullscreen;
    SetRealMode();
    RestoreMousePosition();
    is_3d_allowed = 1;
  }
  doRecreateCursorImage = true;
  isMinimized = false;
}

}  // namespace

void PELLAR_MainThreadEventLoop() {
  for (;;) {
    PELLAR_MainThreadPass();
    usleep(10000);
  }
}

void PELLAR_MainThreadPass() {
  PellarLock lock;
  SDL_PumpEvents();
  PELLAR_MainThreadCheckForSpecialUI();
}

void PELLAR_MainThreadCheckForSpecialUI() {
  PellarLock lock;
  if (doMinimizeFromFullscreen) {
    MinimizeNow();
    doMinimizeFromFullscreen = false;
  }
  if (doRestoreToFullscreen) {
    RestoreNow();
    doRestoreToFullscreen = false;
  }
  if (doRecreateCursorImage) {
    if (PELLAR_GetShowCursor() && cursorInfo.pixels) PELLAR_CreateAndApplyCustomMacCursor(&cursorInfo);
    doRecreateCursorImage = false;
  }
}

void PELLAR_ShowStartupWindow() {
  PellarLock lock;
  show_startup_window = true;
}

void PELLAR_HideStartupWindow() {
  PellarLock lock;
  show_startup_window = false;
}

void PELLAR_RecreateCursorImage() {
  PellarLock lock;
  doRecreateCursorImage = true;
}

BOOL PELLAR_MinimizeFromFullscreen() {
  PellarLock lock;
  if (!DisplayFree()) return FALSE;
  if (isHidden) {
    doMinimizeFromFullscreen = true;
  } else {
    MinimizeNow();
  }
  return TRUE;
}

void PELLAR_RestoreToFullscreen() {
  PellarLock lock;
  if (isHidden) {
    doRestoreToFullscreen = true;
  } else {
    RestoreNow();
  }
}

BOOL PELLAR_ToggleFullscreenMode() {
  PellarLock lock;
  if (isMinimized || isHidden || SDL_GetVideoSurface() == nullptr) return TRUE;
  if (!DisplayFree()) return FALSE;
  SaveMousePosition();
  PELLAR_VidMode_flags ^= kSdlFullscreen;
  SetRealMode();
  pellaroptions.Fullscreen = !pellaroptions.Fullscreen;
  RestoreMousePosition();
  doRecreateCursorImage = true;
  return TRUE;
}

void PELLAR_Restart3DView() {
  PellarLock lock;
  if (!isHidden) return;
  SetRealMode();
  is_3d_allowed = 1;
  isHidden = false;
}

SDL_Surface* PELLAR_SetVideoMode() {
  if (isMinimized) RestoreNow();
  PELLAR_Real_VidMode_width = PELLAR_VidMode_width;
  PELLAR_Real_VidMode_height = PELLAR_VidMode_height;
  PELLAR_Real_VidMode_bpp = PELLAR_VidMode_bpp;
  if (pellaroptions.Fullscreen) {
    PELLAR_VidMode_flags |= kSdlFullscreen;
  } else {
    PELLAR_VidMode_flags &= ~kSdlFullscreen;
  }
  return SetRealMode();
}

BOOL PELLAR_InContentView() {
  const mac::NSRect frame = mac::WindowFrame(), content = mac::ContentViewFrame(), mouse = mac::MouseLocation();
  return mouse.x >= frame.x && mouse.x <= frame.x + content.width && mouse.y >= frame.y &&
         mouse.y <= frame.y + content.height;
}

void PELLAR_create_autorelease_pool() {}
void PELLAR_destroy_autorelease_pool() {}
void PELLAR_SaveDisplayAttributes() {}
