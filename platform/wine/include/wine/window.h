// The host user32's window tree as the display driver sees it: window records
// with their rectangles, styles and z-ordered children, the routines that change
// them, the CBT hook, focus and activation, and sent messages (recorded with the
// calls of wine/user.h; a test may answer them with a window procedure).
#pragma once
#include <functional>
#include <vector>

#include "win32/windef.h"

namespace wine {

inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_CHILD = 0x40000000u;
inline constexpr DWORD WS_MINIMIZE = 0x20000000u;
inline constexpr DWORD WS_VISIBLE = 0x10000000u;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000u;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000u;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000u;
inline constexpr DWORD WS_EX_MDICHILD = 0x40;

inline constexpr DWORD WIN_NEED_SIZE = 0x40;  // the window still needs its WM_SIZE

inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_CHILDACTIVATE = 0x0022;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline constexpr UINT SWP_NOSENDCHANGING = 0x0400;
inline constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
inline constexpr UINT SWP_NOCLIENTMOVE = 0x1000;

inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);

inline constexpr UINT DCX_WINDOW = 0x01;
inline constexpr UINT DCX_CLIPCHILDREN = 0x08;
inline constexpr UINT DCX_CLIPSIBLINGS = 0x10;
inline constexpr UINT DCX_PARENTCLIP = 0x20;
inline constexpr UINT DCX_EXCLUDERGN = 0x40;
inline constexpr UINT DCX_INTERSECTRGN = 0x80;

inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;

inline constexpr int WH_CBT = 5;
inline constexpr int HCBT_CREATEWND = 3;

inline constexpr int SIZE_RESTORED = 0;
inline constexpr int SIZE_MINIMIZED = 1;
inline constexpr int SIZE_MAXIMIZED = 2;

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  INT x;
  INT y;
  INT cx;
  INT cy;
  UINT flags;
};

struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];  // new window, old window, old client; the answer's client in [0]
  WINDOWPOS* lppos;
};

struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  INT cy;
  INT cx;
  INT y;
  INT x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

struct CBT_CREATEWNDA {
  CREATESTRUCTA* lpcs;
  HWND hwndInsertAfter;
};

// The host's window record. Rectangles are in the parent's client coordinates.
struct WND {
  HWND hwndSelf;
  HWND parent;  // null for the desktop
  RECT rectWindow;
  RECT rectClient;
  DWORD dwStyle;
  DWORD dwExStyle;
  void* pDriverData;
  DWORD flags;
};

// Null for a window the host does not know; every record found is released.
WND* WIN_FindWndPtr(HWND window);
void WIN_ReleaseWndPtr(WND* window);
void WIN_SetRectangles(HWND window, const RECT* rectWindow, const RECT* rectClient);
DWORD WIN_SetStyle(HWND window, DWORD style);  // the previous style
// Links the window into the parent's children after `insertAfter` (HWND_TOP
// first, HWND_BOTTOM last).
void WIN_LinkWindow(HWND window, HWND parent, HWND insertAfter);
// The children front to back.
std::vector<HWND> WIN_ListChildren(HWND parent);
void WINPOS_ActivateOtherWindow(HWND window);
void WINPOS_ShowIconTitle(HWND window, BOOL show);
BOOL HOOK_IsHooked(int id);
LRESULT HOOK_CallHooksA(int id, int code, WPARAM wParam, LPARAM lParam);
LRESULT HOOK_CallHooksW(int id, int code, WPARAM wParam, LPARAM lParam);

BOOL IsWindow(HWND window);
BOOL IsChild(HWND parent, HWND window);
HWND GetActiveWindow();
HWND GetFocus();
HWND SetFocus(HWND window);
BOOL SetForegroundWindow(HWND window);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL RedrawWindow(HWND window, const RECT* rect, HANDLE region, UINT flags);

namespace testing {

using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// A window of the given parent (null: a child of the desktop), in front of its
// siblings; rectangles are the parent's client coordinates.
HWND CreateWindowTree(HWND parent, RECT rectWindow, RECT rectClient, DWORD style, DWORD exStyle = 0);
void DestroyWindowRecord(HWND window);
// Answers sent messages for the window (without one: WM_NCCREATE TRUE, others 0).
void SetWindowProc(HWND window, WindowProc proc);
// The CBT hook (empty: none).
void SetCbtHook(std::function<LRESULT(int code, WPARAM, LPARAM, bool unicode)> hook);
void SetActiveWindow(HWND window);
struct Redraw {
  HWND window;
  UINT flags;
};
std::vector<Redraw> Redraws();
std::vector<HWND> ActivatedOthers();
std::vector<HWND> IconTitles();

}  // namespace testing

}  // namespace wine
