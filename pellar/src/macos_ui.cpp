// The main-thread loop and the window states it shares with the other threads:
// the splash window, message boxes as standard alerts, minimised out of
// fullscreen, fullscreen toggling, restoring, the hidden 3D view, URLs, and the
// SDL mode set with all of these taken into account. Other threads post
// requests as flags; the main thread performs them under the driver lock. The
// host SDL's window-mode bits are not used: a standard SDL has only fullscreen
// and windowed.
#include <unistd.h>

#include <atomic>
#include <deque>
#include <optional>

#include "mac/appkit.h"
#include "mac/carbon.h"
#include "mac/cocoa.h"
#include "pellar_private.h"
#include "wine/debug.h"

// Carries window, fullscreen and minimise changes through SDL and the Mac display calls.
// PELLAR_MainThreadEventLoop repeats a pass that pumps SDL events and then works through the
// posted requests; the PELLAR_ entry points either post a flag for that pass or do the switch at
// once on the calling thread. isMinimized and isHidden choose the path: with a hidden view the
// displays are captured and released by hand, otherwise the mode is set again through SetRealMode.
// PELLAR_SetVideoMode has to fill the Real mode values before minimise, restore or toggle can
// reuse them.
WINE_DEFAULT_DEBUG_CHANNEL(pellar);

// The mode last taken over by PELLAR_SetVideoMode. Minimise, restore and toggle set this one
// again, so a newly requested PELLAR_VidMode size does not reach them before that call.
std::int32_t PELLAR_Real_VidMode_width = 0;
std::int32_t PELLAR_Real_VidMode_height = 0;
std::int32_t PELLAR_Real_VidMode_bpp = 0;
bool isMinimized = false;
bool isHidden = false;
bool doRecreateCursorImage = false;
bool doMinimizeFromFullscreen = false;
bool doRestoreToFullscreen = false;
bool show_startup_window = false;
std::int32_t hiddenViewWidth = 0;
std::int32_t hiddenViewHeight = 0;

