#include "ScreenCover.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

#include "XErrorTrap.h"

namespace win32sdl {
namespace {

// The 32-bit items of a property, or none.
template <typename Each>
void ForEachItem(Display* display, Window window, Atom property, Atom type, Each each) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual, &format, &count, &after, &value) ==
          Success &&
      value != nullptr && actual == type && format == 32) {
    const auto* items = reinterpret_cast<const unsigned long*>(value);
    for (unsigned long i = 0; i < count; ++i)
      if (!each(items[i])) break;
  }
  if (value != nullptr) XFree(value);
}

bool Lists(Display* display, Window window, Atom property, Atom type, Atom item) {
  bool found = false;
  ForEachItem(display, window, property, type, [&](unsigned long v) { return !(found = v == item); });
  return found;
}

// A manager that runs now (its check window names itself) and lists the
// full-screen state among those it supports.
bool ManagerKnowsFullScreen(Display* display, Window root) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Window manager = 0;
  ForEachItem(display, root, check, XA_WINDOW, [&](unsigned long v) { return (manager = v), false; });
  if (manager == 0) return false;
  // The check window may be gone (the manager ended).
  Window itself = 0;
  {
    XErrorTrap trap(display);
    ForEachItem(display, manager, check, XA_WINDOW, [&](unsigned long v) { return (itself = v), false; });
    if (trap.Failed()) return false;
  }
  if (itself != manager) return false;
  return Lists(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM,
               XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
}

// The window's own area in root coordinates.
SDL_Rect Area(Display* display, Window window) {
  XWindowAttributes a{};
  Window child = 0;
  int x = 0, y = 0;
  if (XGetWindowAttributes(display, window, &a) == 0 ||
      XTranslateCoordinates(display, window, a.root, 0, 0, &x, &y, &child) == 0)
    return {};
  return {x, y, a.width, a.height};
}

bool Same(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// Asks to be at `x`, `y` with the screen's size, and waits briefly for the
// manager to move the window (its own area's place changes) or not.
SDL_Rect Request(Display* display, Window window, int x, int y, const SDL_Rect& screen) {
  const SDL_Rect before = Area(display, window);
  XMoveResizeWindow(display, window, x, y, unsigned(screen.w), unsigned(screen.h));
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  SDL_Rect now = before;
  do {
    XSync(display, False);
    now = Area(display, window);
    if (now.x != before.x || now.y != before.y) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return now;
}

}  // namespace

void CoverScreen(SDL_Window* window, const SDL_Rect& screen, Placement placement) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const Window xwindow = info.info.x11.window;
  XWindowAttributes a{};
  if (XGetWindowAttributes(display, xwindow, &a) == 0 || a.map_state != IsViewable) return;
  if (ManagerKnowsFullScreen(display, a.root)) {
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    if (Lists(display, xwindow, state, XA_ATOM, fullscreen)) return;
    // Added, never toggled: asking again while the manager is still at it
    // changes nothing.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xwindow;
    e.xclient.message_type = state;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
    e.xclient.data.l[1] = long(fullscreen);
    e.xclient.data.l[3] = 1;  // asked by the application
    XSendEvent(display, a.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(display);
    return;
  }
  // The manager puts its frame (caption, border) where the window asks to be
  // and the window inside it: asked for a place off by the frame's own
  // offset, the window's area lands on the screen's origin and the frame
  // goes above and left of the screen. Without a manager nothing moves.
  SDL_Rect now = Area(display, xwindow);
  if (placement == Placement::kStay || Same(now, screen)) return;
  if (placement == Placement::kAnywhere) now = Request(display, xwindow, screen.x, screen.y, screen);
  if (!Same(now, screen)) Request(display, xwindow, 2 * screen.x - now.x, 2 * screen.y - now.y, screen);
}

}  // namespace win32sdl
