// Top-level windows as SDL windows, SDL events as window messages, SDL game
// controllers as WinMM joysticks.
#include <SDL.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>
#include "DisplayLost.h"
#include "HostWindow.h"
#include "KeyMap.h"
#include "ScreenCover.h"
#include "crt/codepage.h"
#include "win32/backend.h"
#include "windows.h"

namespace win32sdl {
namespace {

constexpr WPARAM kMkLButton = 0x1, kMkRButton = 0x2, kMkMButton = 0x10;
constexpr UINT kControllerButtons = 15;  // a through dpad right, in SDL's order
constexpr DWORD kCentred = 0xFFFF;

// Where the client area of a window record lies on the screen: below its
// caption, inside its frame.
SDL_Point ClientOrigin(const win32::WindowState& s) {
  const int frame = std::max(0, int((s.rect.right - s.rect.left) - s.clientWidth) / 2);
  return {int(s.rect.left) + frame, int(s.rect.bottom) - frame - s.clientHeight};
}

// A device's name from SDL (host text) in the code page, without loss, as
// much of it as fits `room` bytes: whole characters only, so that a cut
// never splits a character's escapes and the name still reads back as the
// host spells it.
std::string DeviceNameInCodePage(const char* host, std::size_t room) {
  if (host == nullptr) return {};
  const std::string_view text(host);
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut short or broken is its bytes one by one.
    for (std::size_t k = 1; k < length; ++k)
      if (at + k >= text.size() || (static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) length = 1;
    const std::string piece = crt::HostToCodePage(text.substr(at, length));
    if (piece.size() > room - out.size()) break;
    out += piece;
    at += length;
  }
  return out;
}

LPARAM Point(int x, int y) { return MAKELPARAM(WORD(std::clamp(x, -32768, 32767)), WORD(std::clamp(y, -32768, 32767))); }

class SdlBackend final : public win32::Backend {
 public:
  SdlBackend() {
    // Stop signals are the program's own business, as they are on Windows:
    // SDL would otherwise take over any left at their default and turn them
    // into a quit event that no window message carries.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ok_ = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) == 0;
    if (!ok_) std::fprintf(stderr, "win32: SDL2 back-end unavailable: %s\n", SDL_GetError());
    const char* driver = ok_ ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver != nullptr && std::string_view(driver) == "x11") EndOnLostDisplay();
  }
  ~SdlBackend() override {
    for (auto& [hwnd, w] : windows_) SDL_DestroyWindow(w);
    for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
    if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
  }

  SDL_Window* WindowOf(HWND hwnd) const {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : it->second;
  }

  void Created(HWND hwnd) override {
    if (!ok_) return;
    win32::WindowState s;
    if (!win32::GetWindowState(hwnd, s)) return;
    const SDL_Point at = ClientOrigin(s);
    SDL_Window* w = SDL_CreateWindow(crt::CodePageToUtf8(s.title).c_str(), at.x, at.y, std::max(s.clientWidth, 1),
                                     std::max(s.clientHeight, 1), SDL_WINDOW_HIDDEN);
    if (w == nullptr) {
      std::fprintf(stderr, "win32: no SDL window: %s\n", SDL_GetError());
      return;
    }
    windows_[hwnd] = w;
  }

