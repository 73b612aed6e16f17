/*
 * Translates between SDL windows and X11 window ids, in both directions. An id from outside is
 * first tried on a separate, short-lived connection, and only one that passes is handed to SDL to
 * wrap.
 */
#include "HostWindow.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstring>

#include "XErrorTrap.h"

namespace win32sdl {
namespace {

// Asked on a connection of our own, with errors noted rather than fatal.
bool IsTopLevelWindow(Window id) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  bool ok = false;
  {
    // The inner block ends the trap before its connection is closed.
    XErrorTrap trap(display);
    XWindowAttributes a{};
    const bool got = XGetWindowAttributes(display, id, &a) != 0;
    // The root and input-only windows are refused along with ids that raise an error.
    ok = !trap.Failed() && got && a.c_class == InputOutput && id != a.root;
  }
  XCloseDisplay(display);
  return ok;
}

}  // namespace

std::uint64_t X11WindowId(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL needs the caller's version filled in before it will fill the rest.
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return 0;
  return info.info.x11.window;
}

SDL_Window* ForeignX11Window(std::uint64_t id) {
  const char* driver = SDL_GetCurrentVideoDriver();
  // X window ids have 29 bits.
  if (driver == nullptr || std::strcmp(driver, "x11") != 0 || id == 0 || id > 0x1FFFFFFF) return nullptr;
  if (!IsTopLevelWindow(Window(id))) return nullptr;
  return SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id)));
}

}  // namespace win32sdl
