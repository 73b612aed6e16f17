// Headless windows: records with a class, a procedure, a rectangle and the
// shown/minimised/active state, changed with the synchronous sends Win32 makes.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <strings.h>
#include <vector>
#include "headless_internal.h"
#include "win32/backend.h"
#include "win32/headless.h"
#include "win32/kernelobject.h"

namespace headless::detail {
namespace {

// A window copies the name and procedure into its own record when it is created, so no record
// points back into the class list, whose elements move as it grows or shrinks.
struct WindowClass {
  std::string name;
  HINSTANCE instance = nullptr;
  WNDPROC proc = nullptr;
};

constexpr DWORD kErrorInvalidWindowHandle = 1400;
constexpr DWORD kErrorCannotFindClass = 1407;
constexpr DWORD kErrorClassAlreadyExists = 1410;
constexpr DWORD kErrorClassHasWindows = 1412;

constexpr DWORD kDefaultStickyKeys = SKF_AVAILABLE | SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY;
// AdjustWindowRectEx and GetSystemMetrics both take their pixel sizes from here, so a program that
// adds up the metrics itself gets the same frame as one that asks for it.
constexpr int kFixedFrame = 3;
constexpr int kSizeFrame = 4;
constexpr int kCaption = 19;
constexpr int kMenu = 19;

struct UserState {
  std::vector<WindowClass> classes;
  std::map<HWND, std::unique_ptr<WindowRecord>> windows;
  // Destroyed records stay allocated: a caller up the stack of a send may still
  // hold one while the procedure destroys its window.
  std::vector<std::unique_ptr<WindowRecord>> destroyed;
  // Handles go up by 4 and none is given out twice before a reset, so a stale handle finds no
  // record rather than some newer window's.
  std::uintptr_t nextHandle = 0x10010;
  // Null while no window is active. It serves as the foreground window too.
  HWND active = nullptr;
  int screenWidth = 1024;
  int screenHeight = 768;
  DWORD stickyKeys = kDefaultStickyKeys;
  bool screenSaver = true;
};

UserState& State() {
  static UserState state;
  return state;
}

// Names match without regard to case. The pointer leads into the vector, so it holds only until
// the next class is registered or unregistered.
WindowClass* FindClass(LPCSTR name) {
  if (name == nullptr) return nullptr;
  for (auto& c : State().classes)
    if (strcasecmp(c.name.c_str(), name) == 0) return &c;
  return nullptr;
}

// WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Both must be set, so the test
// compares with the whole mask; a plain non-zero test would give a caption to a window that has
// just one of them.
int CaptionHeight(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION ? kCaption : 0; }

// The sizing border is tested first because such a window often has a caption as well: with
// WS_THICKFRAME and WS_CAPTION together the answer is 4, not 3.
int FrameWidth(DWORD style) {
  if (style & WS_THICKFRAME) return kSizeFrame;
  if (style & (WS_DLGFRAME | WS_CAPTION)) return kFixedFrame;
  return 0;
}

// Activation moves from the old active window to the new one: the old one hears
// WA_INACTIVE first, then the new one WA_ACTIVE. The high word tells whether the
// window hearing it is minimised.
void Activate(HWND window) {
  UserState& s = State();
  HWND old = s.active;
  if (old == window) return;
  // Set before either send, so a procedure that asks for the active window sees the new one, and a
  // nested call for the same window returns at once instead of sending again.
  s.active = window;
  if (WindowRecord* w = FindWindowRecord(old))
    SendMessageA(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, w->iconic ? 1 : 0), reinterpret_cast<LPARAM>(window));
  // Looked up only now, since the old window's procedure may have destroyed this one during the
  // send above. A null handle finds no record either, so activating nothing just tells the old
  // window.
  if (WindowRecord* w = FindWindowRecord(window))
    SendMessageA(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, w->iconic ? 1 : 0), reinterpret_cast<LPARAM>(old));
}