  // The window follows its record; changes that came from SDL itself are
  // already there.
  void Changed(HWND hwnd) override {
    SDL_Window* w = WindowOf(hwnd);
    win32::WindowState s;
    if (w == nullptr || applying_ || !win32::GetWindowState(hwnd, s)) return;
    if (const std::string title = crt::CodePageToUtf8(s.title); title != SDL_GetWindowTitle(w))
      SDL_SetWindowTitle(w, title.c_str());
    // The style decides the frame: a caption gives a bordered window; a
    // pop-up without one is the full-screen game.
    const bool bordered = (s.style & WS_CAPTION) == WS_CAPTION;
    const bool fullscreen = (s.style & WS_POPUP) != 0 && !bordered;
    const Uint32 flags = SDL_GetWindowFlags(w);
    // Going full screen, the window covers the desktop (an X server without a
    // window manager does not resize a window for full screen): grown where
    // it stands, then moved, it never leaves from under the pointer. Passing
    // through the record's own place would move it away on the way, and a
    // window manager that gives the focus to the window under the pointer
    // would take the focus with it: the game minimises itself on that.
    SDL_Rect desktop{};
    const bool covering = fullscreen && (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0 &&
                          SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w), &desktop) == 0;
    if (!covering) {
      int cw = 0, ch = 0;
      SDL_GetWindowSize(w, &cw, &ch);
      if (!s.iconic && s.clientWidth > 0 && s.clientHeight > 0 && (cw != s.clientWidth || ch != s.clientHeight))
        SDL_SetWindowSize(w, s.clientWidth, s.clientHeight);
      int x = 0, y = 0;
      SDL_GetWindowPosition(w, &x, &y);
      if (const SDL_Point at = ClientOrigin(s); !s.iconic && (x != at.x || y != at.y))
        SDL_SetWindowPosition(w, at.x, at.y);
    }
    if (s.visible && (flags & SDL_WINDOW_HIDDEN)) SDL_ShowWindow(w);
    if (!s.visible && !(flags & SDL_WINDOW_HIDDEN)) SDL_HideWindow(w);
    if (!s.iconic && (flags & SDL_WINDOW_MINIMIZED)) SDL_RestoreWindow(w);
    // SDL changes no frame while full screen: leave it first, enter it last.
    if (!fullscreen && (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) SDL_SetWindowFullscreen(w, 0);
    if (bordered == ((SDL_GetWindowFlags(w) & SDL_WINDOW_BORDERLESS) != 0))
      SDL_SetWindowBordered(w, bordered ? SDL_TRUE : SDL_FALSE);
    if (fullscreen && (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
      if (covering) {
        SDL_SetWindowSize(w, desktop.w, desktop.h);
        SDL_SetWindowPosition(w, desktop.x, desktop.y);
      }
      SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
      if (covering && s.visible && !s.iconic) CoverScreen(w, desktop, Placement::kAskedForOrigin);
    } else if (fullscreen) {
      KeepCovering(hwnd, Placement::kAnywhere);
    }
  }

  // A full-screen game on the screen covers it, whatever the window manager
  // made of the window meanwhile.
  void KeepCovering(HWND hwnd, Placement placement) {
    SDL_Window* w = WindowOf(hwnd);
    win32::WindowState s;
    SDL_Rect desktop{};
    if (w == nullptr || !win32::GetWindowState(hwnd, s) || !s.visible || s.iconic ||
        (s.style & WS_CAPTION) == WS_CAPTION || (s.style & WS_POPUP) == 0 ||
        (SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0 ||
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w), &desktop) != 0)
      return;
    CoverScreen(w, desktop, placement);
  }

  // The window manager decides, and there may be none: what it did comes
  // back as window events.
  bool Minimise(HWND hwnd) override {
    SDL_Window* w = WindowOf(hwnd);
    if (w == nullptr) return false;
    if (SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN) SDL_ShowWindow(w);
    SDL_MinimizeWindow(w);
    return true;
  }

  void ShowPointer(bool show) override {
    if (ok_) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  }

  void Destroyed(HWND hwnd) override {
    if (SDL_Window* w = WindowOf(hwnd)) SDL_DestroyWindow(w);
    windows_.erase(hwnd);
  }

  void Pump(bool wait, DWORD timeoutMs) override {
    if (!ok_ || pumping_) return;
    pumping_ = true;
    SDL_Event e;
    if (wait && SDL_WaitEventTimeout(&e, int(std::min<DWORD>(timeoutMs, 0x7FFFFFFF))) == 1) Handle(e);
    while (SDL_PollEvent(&e) == 1) Handle(e);
    pumping_ = false;
  }