namespace {

bool doURL = false;
bool doHide3DViewNow = false;
bool doRestore3DViewNow = false;
// Called with 1 once the view is hidden, with 3 on each pass while it is set, and with 2 at
// restore, after which it is cleared. It runs on the main thread with the driver lock held.
void (*hiddenUICallback)(int) = nullptr;
Uint16 old_cursor_x = 0, old_cursor_y = 0;
bool wfinit = false;
mac::NSRect oldwFrame{};
std::optional<mac::NSString> urlString;
mac::NSWindow* startupWindow = nullptr;
bool startup_window_finished = false;
mac::CGDirectDisplayID display_id = 0;

constexpr char kSplashImage[] = "OmbraSplashImage";
constexpr useconds_t kMainLoopSleep = 10000;

// One message box: each caller has its own strings, buttons and answer, so two
// boxes asked for at once are shown one after the other, each with its own text.
struct MessageBoxRequest {
  mac::NSString cfMessageStr;
  mac::NSString cfTitleStr;
  mac::AlertStdCFStringAlertParamRec paramRec{};
  bool bAlertStdAlertYesButton = false;
  bool bAlertStdAlertNoButton = false;
  bool bAlertStdAlertAbortButton = false;
  bool bAlertStdAlertRetryButton = false;
  bool bAlertStdAlertIgnoreButton = false;
  std::int16_t alertReturn = 0;
  // Set last by the main thread. The caller polls it without the lock, hence the atomic; once it
  // reads true, alertReturn is complete.
  std::atomic<bool> done{false};
};
// The boxes live on their callers' stacks. An entry stays valid because PELLAR_MessageBox does not
// return before done is set.
std::deque<MessageBoxRequest*> messageBoxes;  // under the lock

void SaveMousePosition() {
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  old_cursor_x = static_cast<Uint16>(x);
  old_cursor_y = static_cast<Uint16>(y);
}

void RestoreMousePosition() { SDL_WarpMouse(old_cursor_x, old_cursor_y); }

// Sets the Real size with the current flags, so callers change kSdlFullscreen first and call this
// after. SDL may replace the GL context along with the mode, so the new one is adopted as master;
// on failure nothing is adopted and null is returned.
SDL_Surface* SetRealMode() {
  SDL_Surface* surface = SDL_SetVideoMode(PELLAR_Real_VidMode_width, PELLAR_Real_VidMode_height,
                                          PELLAR_Real_VidMode_bpp, PELLAR_VidMode_flags);
  if (surface) PELLAR_SDLGL_AdoptSDLContext();
  return surface;
}

// A fade reservation that is given back at once: the display is free.
bool DisplayFree() {
  mac::CGDisplayFadeReservationToken token = 0;
  if (mac::CGAcquireDisplayFadeReservation(1.0f, &token) != mac::kCGErrorSuccess) return false;
  mac::CGReleaseDisplayFadeReservation(token);
  return true;
}

// Fades to black over 0.3 s; true with a reservation to fade back with.
bool FadeOut(mac::CGDisplayFadeReservationToken* token) {
  if (mac::CGAcquireDisplayFadeReservation(5.0f, token) != mac::kCGErrorSuccess) return false;
  mac::CGDisplayFade(*token, 0.3f, 0.0f, 1.0f, true);
  return true;
}

// Takes a token that FadeOut filled, and gives the reservation back; calling it after a failed
// FadeOut would pass a token that was never reserved.
void FadeIn(mac::CGDisplayFadeReservationToken token) {
  mac::CGDisplayFade(token, 0.5f, 1.0f, 0.0f, false);
  mac::CGReleaseDisplayFadeReservation(token);
}

void MinimizeNow() {
  PellarLock lock;
  // Nothing is done when already minimised, windowed or before the first mode set. RestoreNow
  // relies on this: it sets the fullscreen flag without asking, since only a fullscreen program
  // can have been minimised here.
  if (isMinimized || !pellaroptions.Fullscreen || SDL_GetVideoSurface() == nullptr) return;
  if (isHidden) {
    mac::CGDisplayFadeReservationToken token = 0;
    const bool faded = FadeOut(&token);
    SaveMousePosition();
    // With the view hidden, the SDL mode is left alone: the window is taken off the screen and the
    // displays are released, which RestoreNow undoes by capturing them again.
    mac::OrderOutSDLWindow();
    mac::CGReleaseAllDisplays();
    mac::ShowMenuBar();
    mac::HideApplication();
    if (faded) FadeIn(token);
  } else {
    SaveMousePosition();
    // Only the SDL flag is cleared. pellaroptions.Fullscreen stays set and remembers that the
    // program is a fullscreen one.
    PELLAR_VidMode_flags &= ~kSdlFullscreen;
    SetRealMode();
    mac::HideApplication();
  }
  // While this is 0, PELLAR_SwapBuffers skips the swap and PELLAR_SetCursorPos leaves the pointer
  // where it is.
  is_3d_allowed = 0;
  isMinimized = true;
}

void RestoreNow() {
  PellarLock lock;
  if (!isMinimized) return;
  if (isHidden) {
    mac::CGDisplayFadeReservationToken token = 0;
    const bool faded = FadeOut(&token);
    mac::HideMenuBar();
    mac::CGReleaseAllDisplays();
    // The variable counts by being present, whatever its value: then just the main display is
    // captured and the others stay usable.
    if (getenv("SDL_SINGLEDISPLAY")) {
      mac::CGDisplayCapture(mac::CGMainDisplayID());
    } else {
      mac::CGCaptureAllDisplays();
    }
    // Picks the display mode nearest to the hidden view's size, not the Real size, because that is
    // the size of the window being brought back.
    mac::CGDisplaySwitchToMode(mac::CGMainDisplayID(),
                               mac::CGDisplayBestModeForParameters(mac::CGMainDisplayID(), PELLAR_Real_VidMode_bpp,
                                                                   hiddenViewWidth, hiddenViewHeight));
    mac::OrderFrontSDLWindow();
    RestoreMousePosition();
    if (faded) FadeIn(token);
  } else {
    PELLAR_VidMode_flags &= ~kSdlFullscreen;
    SetRealMode();
    PELLAR_VidMode_flags |= kSdlFullscreen;
    SetRealMode();
    RestoreMousePosition();
    // Set only on this path. With the view hidden, 3D stays off until PELLAR_Restart3DView.
    is_3d_allowed = 1;
  }
  doRecreateCursorImage = true;
  isMinimized = false;
}

// Works once per process: the flag is set before the image is looked up, so a missing image is not
// searched for again on later passes, and a splash that was closed does not come back.
void ShowStartupWindowNow() {
  if (startup_window_finished) return;
  startup_window_finished = true;
  if (startupWindow != nullptr) return;
  if (auto size = mac::ImageNamed(kSplashImage)) startupWindow = mac::ShowImageWindow(kSplashImage, *size);
}

void HideStartupWindowNow() {
  if (startupWindow == nullptr) return;
  mac::CloseWindow(startupWindow);
  startupWindow = nullptr;
}

// The small mode that stands in for the 3D view while another interface has the screen.
void ApplyHiddenView() {
  PellarLock lock;
  // The fullscreen bit is masked out for this call alone; PELLAR_VidMode_flags keeps it, so
  // PELLAR_Restart3DView returns to the former mode.
  SDL_SetVideoMode(hiddenViewWidth, hiddenViewHeight, PELLAR_Real_VidMode_bpp, PELLAR_VidMode_flags & ~kSdlFullscreen);
  is_3d_allowed = 0;
  isHidden = true;
  mac::CGLClearDrawable(mac::CGLGetCurrentContext());
}

void RunMessageBox(MessageBoxRequest& box) {
  mac::DialogRef alert = nullptr;
  box.alertReturn = 0;
  if (mac::CreateStandardAlert(0, box.cfTitleStr, box.cfMessageStr, &box.paramRec, &alert) == mac::noErr &&
      alert != nullptr) {
    mac::RunStandardAlert(alert, nullptr, &box.alertReturn);
  }
  // Must stay the last step, since it lets the waiting caller go on to read alertReturn.
  box.done = true;
}

struct ButtonRow {
  const char16_t* defaultText;
  const char16_t* cancelText;
  const char16_t* otherText;
  bool yes, no, abort, retry, ignore;
};

// By the low four bits of the type; 6 to 15 are shown as MB_OK.
constexpr ButtonRow kButtons[6] = {
    {u"OK", nullptr, nullptr, false, false, false, false, false},
    {u"OK", u"Cancel", nullptr, false, false, false, false, false},
    {u"Retry", u"Abort", u"Ignore", false, false, true, true, true},
    {u"Yes", u"No", u"Cancel", true, true, false, false, false},
    {u"Yes", u"No", nullptr, true, true, false, false, false},
    {u"Retry", u"Cancel", nullptr, false, false, false, true, false},
};

// Turns the pressed button's position into a Windows answer; the row's flags tell what stood
// there. For type 3 (Yes, No, Cancel), button 1 gives IDYES, 2 gives IDNO and 3 gives IDCANCEL;
// for type 2 (Retry, Abort, Ignore) they give IDRETRY, IDABORT and IDIGNORE. A 0, left when no
// alert could be made, is answered like button 1.
int MessageBoxResult(const MessageBoxRequest& box) {
  switch (box.alertReturn) {
    case 3: return box.bAlertStdAlertIgnoreButton ? IDIGNORE : IDCANCEL;
    case 4: return IDHELP;
    case 2:
      if (box.bAlertStdAlertNoButton) return IDNO;
      return box.bAlertStdAlertAbortButton ? IDABORT : IDCANCEL;
    default:
      if (box.bAlertStdAlertYesButton) return IDYES;
      return box.bAlertStdAlertRetryButton ? IDRETRY : IDOK;
  }
}

}  // namespace