// Reports the client size, not the window's. For a minimised window GetClientRect gives an empty
// rectangle, so SIZE_MINIMIZED arrives with 0 by 0.
void SendSize(HWND window) {
  WindowRecord* w = FindWindowRecord(window);
  if (w == nullptr) return;
  RECT client{};
  GetClientRect(window, &client);
  SendMessageA(window, WM_SIZE, w->iconic ? SIZE_MINIMIZED : SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
}

// WM_SHOWWINDOW goes out on a real change only, and the flag is set first so that the procedure
// already sees the new state. The window may be gone when this returns, so callers go on by handle
// or rely on destroyed records staying allocated.
void SetVisible(HWND window, bool visible) {
  WindowRecord* w = FindWindowRecord(window);
  if (w == nullptr || w->visible == visible) return;
  w->visible = visible;
  SendMessageA(window, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
}

}  // namespace

// Child windows are kept from the back-end here just as in creation and destruction, so it hears
// only of handles that were announced to it through Created.
void NotifyChanged(HWND window) {
  WindowRecord* w = FindWindowRecord(window);
  if (w == nullptr || (w->style & WS_CHILD)) return;
  if (win32::Backend* b = win32::ActiveBackend()) b->Changed(window);
}

WindowRecord* FindWindowRecord(HWND window) {
  if (window == nullptr) return nullptr;
  auto& windows = State().windows;
  auto it = windows.find(window);
  return it == windows.end() ? nullptr : it->second.get();
}

// Drops all the records without WM_DESTROY and without telling the back-end. The destroyed records
// are freed too, so no window procedure may be on the stack when this runs.
void ResetWindows() { State() = UserState{}; }

}  // namespace headless::detail

using namespace headless::detail;

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpfnWndProc == nullptr) return 0;
  if (FindClass(wc->lpszClassName) != nullptr) {
    SetLastError(kErrorClassAlreadyExists);
    return 0;
  }
  auto& classes = State().classes;
  classes.push_back({wc->lpszClassName, wc->hInstance, wc->lpfnWndProc});
  // The count is taken after the insertion, so the first class gets 0xC001. The lookups in this
  // code go by name; 0 is kept for failure.
  return static_cast<ATOM>(0xC000 + classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  WindowClass* c = FindClass(className);
  if (c == nullptr) {
    SetLastError(kErrorCannotFindClass);
    return FALSE;
  }
  // Only live windows hold a class back. Destroyed ones have left this map, even though their
  // records are still allocated.
  for (auto& [handle, w] : State().windows) {
    if (strcasecmp(w->className.c_str(), className) == 0) {
      SetLastError(kErrorClassHasWindows);
      return FALSE;
    }
  }
  auto& classes = State().classes;
  // FindClass gives a pointer, so its distance from the start of the array is the index to erase.
  // Nothing since the lookup may have changed the vector.
  classes.erase(classes.begin() + (c - classes.data()));
  return TRUE;
}

// Makes the record first, then tells the back-end, then shows and activates the window if
// WS_VISIBLE asks for it. The first message sent from here is WM_SHOWWINDOW. Showing runs the
// window procedure, so any state may have changed by the time the handle is returned.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  WindowClass* c = FindClass(className);
  if (c == nullptr) {
    SetLastError(kErrorCannotFindClass);
    return nullptr;
  }
  if ((style & WS_CHILD) && FindWindowRecord(parent) == nullptr) {
    SetLastError(kErrorInvalidWindowHandle);
    return nullptr;
  }
  UserState& s = State();
  auto record = std::make_unique<WindowRecord>();
  HWND handle = reinterpret_cast<HWND>(s.nextHandle);
  s.nextHandle += 4;
  // The default in x decides y too, whatever y holds, and width does the same for height. The
  // marker is a huge negative number, so it has to be replaced before the edges are added up
  // below.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) width = height = 0;
  *record = {handle, c->name, c->proc, instance, windowName ? windowName : "", style & ~WS_VISIBLE, exStyle,
             {x, y, x + std::max(width, 0), y + std::max(height, 0)}, false, false};
  // The record must be in the map before Created is called, because a back-end that asks for the
  // window's state finds it by handle.
  s.windows.emplace(handle, std::move(record));
  if (!(style & WS_CHILD))
    if (win32::Backend* b = win32::ActiveBackend()) b->Created(handle);
  if (style & WS_VISIBLE) {
    // The bit was held back from the record so that Created meets a window that is still hidden.
    // The lookup is needed because the local pointer was moved into the map.
    FindWindowRecord(handle)->style |= WS_VISIBLE;
    SetVisible(handle, true);
    if (!(style & WS_CHILD)) Activate(handle);
  }
  NotifyChanged(handle);
  // The procedure may have destroyed the window while it was being shown.
  return FindWindowRecord(handle) ? handle : nullptr;
}

