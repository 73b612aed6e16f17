// What the driver calls of the host's user32: driver input (SendInput), the
// window tree, sent and posted messages, and a recorder of all of these in call
// order for tests.
#pragma once
#include <vector>

#include "win32/windef.h"

namespace wine {

// Host input types for input that comes from the display driver.
inline constexpr DWORD INPUT_MOUSE_DRIVER = 0x10;
inline constexpr DWORD INPUT_KEYBOARD_DRIVER = 0x11;

inline constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
inline constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
inline constexpr DWORD MOUSEEVENTF_MOVE = 0x0001;
inline constexpr DWORD MOUSEEVENTF_LEFTDOWN = 0x0002;
inline constexpr DWORD MOUSEEVENTF_LEFTUP = 0x0004;
inline constexpr DWORD MOUSEEVENTF_RIGHTDOWN = 0x0008;
inline constexpr DWORD MOUSEEVENTF_RIGHTUP = 0x0010;
inline constexpr DWORD MOUSEEVENTF_MIDDLEDOWN = 0x0020;
inline constexpr DWORD MOUSEEVENTF_MIDDLEUP = 0x0040;
inline constexpr DWORD MOUSEEVENTF_WHEEL = 0x0800;
inline constexpr DWORD MOUSEEVENTF_ABSOLUTE = 0x8000;

struct MOUSEINPUT {
  LONG dx;
  LONG dy;
  DWORD mouseData;
  DWORD dwFlags;
  DWORD time;
  UINT_PTR dwExtraInfo;
};

struct KEYBDINPUT {
  WORD wVk;
  WORD wScan;
  DWORD dwFlags;
  DWORD time;
  UINT_PTR dwExtraInfo;
};

struct INPUT {
  DWORD type;
  union {
    MOUSEINPUT mi;
    KEYBDINPUT ki;
  };
};

// Records each input; a size other than sizeof(INPUT) sends nothing and gives 0.
UINT SendInput(UINT count, INPUT* inputs, int size);

inline constexpr UINT WM_DEVICECHANGE = 0x0219;
inline constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
inline constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 5;

using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

HWND GetDesktopWindow();
HWND GetForegroundWindow();
HWND GetParent(HWND window);
BOOL ShowWindow(HWND window, int command);
// Windows of the thread in creation order, until the callback returns FALSE.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC callback, LPARAM param);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int code);

namespace testing {

struct HostCall {
  enum class Kind { Input, SendMessage, ShowWindow, PostQuit, Wait };
  Kind kind;
  INPUT input{};
  HWND window = nullptr;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  int code = 0;  // ShowWindow command, quit code, wait flags (1 wait all, 2 alertable), 1 for a Unicode send
  DWORD timeout = 0;
  std::vector<BYTE> record = {};  // the record a WM_DEVICECHANGE points at, by its size field
};

void RecordCall(HostCall call);
std::vector<HostCall> Calls();
std::vector<INPUT> Inputs();
void ClearCalls();

// A window record of the given thread (parent null for a top-level window).
HWND CreateWindowRecord(HWND parent, DWORD threadId);
void SetForegroundWindow(HWND window);
// Removes every window but the desktop, and every recorded call.
void ResetUser();

}  // namespace testing

}  // namespace wine