void PELLAR_MainThreadEventLoop() {
  for (;;) {
    PELLAR_MainThreadPass();
    // Sleeps 10 ms after the pass has released the lock, which gives the other threads their
    // chance to take it.
    usleep(kMainLoopSleep);
  }
}

void PELLAR_MainThreadPass() {
  PellarLock lock;
  SDL_PumpEvents();
  PELLAR_MainThreadCheckForSpecialUI();
}

void PELLAR_MainThreadCheckForSpecialUI() {
  PellarLock lock;
  if (show_startup_window) {
    ShowStartupWindowNow();
  } else {
    HideStartupWindowNow();
  }
  // Minimise and restore come before the cursor check because RestoreNow asks for a new cursor
  // image, which is then built in this same pass.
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
  if (doURL) {
    if (urlString) {
      mac::OpenURL(*urlString);
      urlString.reset();
    }
    doURL = false;
  }
  // One box per pass; further ones wait in the queue. The lock is held until the user answers, so
  // other threads that need it wait as long.
  if (!messageBoxes.empty()) {
    MessageBoxRequest* box = messageBoxes.front();
    messageBoxes.pop_front();
    RunMessageBox(*box);
  }
  if (doHide3DViewNow) {
    doHide3DViewNow = false;
    setenv("SDL_ENABLEAPPEVENTS", "1", 1);
    ApplyHiddenView();
    if (hiddenUICallback) hiddenUICallback(1);
  }
  // In the pass that hides the view the callback gets 1 and then 3; in the one that restores it, 3
  // and then 2.
  if (hiddenUICallback) hiddenUICallback(3);
  if (doRestore3DViewNow) {
    doRestore3DViewNow = false;
    if (hiddenUICallback) {
      hiddenUICallback(2);
      hiddenUICallback = nullptr;
    }
    // isHidden is still true after this. The event pushed below asks for the rest of the restart,
    // and PELLAR_Restart3DView is what clears it.
    ApplyHiddenView();
    SDL_Event restart{};
    restart.type = SDL_USEREVENT;
    restart.user.type = SDL_USEREVENT;
    restart.user.code = 1;
    SDL_PushEvent(&restart);
    setenv("SDL_ENABLEAPPEVENTS", "0", 1);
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

// FALSE means that another fade holds the display and the caller may try again. With a hidden
// view, TRUE says merely that the request was posted for the main thread.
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

// FALSE is returned only while the display is busy fading. A minimised or hidden view, or no
// surface yet, gives TRUE with nothing changed, so a caller that retries on FALSE does not loop
// for ever.
BOOL PELLAR_ToggleFullscreenMode() {
  PellarLock lock;
  if (isMinimized || isHidden || SDL_GetVideoSurface() == nullptr) return TRUE;
  if (!DisplayFree()) return FALSE;
  SaveMousePosition();
  if (!pellaroptions.Fullscreen) {
    // The frame has to be read before the mode switch, while the window still has its windowed
    // place.
    oldwFrame = mac::WindowFrame();
    wfinit = true;
  }
  PELLAR_VidMode_flags ^= kSdlFullscreen;
  SetRealMode();
  pellaroptions.Fullscreen = !pellaroptions.Fullscreen;
  if (!pellaroptions.Fullscreen) {
    // Cocoa measures y upwards from the bottom, so the top edge is y plus height: a frame at y 100
    // with height 480 has its top at 580.
    if (wfinit) mac::SetSDLWindowTopLeft(oldwFrame.x, oldwFrame.y + oldwFrame.height);
    mac::OrderFrontSDLWindow();
  }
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
  // Comes first, since RestoreNow still works with the old Real size; the new size is stored and
  // set afterwards.
  if (isMinimized) RestoreNow();
  PELLAR_Real_VidMode_width = PELLAR_VidMode_width;
  PELLAR_Real_VidMode_height = PELLAR_VidMode_height;
  PELLAR_Real_VidMode_bpp = PELLAR_VidMode_bpp;
  if (isHidden) {
    hiddenViewWidth = PELLAR_VidMode_width;
    hiddenViewHeight = PELLAR_VidMode_height;
  }
  if (pellaroptions.Fullscreen) {
    PELLAR_VidMode_flags |= kSdlFullscreen;
  } else {
    PELLAR_VidMode_flags &= ~kSdlFullscreen;
  }
  return SetRealMode();
}

BOOL PELLAR_InContentView() {
  const mac::NSRect frame = mac::WindowFrame(), content = mac::ContentViewFrame(), mouse = mac::MouseLocation();
  // The window and its content share the lower left corner and the title bar lies above, so the
  // window's origin is combined with the content's size. With an origin of (100, 100) and a 640 x
  // 480 content, x from 100 to 740 and y from 100 to 580 count as inside, edges included.
  return mouse.x >= frame.x && mouse.x <= frame.x + content.width && mouse.y >= frame.y &&
         mouse.y <= frame.y + content.height;
}

void PELLAR_create_autorelease_pool() {}
void PELLAR_destroy_autorelease_pool() {}
void PELLAR_SaveDisplayAttributes() { display_id = mac::CGMainDisplayID(); }

// ---- exports ---------------------------------------------------------------------

// The main thread shows the alert inside its locked pass, so a caller that holds
// the driver lock would wait for ever: such a call is refused (0) instead.
int PELLAR_MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  if (PELLAR_LockHeldByCaller()) {
    ERR("cannot show a message box while holding the driver lock\n");
    return 0;
  }
  bool leftFullscreen = false;
  {
    PellarLock lock;
    // Fullscreen is left through the SDL flag alone, so that the alert can be seen;
    // pellaroptions.Fullscreen is untouched and leftFullscreen records that the mode must be put
    // back.
    if (SDL_GetVideoSurface() != nullptr && pellaroptions.Fullscreen && !isMinimized && !isHidden) {
      SaveMousePosition();
      PELLAR_VidMode_flags &= ~kSdlFullscreen;
      SetRealMode();
      leftFullscreen = true;
    }
  }
  const int cursorShown = PELLAR_GetShowCursor();
  SDL_ShowCursor(SDL_ENABLE);

  MessageBoxRequest box;
  {
    PellarLock lock;
    mac::GetStandardAlertDefaultParams(&box.paramRec, 1);
    const UINT kind = type & 0xF;
    // Types beyond the table fall back to row 0: 0x24 has the low bits 4 and gets Yes and No,
    // while 0x0F gets a single OK.
    const ButtonRow& row = kButtons[kind < std::size(kButtons) ? kind : 0];
    box.paramRec.defaultText = row.defaultText;
    box.paramRec.cancelText = row.cancelText ? row.cancelText : u"";
    box.paramRec.otherText = row.otherText ? row.otherText : u"";
    box.paramRec.defaultButton = 1;
    box.paramRec.cancelButton = row.cancelText ? 2 : 0;
    box.bAlertStdAlertYesButton = row.yes;
    box.bAlertStdAlertNoButton = row.no;
    box.bAlertStdAlertAbortButton = row.abort;
    box.bAlertStdAlertRetryButton = row.retry;
    box.bAlertStdAlertIgnoreButton = row.ignore;
    box.cfMessageStr = mac::CFStringCreateWithCString(text ? text : "", mac::kCFStringEncodingWindowsLatin1).value();
    box.cfTitleStr =
        mac::CFStringCreateWithCString(caption ? caption : "", mac::kCFStringEncodingWindowsLatin1).value();
    // Queued once fully filled in, as the main thread may take it as soon as the lock is released.
    // The wait below runs without the lock, which the main thread needs to show the box.
    messageBoxes.push_back(&box);
  }
  while (!box.done) usleep(kMainLoopSleep);

  SDL_ShowCursor(cursorShown ? SDL_ENABLE : SDL_DISABLE);
  PellarLock lock;
  if (leftFullscreen) {
    PELLAR_VidMode_flags |= kSdlFullscreen;
    SetRealMode();
    RestoreMousePosition();
    doRecreateCursorImage = true;
  }
  return MessageBoxResult(box);
}

BOOL PELLAR_FlashWindow(HWND, BOOL) {
  mac::RequestUserAttention(mac::NSInformationalRequest);
  return FALSE;
}

void PELLAR_Hide3DView(int width, int height, void (*callback)(int)) {
  PellarLock lock;
  hiddenViewWidth = width;
  hiddenViewHeight = height;
  hiddenUICallback = callback;
  doHide3DViewNow = true;
}

void PELLAR_Restore3DView() {
  PellarLock lock;
  doRestore3DViewNow = true;
}

BOOL PELLAR_IsMinimized() {
  PellarLock lock;
  return isMinimized;
}

// Minimises at once and leaves the opening to the next pass. A second URL before that pass
// replaces the first, and text that does not convert leaves urlString empty, so the pass opens
// nothing.
BOOL PELLAR_SwitchOutToBrowserURL(LPCSTR url) {
  PellarLock lock;
  urlString = mac::CFStringCreateWithCString(url ? url : "", mac::kCFStringEncodingUTF8);
  MinimizeNow();
  doURL = true;
  return TRUE;
}
