// The program's entry, its main window and the main loop.
#pragma once
#include "win32/windef.h"
#include "win32/winuser.h"

namespace KEngine {

inline constexpr const char* kWindowClassName = "KestrumEngine_WindowClass";

// Registers the window class and creates the main window, centred; null on failure.
HWND CreateMainWindow(HINSTANCE instance, HICON icon);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void CenterWindow(HWND window, int width, int height);
// Keeps the StickyKeys hot key off while the game has the focus.
void DisableStickyKeysHotKey();
// The input key a press or release message changes, or -1: virtual keys and
// the three mouse buttons (the wheel presses and releases in one message).
int InputKeyOfMessage(UINT message, WPARAM wParam);

}  // namespace KEngine

// The program's entry: 0 after a normal run, 1 when it cannot start.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