  bool ScreenSize(int& width, int& height) override {
    SDL_DisplayMode mode{};
    if (!ok_ || SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    width = mode.w;
    height = mode.h;
    return true;
  }

  // The pointer over one of our windows is read and moved inside it; elsewhere
  // on the desktop.
  bool CursorPosition(int& x, int& y) override {
    if (!ok_) return false;
    // Drivers without mouse focus (offscreen) still name the window of the last motion.
    SDL_Window* over = SDL_GetMouseFocus();
    if (over == nullptr) over = SDL_GetWindowFromID(pointerWindow_);
    if (over != nullptr) {
      for (auto& [hwnd, w] : windows_) {
        win32::WindowState s;
        if (w != over || !win32::GetWindowState(hwnd, s)) continue;
        SDL_GetMouseState(&x, &y);
        const SDL_Point in = ToClient(hwnd, x, y);
        const SDL_Point at = ClientOrigin(s);
        x = in.x + at.x;
        y = in.y + at.y;
        return true;
      }
    }
    SDL_GetGlobalMouseState(&x, &y);
    return true;
  }

  bool WarpCursor(int x, int y) override {
    if (!ok_) return false;
    for (auto& [hwnd, w] : windows_) {
      win32::WindowState s;
      if (!win32::GetWindowState(hwnd, s) || !s.visible || s.iconic) continue;
      const SDL_Point at = ClientOrigin(s);
      if (x < at.x || y < at.y || x >= at.x + s.clientWidth || y >= at.y + s.clientHeight) continue;
      const SDL_Point to = ToWindow(w, s, x - at.x, y - at.y);
      SDL_WarpMouseInWindow(w, to.x, to.y);
      pointerWindow_ = SDL_GetWindowID(w);
      return true;
    }
    pointerWindow_ = 0;
    return SDL_WarpMouseGlobal(x, y) == 0;
  }

  UINT JoystickCount() override {
    Pump(false, 0);  // controllers arrive as events
    return UINT(controllers_.size());
  }

  MMRESULT JoystickCaps(UINT id, JOYCAPSA& caps) override {
    SDL_GameController* c = Controller(id);
    if (c == nullptr) return JOYERR_UNPLUGGED;
    caps = JOYCAPSA{};
    const std::string name = DeviceNameInCodePage(SDL_GameControllerName(c), sizeof caps.szPname - 1);
    std::snprintf(caps.szPname, sizeof caps.szPname, "%s", name.empty() ? "Controller" : name.c_str());
    caps.wXmax = caps.wYmax = caps.wZmax = 65535;
    caps.wNumButtons = caps.wMaxButtons = kControllerButtons;
    caps.wNumAxes = caps.wMaxAxes = 2;
    caps.wCaps = JOYCAPS_HASPOV;
    return JOYERR_NOERROR;
  }

  std::uint64_t HostWindowId(HWND hwnd) override { return X11WindowId(WindowOf(hwnd)); }

  bool ShowMessageBox(HWND owner, std::uint64_t hostOwner, const char* caption, const char* text, UINT type,
                      std::string& why) override {
    const UINT icon = type & 0xF0;
    const Uint32 kind = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                        : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                                 : SDL_MESSAGEBOX_INFORMATION;
    // A box that belongs to a full-screen window is one that managers show
    // over it; one of its own may be stacked under it, out of the player's sight.
    SDL_Window* parent = WindowOf(owner);
    SDL_Window* foreign = parent == nullptr && hostOwner != 0 && ok_ ? ForeignX11Window(hostOwner) : nullptr;
    const bool shown = SDL_ShowSimpleMessageBox(kind, crt::CodePageToUtf8(caption).c_str(),
                                                crt::CodePageToUtf8(text).c_str(),
                                                parent != nullptr ? parent : foreign) == 0;
    if (!shown) why = std::string("SDL: ") + SDL_GetError();
    if (foreign != nullptr) SDL_DestroyWindow(foreign);
    return shown;
  }

  // Left stick as x and y from 0 to 65535, buttons in SDL's order, the
  // direction pad as the point-of-view hat.
  MMRESULT JoystickState(UINT id, JOYINFOEX& info) override {
    SDL_GameController* c = Controller(id);
    if (c == nullptr) return JOYERR_UNPLUGGED;
    SDL_GameControllerUpdate();
    const DWORD size = info.dwSize, flags = info.dwFlags;
    info = JOYINFOEX{};
    info.dwSize = size;
    info.dwFlags = flags;
    info.dwXpos = DWORD(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX) + 32768);
    info.dwYpos = DWORD(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY) + 32768);
    for (UINT b = 0; b < kControllerButtons; ++b)
      if (SDL_GameControllerGetButton(c, SDL_GameControllerButton(b))) {
        info.dwButtons |= 1u << b;
        ++info.dwButtonNumber;
      }
    const bool up = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
    const bool down = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    const bool left = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    const bool right = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    const int dx = int(right) - int(left), dy = int(down) - int(up);
    // Clockwise from up, in hundredths of a degree.
    static constexpr DWORD kAngles[3][3] = {{31500, 0, 4500}, {27000, kCentred, 9000}, {22500, 18000, 13500}};
    info.dwPOV = kAngles[dy + 1][dx + 1];
    return JOYERR_NOERROR;
  }

