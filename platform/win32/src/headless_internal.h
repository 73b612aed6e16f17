// State shared by the headless User32 and WinMM sources.
#pragma once
#include <string>
#include "win32/winuser.h"

namespace headless::detail {

struct WindowRecord {
  HWND handle = nullptr;
  std::string className;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};  // window rectangle in screen coordinates
  bool visible = false;
  bool iconic = false;
};

// Lookups return null for a handle that names no live window. A record may go
// away during any send, so callers look it up again after sending.
WindowRecord* FindWindowRecord(HWND window);

void ResetWindows();
void ResetMessages();
void ResetWinmm();
void ResetMessageBoxes();
// Tells the back-end, if any, that a top-level window changed.
void NotifyChanged(HWND window);
// The pointer headless: back to (0, 0), and moved by the mouse messages the
// program takes from its queue (the user moving the mouse).
void ResetCursor();
void TrackMouseMessage(const MSG& message);
// Drops the posted messages of a window that is being destroyed.
void DropMessagesFor(HWND window);

}  // namespace headless::detail
