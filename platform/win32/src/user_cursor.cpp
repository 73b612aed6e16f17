// The system pointer. Headless it is a record that the program's own mouse
// messages and SetCursorPos move; with a back-end it is the machine's.
#include <algorithm>
#include <cstdint>
#include "headless_internal.h"
#include "win32/backend.h"
#include "win32/headless.h"

namespace headless::detail {
namespace {

int& DisplayCount() {
  static int count = 0;
  return count;
}

POINT& Cursor() {
  static POINT cursor{0, 0};
  return cursor;
}

LONG Clamp(std::int64_t v) { return LONG(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// Where the client area's corner lies on the screen: inside the frame, below the caption.
bool ClientOrigin(HWND window, POINT& origin) {
  const WindowRecord* w = FindWindowRecord(window);
  if (w == nullptr) return false;
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, w->style, FALSE, w->exStyle);
  origin = {Clamp(std::int64_t(w->rect.left) - frame.left), Clamp(std::int64_t(w->rect.top) - frame.top)};
  return true;
}

}  // namespace

void ResetCursor() {
  Cursor() = {0, 0};
  DisplayCount() = 0;
}

void TrackMouseMessage(const MSG& m) {
  // The wheel's point is on the screen already; the others are the client's.
  if (win32::ActiveBackend() != nullptr || m.message < WM_MOUSEMOVE || m.message > WM_MBUTTONUP) return;
  POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  if (ClientToScreen(m.hwnd, &p)) Cursor() = p;
}

}  // namespace headless::detail

using namespace headless::detail;

BOOL ClientToScreen(HWND window, POINT* point) {
  POINT origin{};
  if (point == nullptr || !ClientOrigin(window, origin)) return FALSE;
  point->x = Clamp(std::int64_t(point->x) + origin.x);
  point->y = Clamp(std::int64_t(point->y) + origin.y);
  return TRUE;
}

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  int x = 0, y = 0;
  if (win32::Backend* b = win32::ActiveBackend(); b != nullptr && b->CursorPosition(x, y)) {
    *point = {x, y};
    return TRUE;
  }
  *point = Cursor();
  return TRUE;
}

int ShowCursor(BOOL show) {
  int& count = DisplayCount();
  const bool before = count >= 0;
  count += show ? 1 : -1;
  const bool after = count >= 0;
  if (before != after)
    if (win32::Backend* b = win32::ActiveBackend()) b->ShowPointer(after);
  return count;
}

BOOL SetCursorPos(int x, int y) {
  const int w = std::max(GetSystemMetrics(SM_CXSCREEN), 1), h = std::max(GetSystemMetrics(SM_CYSCREEN), 1);
  x = std::clamp(x, 0, w - 1);
  y = std::clamp(y, 0, h - 1);
  if (win32::Backend* b = win32::ActiveBackend(); b != nullptr && b->WarpCursor(x, y)) return TRUE;
  Cursor() = {x, y};
  // As the machine would, the window under the new point hears of it.
  const HWND window = GetForegroundWindow();
  POINT origin{};
  RECT client{};
  if (window == nullptr || !ClientOrigin(window, origin) || !GetClientRect(window, &client)) return TRUE;
  const std::int64_t cx = std::int64_t(x) - origin.x, cy = std::int64_t(y) - origin.y;
  if (cx >= 0 && cy >= 0 && cx < client.right && cy < client.bottom)
    PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(WORD(cx), WORD(cy)));
  return TRUE;
}

int headless::CursorDisplayCount() { return DisplayCount(); }