// Hides, deactivates, sends WM_DESTROY, tells the back-end and only then retires the record, so
// the procedure can still use its window during the sends. Each send may re-enter this function
// for the same window, hence the repeated lookups.
BOOL DestroyWindow(HWND window) {
  if (FindWindowRecord(window) == nullptr) return FALSE;
  SetVisible(window, false);
  if (State().active == window) Activate(nullptr);
  if (FindWindowRecord(window) == nullptr) return TRUE;  // destroyed from inside a send
  SendMessageA(window, WM_DESTROY, 0, 0);
  auto& windows = State().windows;
  auto it = windows.find(window);
  if (it == windows.end()) return TRUE;
  if (!(it->second->style & WS_CHILD))
    if (win32::Backend* b = win32::ActiveBackend()) b->Destroyed(window);
  // Moving the owner leaves the record at its address, so a pointer held further up the stack
  // still reads valid memory.
  State().destroyed.push_back(std::move(it->second));
  windows.erase(it);
  // Comes last, so that messages posted while WM_DESTROY was handled go as well. A quit posted
  // there survives, because it is a flag beside the queue and not an entry in it.
  DropMessagesFor(window);
  return TRUE;
}

BOOL IsWindow(HWND window) { return FindWindowRecord(window) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND window) {
  WindowRecord* w = FindWindowRecord(window);
  return w && w->visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
  WindowRecord* w = FindWindowRecord(window);
  return w && w->iconic ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command) {
  WindowRecord* w = FindWindowRecord(window);
  if (w == nullptr) return FALSE;
  // Both are read before the sends below can change them. The result tells whether the window was
  // visible before, not whether the call succeeded.
  const BOOL wasVisible = w->visible ? TRUE : FALSE;
  const bool wasIconic = w->iconic;
  switch (command) {
    case SW_HIDE:
      SetVisible(window, false);
      if (State().active == window) Activate(nullptr);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWMINIMIZED:
      // A window the machine shows is minimised when the machine says so: a
      // program that waits while its window is minimised must not wait on one
      // that is still on the screen.
      if (win32::Backend* b = win32::ActiveBackend(); b == nullptr || !b->Minimise(window)) w->iconic = true;
      // A minimised window still counts as visible, so minimising a hidden one sends
      // WM_SHOWWINDOW.
      SetVisible(window, true);
      // When the back-end has taken the request, the flag may still be clear here; the WM_SIZE
      // then comes from SetIconic once the machine reports the change.
      if (!wasIconic && IsIconic(window)) SendSize(window);
      // SW_SHOWMINIMIZED activates the window, SW_MINIMIZE takes activation away if it had it, and
      // SW_SHOWMINNOACTIVE leaves activation alone.
      if (command == SW_SHOWMINIMIZED)
        Activate(window);
      else if (command == SW_MINIMIZE && State().active == window)
        Activate(nullptr);
      break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
      // SW_SHOWNA keeps a minimised window minimised; SW_SHOWNOACTIVATE restores it.
      if (command == SW_SHOWNOACTIVATE) w->iconic = false;
      SetVisible(window, true);
      if (wasIconic && !IsIconic(window)) SendSize(window);
      break;
    default:  // SW_SHOWNORMAL, SW_SHOW, SW_MAXIMIZE, SW_RESTORE and the rest show and activate
      // Restoring a window that was minimised with SW_MINIMIZE sends WM_SIZE with SIZE_RESTORED,
      // then WM_ACTIVATE with WA_ACTIVE. WM_SHOWWINDOW is not sent, as the window stayed visible
      // throughout.
      w->iconic = false;
      SetVisible(window, true);
      if (wasIconic) SendSize(window);
      Activate(window);
      break;
  }
  NotifyChanged(window);
  return wasVisible;
}

// One thread owns every window here, so the asynchronous form acts at once.
BOOL ShowWindowAsync(HWND window, int command) {
  if (FindWindowRecord(window) == nullptr) return FALSE;
  ShowWindow(window, command);
  return TRUE;
}

HWND GetActiveWindow() { return State().active; }

// Null is accepted and leaves no window active. A null result means either an unknown handle or
// that nothing was active before.
HWND SetActiveWindow(HWND window) {
  if (window != nullptr && FindWindowRecord(window) == nullptr) return nullptr;
  HWND old = State().active;
  Activate(window);
  return old;
}

HWND GetForegroundWindow() { return State().active; }