 private:
  SDL_GameController* Controller(UINT id) const {
    return id < controllers_.size() ? controllers_[id] : nullptr;
  }

  HWND WindowOfEvent(Uint32 windowId) const {
    SDL_Window* w = SDL_GetWindowFromID(windowId);
    for (auto& [hwnd, sdl] : windows_)
      if (sdl == w) return hwnd;
    // Input without a window goes to the active one.
    return GetActiveWindow();
  }

  void Key(const SDL_KeyboardEvent& k) {
    const unsigned vk = VirtualKey(k.keysym.sym);
    const HWND hwnd = WindowOfEvent(k.windowID);
    if (vk == 0 || hwnd == nullptr) return;
    const bool down = k.state == SDL_PRESSED;
    const bool system = vk == 0x12 || (k.keysym.mod & KMOD_ALT) != 0;
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // Repeat count 1, the scan code, the previous state in bit 30, released in bit 31.
    LPARAM l = 1 | LPARAM(k.keysym.scancode & 0xFF) << 16;
    if (!down || k.repeat) l |= LPARAM(1) << 30;
    if (!down) l |= LPARAM(1) << 31;
    PostMessageA(hwnd, message, vk, l);
    // Text input brings no control characters; Windows types these.
    if (down && !system && (vk == 0x08 || vk == 0x09 || vk == 0x0D || vk == 0x1B)) PostMessageA(hwnd, WM_CHAR, vk, l);
  }

  // UTF-8 to UTF-16 units; a malformed sequence gives U+FFFD.
  void Text(const SDL_TextInputEvent& t) {
    const HWND hwnd = WindowOfEvent(t.windowID);
    if (hwnd == nullptr) return;
    const auto* s = reinterpret_cast<const unsigned char*>(t.text);
    const std::size_t n = SDL_strlen(t.text);
    for (std::size_t i = 0; i < n;) {
      unsigned c = s[i], extra = 0;
      if (c >= 0xF0 && c < 0xF8) extra = 3, c &= 0x07;
      else if (c >= 0xE0) extra = 2, c &= 0x0F;
      else if (c >= 0xC0) extra = 1, c &= 0x1F;
      else if (c >= 0x80) extra = 99;
      ++i;
      if (extra == 99 || extra > n - i) {
        c = 0xFFFD;
        extra = 0;
      }
      for (unsigned k = 0; k < extra; ++k, ++i) {
        if ((s[i] & 0xC0) != 0x80) {
          c = 0xFFFD;
          break;
        }
        c = c << 6 | (s[i] & 0x3F);
      }
      if (c > 0x10FFFF) c = 0xFFFD;
      if (c >= 0x10000) {
        PostMessageA(hwnd, WM_CHAR, 0xD800 + ((c - 0x10000) >> 10), 1);
        PostMessageA(hwnd, WM_CHAR, 0xDC00 + ((c - 0x10000) & 0x3FF), 1);
      } else {
        PostMessageA(hwnd, WM_CHAR, c, 1);
      }
    }
  }

  static WPARAM Buttons(Uint32 state) {
    return ((state & SDL_BUTTON_LMASK) ? kMkLButton : 0) | ((state & SDL_BUTTON_RMASK) ? kMkRButton : 0) |
           ((state & SDL_BUTTON_MMASK) ? kMkMButton : 0);
  }

  void Window(const SDL_WindowEvent& w) {
    const HWND hwnd = WindowOfEvent(w.windowID);
    if (hwnd == nullptr) return;
    const bool wasIconic = IsIconic(hwnd);
    applying_ = true;
    switch (w.event) {
      case SDL_WINDOWEVENT_CLOSE: PostMessageA(hwnd, WM_CLOSE, 0, 0); break;
      // A window that takes the keyboard, is shown or is drawn on is on the
      // screen, whatever was asked of it before.
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        win32::SetIconic(hwnd, false);
        SetActiveWindow(hwnd);
        break;
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_EXPOSED: win32::SetIconic(hwnd, false); break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        if (GetActiveWindow() == hwnd) SetActiveWindow(nullptr);
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
        win32::SetIconic(hwnd, true);
        if (GetActiveWindow() == hwnd) SetActiveWindow(nullptr);
        break;
      case SDL_WINDOWEVENT_RESTORED:
        if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
        break;
      default: break;
    }
    applying_ = false;
    // SDL leaves full screen to minimise and enters it again only when the
    // manager restores or shows the window; a manager that never minimises
    // sends neither. Back in front, the game's full screen is the window's.
    switch (w.event) {
      case SDL_WINDOWEVENT_FOCUS_GAINED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
        if (IsWindow(hwnd)) KeepCovering(hwnd, Placement::kAnywhere);
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        if (IsWindow(hwnd)) KeepCovering(hwnd, Placement::kStay);
        break;
      default: break;
    }
    // Back on the screen it is drawn again, as Windows asks with WM_PAINT: a
    // program that waited while it was minimised wakes for it.
    if (wasIconic && IsWindow(hwnd) && !IsIconic(hwnd)) PostMessageA(hwnd, WM_PAINT, 0, 0);
  }

