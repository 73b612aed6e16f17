// The main window: class, creation, placement and the window procedure that
// feeds activation and input to the engine.
#include "kengine/app/MainWindow.h"

#include "kengine/app/KApplication.h"
#include "kengine/input/KInput.h"
#include "kengine/render/RenderDevice.h"
#include "windows.h"

namespace KEngine {

namespace {

constexpr DWORD kMainWindowStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
constexpr int kInitialClientWidth = 320;
constexpr int kInitialClientHeight = 240;

// The user's StickyKeys settings, read the first time the hot key is disabled.
struct StickyKeysGuard {
  STICKYKEYS saved{sizeof(STICKYKEYS), 0};
  bool isSaved = false;
} stickyKeys;

void OnActivation(HWND window, WPARAM wParam) {
  appActive = LOWORD(wParam) != 0;
  if (appActive) {
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
    DisableStickyKeysHotKey();
    if (application) application->OnActivate();
    return;
  }
  // Losing the activation in full screen (and not by being minimised): get out
  // of the way without taking the activation back.
  if (HIWORD(wParam) == 0 && renderDevice != nullptr && renderDevice->IsFullscreen()) {
    SetActiveWindow(nullptr);
    ShowWindowAsync(window, SW_SHOWMINNOACTIVE);
  }
  input.ClearKeys();
  if (application) application->OnDeactivate();
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
  if (stickyKeys.isSaved) {
    STICKYKEYS restore = stickyKeys.saved;
    SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof restore, &restore, 0);
  }
}

// One press and one release; only the sign of the delta counts, so a delta
// below one notch still turns the wheel.
void OnWheel(WPARAM wParam) {
  const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
  if (delta == 0) return;
  const std::uint32_t key = delta > 0 ? kKeyWheelUp : kKeyWheelDown;
  input.OnKeyDown(key);
  input.OnKeyUp(key);
}

}  // namespace

void DisableStickyKeysHotKey() {
  if (!stickyKeys.isSaved) SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof stickyKeys.saved, &stickyKeys.saved, 0);
  STICKYKEYS off{sizeof(STICKYKEYS), stickyKeys.saved.dwFlags & ~SKF_HOTKEYACTIVE};
  SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof off, &off, 0);
  stickyKeys.isSaved = true;
}

void CenterWindow(HWND window, int width, int height) {
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  if (x > 2 * y) x >>= 1;  // a desktop over two screens side by side: centre on the first
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOSIZE);
}

HWND CreateMainWindow(HINSTANCE instance, HICON icon) {
  WNDCLASSA wc{};
  wc.style = 0;
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kWindowClassName;
  if (!RegisterClassA(&wc)) return nullptr;

  RECT rect{0, 0, kInitialClientWidth, kInitialClientHeight};
  AdjustWindowRectEx(&rect, kMainWindowStyle, FALSE, 0);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  HWND window = CreateWindowExA(0, kWindowClassName, "Game", kMainWindowStyle, rect.left, rect.top, width, height,
                                nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return nullptr;
  CenterWindow(window, width, height);
  return window;
}

int InputKeyOfMessage(UINT message, WPARAM wParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: return wParam < kKeyCount ? static_cast<int>(wParam) : -1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return static_cast<int>(kKeyMouseLeft);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return static_cast<int>(kKeyMouseRight);
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return static_cast<int>(kKeyMouseMiddle);
    default: return -1;
  }
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
      OnActivation(window, wParam);
      break;
    case WM_CLOSE:
      // The window stays: the application's Shutdown destroys it.
      quitRequested = true;
      return 0;
    case WM_SETTINGCHANGE:
      if (wParam == SPI_SETSTICKYKEYS) DisableStickyKeysHotKey();
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (wParam < kKeyCount) input.OnKeyDown(static_cast<std::uint32_t>(wParam));
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (wParam < kKeyCount) input.OnKeyUp(static_cast<std::uint32_t>(wParam));
      break;
    case WM_CHAR:
      input.OnChar(static_cast<char16_t>(wParam & 0xFFFF));
      break;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are the system's own.
      if ((wParam & 0xFFF0) == SC_MINIMIZE && lParam != 0) SetActiveWindow(nullptr);
      break;
    case WM_MOUSEMOVE:
      input.SetMousePosition(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      break;
    // A button's message says where the pointer was as it changed; a move
    // that follows may already be queued behind it.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
      const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
      const auto key = static_cast<std::uint32_t>(InputKeyOfMessage(message, wParam));
      input.OnMouseButton(key - kKeyMouseLeft, down, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      break;
    }
    case WM_MOUSEWHEEL:
      OnWheel(wParam);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace KEngine