BOOL SetForegroundWindow(HWND window) {
  if (FindWindowRecord(window) == nullptr) return FALSE;
  Activate(window);
  return TRUE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  WindowRecord* w = FindWindowRecord(window);
  if (w == nullptr) return FALSE;
  // The record holds edges, so the size has to be taken before left and top move. A window at
  // 10,10 to 110,60 moved to 50,20 with SWP_NOSIZE keeps its 100 by 50 and ends at 150,70.
  const LONG oldWidth = w->rect.right - w->rect.left;
  const LONG oldHeight = w->rect.bottom - w->rect.top;
  LONG width = (flags & SWP_NOSIZE) ? oldWidth : std::max(cx, 0);
  LONG height = (flags & SWP_NOSIZE) ? oldHeight : std::max(cy, 0);
  if (!(flags & SWP_NOMOVE)) {
    w->rect.left = x;
    w->rect.top = y;
  }
  w->rect.right = w->rect.left + width;
  w->rect.bottom = w->rect.top + height;
  if (flags & SWP_HIDEWINDOW) SetVisible(window, false);
  if (flags & SWP_SHOWWINDOW) SetVisible(window, true);
  // A pure move sends no WM_SIZE, nor does a resize while minimised. The checks here and below go
  // by handle because showing or sizing may have destroyed the window.
  if ((width != oldWidth || height != oldHeight) && !IsIconic(window)) SendSize(window);
  if (!(flags & SWP_NOACTIVATE) && IsWindowVisible(window) && !IsIconic(window)) Activate(window);
  NotifyChanged(window);
  return TRUE;
}

LONG GetWindowLongA(HWND window, int index) {
  const WindowRecord* w = FindWindowRecord(window);
  if (w == nullptr) return 0;
  if (index == GWL_STYLE) return LONG(w->style);
  if (index == GWL_EXSTYLE) return LONG(w->exStyle);
  return 0;
}

// Returns the previous word, so 0 can mean failure or a word that was 0. The outer rectangle stays
// as it is, but GetClientRect works from the style, so a new frame changes the client area without
// a WM_SIZE.
LONG SetWindowLongA(HWND window, int index, LONG value) {
  WindowRecord* w = FindWindowRecord(window);
  if (w == nullptr || (index != GWL_STYLE && index != GWL_EXSTYLE)) return 0;
  DWORD& word = index == GWL_STYLE ? w->style : w->exStyle;
  const DWORD old = word;
  word = DWORD(value);
  // Visibility is the window's state, changed by ShowWindow only; a child
  // stays a child, as Windows keeps it.
  if (index == GWL_STYLE) word = (word & ~(WS_VISIBLE | WS_CHILD)) | (old & (WS_VISIBLE | WS_CHILD));
  NotifyChanged(window);
  return LONG(old);
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  WindowRecord* w = FindWindowRecord(window);
  if (w == nullptr || rect == nullptr) return FALSE;
  *rect = w->rect;
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  WindowRecord* w = FindWindowRecord(window);
  if (w == nullptr || rect == nullptr) return FALSE;
  *rect = {0, 0, 0, 0};
  if (w->iconic) return TRUE;  // a minimised window has no client area
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, w->style, FALSE, w->exStyle);
  // The inverse of AdjustWindowRectEx. Its frame around an empty rectangle has negative left and
  // top, so the differences are the total border: 8 by 27 for a sizing frame with caption, which
  // makes a 648 by 507 window 640 by 480 inside. Smaller windows stop at 0.
  rect->right = std::max<LONG>(0, (w->rect.right - w->rect.left) - (frame.right - frame.left));
  rect->bottom = std::max<LONG>(0, (w->rect.bottom - w->rect.top) - (frame.bottom - frame.top));
  return TRUE;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  if (FindWindowRecord(window) == nullptr) return FALSE;
  // Goes through the procedure, which may handle or alter the text. The title changes when the
  // message reaches DefWindowProcA, and the result is whatever the procedure returned.
  return static_cast<BOOL>(SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
  WindowRecord* w = FindWindowRecord(window);
  if (w == nullptr || buffer == nullptr || size <= 0) return 0;
  // One byte is kept for the terminator: the title "Setup" with a size of 4 gives "Set" and
  // returns 3.
  const int n = static_cast<int>(std::min<std::size_t>(w->title.size(), static_cast<std::size_t>(size - 1)));
  std::memcpy(buffer, w->title.data(), static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return n;
}

// Grows a client rectangle to the window around it. With a sizing frame and a caption, 0,0,640,480
// becomes -4,-23,644,484; a menu would take another 19 off the top.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (rect == nullptr) return FALSE;
  int frame = FrameWidth(style);
  if (frame == 0 && (style & WS_BORDER)) frame = 1;
  rect->left -= frame;
  rect->right += frame;
  rect->top -= frame + CaptionHeight(style) + (menu ? kMenu : 0);
  rect->bottom += frame;
  return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// Loads nothing. The low 16 bits of the name, which hold the number of a MAKEINTRESOURCE
// identifier, are added to a base, so the handle is never null and cannot equal one from
// LoadIconA.
HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  return reinterpret_cast<HCURSOR>(0x20000 + (reinterpret_cast<UINT_PTR>(name) & 0xFFFF));
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
  return reinterpret_cast<HICON>(0x30000 + (reinterpret_cast<UINT_PTR>(name) & 0xFFFF));
}