  // A full-screen window covers the desktop while the game keeps its client
  // size and the renderer stretches the frame over it: pointer positions are
  // scaled between the two, both ways.
  SDL_Point ToClient(HWND hwnd, int x, int y) const {
    SDL_Window* w = WindowOf(hwnd);
    win32::WindowState s;
    if (w == nullptr || !win32::GetWindowState(hwnd, s)) return {x, y};
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    if (ww > 0 && s.clientWidth > 0 && ww != s.clientWidth) x = int(std::int64_t(x) * s.clientWidth / ww);
    if (wh > 0 && s.clientHeight > 0 && wh != s.clientHeight) y = int(std::int64_t(y) * s.clientHeight / wh);
    return {x, y};
  }

  static SDL_Point ToWindow(SDL_Window* w, const win32::WindowState& s, int x, int y) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    if (ww > 0 && s.clientWidth > 0 && ww != s.clientWidth) x = int(std::int64_t(x) * ww / s.clientWidth);
    if (wh > 0 && s.clientHeight > 0 && wh != s.clientHeight) y = int(std::int64_t(y) * wh / s.clientHeight);
    return {x, y};
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: Key(e.key); break;
      case SDL_TEXTINPUT: Text(e.text); break;
      case SDL_MOUSEMOTION:
        if (HWND h = WindowOfEvent(e.motion.windowID)) {
          if (SDL_Window* w = WindowOf(h)) pointerWindow_ = SDL_GetWindowID(w);
          const SDL_Point at = ToClient(h, e.motion.x, e.motion.y);
          PostMessageA(h, WM_MOUSEMOVE, Buttons(e.motion.state), Point(at.x, at.y));
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        UINT message = 0;
        switch (e.button.button) {
          case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
          case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
          case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
          default: break;
        }
        if (HWND h = WindowOfEvent(e.button.windowID); h && message) {
          const SDL_Point at = ToClient(h, e.button.x, e.button.y);
          PostMessageA(h, message, Buttons(SDL_GetMouseState(nullptr, nullptr)), Point(at.x, at.y));
        }
        break;
      }
      case SDL_MOUSEWHEEL: {
        const int notches = std::clamp(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y, -273, 273);
        if (HWND h = WindowOfEvent(e.wheel.windowID); h && notches != 0)
          PostMessageA(h, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(notches * WHEEL_DELTA))), 0);
        break;
      }
      case SDL_WINDOWEVENT: Window(e.window); break;
      case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) controllers_.push_back(c);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        std::erase_if(controllers_, [&](SDL_GameController* c) {
          if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != e.cdevice.which) return false;
          SDL_GameControllerClose(c);
          return true;
        });
        break;
      default: break;
    }
  }

  bool ok_ = false;
  bool pumping_ = false;
  bool applying_ = false;
  std::map<HWND, SDL_Window*> windows_;
  Uint32 pointerWindow_ = 0;  // SDL id of the window the pointer last moved in
  std::vector<SDL_GameController*> controllers_;
};

SdlBackend* instance = nullptr;

win32::Backend* Make() {
  instance = new SdlBackend;
  return instance;
}

const bool registered = (win32::RegisterBackend(Make), true);

}  // namespace
}  // namespace win32sdl

// For the renderer plug-in: the SDL window behind a window handle, or null.
extern "C" __attribute__((visibility("default"))) SDL_Window* Win32SdlWindowOf(void* window) {
  return win32sdl::instance && win32::ActiveBackend() == win32sdl::instance
             ? win32sdl::instance->WindowOf(static_cast<HWND>(window))
             : nullptr;
}
