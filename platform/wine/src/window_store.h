// The window tree's services for the rest of the host's user32.
#pragma once
#include <vector>

#include "wine/window.h"

namespace wine::windows {

HWND Desktop();
// A hidden window of the thread, in front of its siblings (parent null: the desktop).
HWND Create(HWND parent, DWORD thread);
// The thread's windows in creation order.
std::vector<HWND> OfThread(DWORD thread);
// Null for the desktop and unknown windows.
HWND ParentOf(HWND window);
// Calls the window's procedure, if it has one; `answered` tells whether it had.
LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* answered);
void Reset();

}  // namespace wine::windows