int GetSystemMetrics(int index) {
  int w = 0, h = 0;
  // A back-end's answer comes before the stored size, so SetScreenSize has no effect on these two
  // metrics while it gives one.
  if (win32::Backend* b = win32::ActiveBackend(); b && (index == SM_CXSCREEN || index == SM_CYSCREEN) && b->ScreenSize(w, h))
    return index == SM_CXSCREEN ? w : h;
  switch (index) {
    case SM_CXSCREEN: return State().screenWidth;
    case SM_CYSCREEN: return State().screenHeight;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME: return kFixedFrame;
    case SM_CXSIZEFRAME:
    case SM_CYSIZEFRAME: return kSizeFrame;
    case SM_CYCAPTION: return kCaption;
    default: return 0;
  }
}

BOOL SystemParametersInfoA(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni) {
  UserState& s = State();
  switch (action) {
    case SPI_GETSTICKYKEYS:
    case SPI_SETSTICKYKEYS: {
      auto* sk = static_cast<STICKYKEYS*>(pvParam);
      if (sk == nullptr || sk->cbSize != sizeof(STICKYKEYS)) return FALSE;
      if (action == SPI_GETSTICKYKEYS)
        sk->dwFlags = s.stickyKeys;
      else
        s.stickyKeys = sk->dwFlags;
      break;
    }
    case SPI_GETSCREENSAVEACTIVE:
      if (pvParam == nullptr) return FALSE;
      *static_cast<BOOL*>(pvParam) = s.screenSaver ? TRUE : FALSE;
      // Returns at once, because reading the setting is no change to announce.
      return TRUE;
    case SPI_SETSCREENSAVEACTIVE:
      s.screenSaver = uiParam != 0;
      break;
    default:
      return FALSE;
  }
  if (winIni & SPIF_SENDCHANGE) {
    // The handles are copied first because a procedure may create or destroy windows, which would
    // upset a loop over the map. SendMessageA returns 0 for one that has gone meanwhile.
    std::vector<HWND> topLevel;
    for (auto& [handle, w] : s.windows)
      if (!(w->style & WS_CHILD)) topLevel.push_back(handle);
    for (HWND h : topLevel) SendMessageA(h, WM_SETTINGCHANGE, action, 0);
  }
  return TRUE;
}

namespace win32 {

// Copies the state out, so the caller holds no record. An unknown handle leaves the argument
// untouched.
bool GetWindowState(HWND window, WindowState& state) {
  WindowRecord* w = FindWindowRecord(window);
  if (w == nullptr) return false;
  RECT client{};
  GetClientRect(window, &client);
  state = {w->title, w->rect, int(client.right), int(client.bottom), w->visible, w->iconic, w->style};
  return true;
}

// Lets a back-end report what the machine did. It does not call NotifyChanged, so the report is
// not echoed back, and a repeated report sends nothing.
void SetIconic(HWND window, bool iconic) {
  WindowRecord* w = FindWindowRecord(window);
  if (w == nullptr || w->iconic == iconic) return;
  w->iconic = iconic;
  SendSize(window);
}

}  // namespace win32

namespace headless {

// Settings go back along with the windows: the screen to 1024 by 768, the sticky keys to their
// default, and the idle hook and starved count to none.
void Reset() {
  ResetWindows();
  ResetMessages();
  ResetCursor();
  ResetWinmm();
  ResetMessageBoxes();
}

// Sends no message to the windows. SetCursorPos treats a size below 1 as 1.
void SetScreenSize(int width, int height) {
  State().screenWidth = width;
  State().screenHeight = height;
}

DWORD StickyKeysFlags() { return State().stickyKeys; }
void SetStickyKeysFlags(DWORD flags) { State().stickyKeys = flags; }
bool ScreenSaverActive() { return State().screenSaver; }
bool IsClassRegistered(LPCSTR className) { return FindClass(className) != nullptr; }

}  // namespace headless
