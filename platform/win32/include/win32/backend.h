// The window layer's back-ends. Headless (the default, and always in tests)
// keeps windows as records and takes input only from what is posted; a
// back-end registered by the program (platform_win32_sdl) shows top-level
// windows for real and turns the machine's input into messages.
//
// Choice, made once at the first window or message call: FENNICKS_VIDEO=sdl
// or FENNICKS_VIDEO=headless decides; without it the registered back-end is
// used when a display is there (DISPLAY or WAYLAND_DISPLAY set).
// Not part of the Windows interface; windows.h does not include it.
#pragma once
#include <cstdint>
#include <string>
#include "win32/mmsystem.h"
#include "win32/windef.h"

namespace win32 {

// What a back-end needs to know of a window.
struct WindowState {
  std::string title;  // in the system code page, as the program set it
  RECT rect{};          // the window rectangle on the screen
  int clientWidth = 0;  // its client area
  int clientHeight = 0;
  bool visible = false;
  bool iconic = false;
  DWORD style = 0;  // WS_CAPTION: a framed window; WS_POPUP without it: full screen
};
bool GetWindowState(HWND window, WindowState& state);

class Backend {
 public:
  virtual ~Backend() = default;
  // Top-level windows only; `Changed` follows every change of title,
  // rectangle, visibility or minimised state.
  virtual void Created(HWND window) = 0;
  virtual void Changed(HWND window) = 0;
  virtual void Destroyed(HWND window) = 0;
  // Asks the machine to minimise a top-level window it shows; false when it
  // shows none for it (the record is then minimised at once). The machine may
  // not do it (no window manager, or one that never minimises): the window
  // counts as minimised only once the back-end reports it with SetIconic.
  virtual bool Minimise(HWND window) { return false; }
  // Turns waiting platform events into messages; with `wait`, first waits up
  // to `timeoutMs` for one.
  virtual void Pump(bool wait, DWORD timeoutMs) = 0;
  virtual bool ScreenSize(int& width, int& height) = 0;
  // The machine's pointer in screen coordinates; false leaves it to the
  // headless record.
  virtual bool CursorPosition(int& x, int& y) { return false; }
  virtual bool WarpCursor(int x, int y) { return false; }
  // Shows or hides the machine's pointer (ShowCursor's counter crossed 0).
  virtual void ShowPointer(bool show) {}
  // WinMM joysticks.
  virtual UINT JoystickCount() = 0;
  virtual MMRESULT JoystickCaps(UINT id, JOYCAPSA& caps) = 0;
  virtual MMRESULT JoystickState(UINT id, JOYINFOEX& state) = 0;
  // The machine's id of the window it shows for a top-level window (an X
  // window's id); 0 when it shows none.
  virtual std::uint64_t HostWindowId(HWND window) { return 0; }
  // A modal box with one OK button (MB_ICON* of `type` picks its kind), caption and text in the
  // code page; false, with the reason in `why` (host text), when it could not be shown. Its
  // owner is `owner`, or else another program's window by the machine's id (`hostOwner`, 0 for
  // none), which may be gone or be no window at all.
  virtual bool ShowMessageBox(HWND owner, std::uint64_t hostOwner, const char* caption, const char* text, UINT type,
                              std::string& why) {
    why = "this back-end shows no boxes";
    return false;
  }
};

// The machine minimised (true) or restored a window: the record follows,
// with the WM_SIZE that Windows sends. Activation is the back-end's to report.
void SetIconic(HWND window, bool iconic);

// A program that links a back-end registers it before main runs.
void RegisterBackend(Backend* (*make)());
// The back-end in use, or null headless.
Backend* ActiveBackend();

// The machine's id of a top-level window (Backend::HostWindowId), for another
// program to show its boxes over it; 0 headless or when none is shown.
std::uint64_t HostWindowId(HWND window);

// MessageBoxA owned by another program's window, named by the machine's id
// that HostWindowId gave in that program: window managers show the box over
// that window, full screen or not. An id that names no window gives a box of
// its own, as a null owner does.
int MessageBoxOverHostWindow(std::uint64_t hostOwner, const char* text, const char* caption, UINT type);

// Why the last MessageBoxA that returned 0 showed no box, in the back-end's
// words; empty when every box so far was shown.
std::string MessageBoxFailure();

}  // namespace win32
