/*
 * Looks at an X display from outside the program under test: finds windows by name, reads their
 * pixels, and asks for focus, position and window manager state. Searches walk the window tree
 * from the root and take the name test as a parameter. Window ids are plain values that can go
 * stale whenever their owner closes them, so queries report failure through return values, with X
 * errors ignored. Without a display connection the methods return zero, false or an empty list.
 */
#include "fixture/x11/WindowPixels.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace fixture::x11 {
namespace {

// Xlib's default handler ends the process on an error, and a window may vanish between being
// listed and being queried.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// IsViewable also requires every ancestor to be mapped, so a mapped child of a hidden window
// fails. The attributes are left in a for the caller.
bool Viewable(Display* display, Window window, XWindowAttributes& a) {
  return XGetWindowAttributes(display, window, &a) != 0 && a.map_state == IsViewable;
}

bool HasName(Display* display, Window window, std::string_view name) {
  // Compared by length, as the value is a byte count and a pointer, and freed on both outcomes.
  XTextProperty text{};
  if (XGetWMName(display, window, &text) == 0) return false;
  // The name's bytes whatever its encoding: the names looked for are ASCII.
  const bool same = text.value != nullptr && text.format == 8 &&
                    std::string_view(reinterpret_cast<const char*>(text.value), text.nitems) == name;
  if (text.value != nullptr) XFree(text.value);
  return same;
}

// _NET_WM_NAME, the name desktops show, is UTF-8 by its type.
bool HasUtf8Name(Display* display, Window window, std::string_view name) {
  const Atom property = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  // The length counts 32-bit units, so up to 4096 bytes are read. If the property has another
  // type, the call still succeeds but returns no data, which the type check below catches.
  if (XGetWindowProperty(display, window, property, 0, 1024, False, utf8, &type, &format, &count, &after, &value) !=
      Success)
    return false;
  const bool same = value != nullptr && type == utf8 && format == 8 &&
                    std::string_view(reinterpret_cast<const char*>(value), count) == name;
  if (value != nullptr) XFree(value);
  return same;
}

using NameTest = bool (*)(Display*, Window, std::string_view);

// Depth-first search: a window is tested before its descendants, and the first match ends the
// search. Returns 0 if nothing matches or the parent can no longer be queried.
Window FindUnder(Display* display, Window parent, std::string_view name, bool viewableOnly, NameTest named) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    XWindowAttributes a{};
    // With viewableOnly false, the attributes are never requested and hidden windows count too.
    if ((!viewableOnly || Viewable(display, children[i], a)) && named(display, children[i], name)) found = children[i];
    // Descends even when the child itself was rejected, because a window manager may put the named
    // window inside an unnamed frame.
    if (found == 0) found = FindUnder(display, children[i], name, viewableOnly, named);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Unlike FindUnder, goes on after a match, so nested windows with the same name are listed as
// well.
void CollectUnder(Display* display, Window parent, std::string_view name, std::vector<WindowId>& found) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a{};
    // Either name property is enough, and a window carrying both is still added once.
    const bool named = HasName(display, children[i], name) || HasUtf8Name(display, children[i], name);
    if (named && Viewable(display, children[i], a)) found.push_back(children[i]);
    CollectUnder(display, children[i], name, found);
  }
  if (children != nullptr) XFree(children);
}

}  // namespace

// Each channel is compared on its own: for 0x102030 and tolerance 2, 0x122030 counts, but 0x132030
// is 3 off in red and does not.
long WindowPixels::CountNear(std::uint32_t colour, int tolerance) const {
  auto near = [&](std::uint32_t p, int shift) {
    return std::abs(int((p >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) <= tolerance;
  };
  return std::count_if(rgb.begin(), rgb.end(),
                       [&](std::uint32_t p) { return near(p, 16) && near(p, 8) && near(p, 0); });
}

Connection::Connection(const char* display) : display_(XOpenDisplay(display)) {
  // The handler is global to the process, so it also covers other connections and stays after this
  // object is destroyed.
  if (display_ != nullptr) XSetErrorHandler(IgnoreXError);
}

Connection::~Connection() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

// Returns false before touching out, so a failed read leaves the earlier pixels in place.
bool Connection::Read(WindowId window, WindowPixels& out) const {
  XWindowAttributes a{};
  if (display_ == nullptr || window == 0 || !Viewable(display_, window, a) || a.width <= 0 || a.height <= 0)
    return false;
  // The server refuses an area reaching past the screen edge; with the error ignored, that arrives
  // as a null image.
  XImage* image = XGetImage(display_, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  out.width = a.width;
  out.height = a.height;
  // Rows are packed without padding, top first, so pixel x, y is at y * width + x.
  out.rgb.resize(std::size_t(a.width) * std::size_t(a.height));
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      out.rgb[std::size_t(y) * std::size_t(a.width) + std::size_t(x)] = XGetPixel(image, x, y) & 0xFFFFFFu;
  XDestroyImage(image);
  return true;
}

// Considers only direct children of the root, so under a reparenting window manager the result can
// be a frame rather than the program's own window.
WindowId Connection::LargestViewableWindow() const {
  if (display_ == nullptr) return 0;
  Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display_, root, &root, &parent, &children, &count) == 0) return 0;
  Window best = 0;
  long bestArea = 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a{};
    // Strictly larger, so of equal windows the first listed wins; XQueryTree lists from the bottom
    // of the stack up.
    if (Viewable(display_, children[i], a) && long(a.width) * a.height > bestArea) {
      best = children[i];
      bestArea = long(a.width) * a.height;
    }
  }
  if (children != nullptr) XFree(children);
  return best;
}

WindowId Connection::FindViewableWindow(std::string_view name) const {
  return display_ == nullptr ? 0 : FindUnder(display_, DefaultRootWindow(display_), name, true, HasName);
}

std::vector<WindowId> Connection::ViewableWindows(std::string_view name) const {
  std::vector<WindowId> found;
  if (display_ != nullptr) CollectUnder(display_, DefaultRootWindow(display_), name, found);
  return found;
}

WindowId Connection::FindWindow(std::string_view name) const {
  return display_ == nullptr ? 0 : FindUnder(display_, DefaultRootWindow(display_), name, false, HasName);
}

WindowId Connection::FocusedWindow() const {
  if (display_ == nullptr) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  // Focus on the root or following the pointer means no particular window has it, and both are
  // reported as 0.
  return focus == PointerRoot || focus == DefaultRootWindow(display_) ? 0 : focus;
}

// Only one client may redirect the root's children: the request fails with
// BadAccess while a window manager does.
bool Connection::HasWindowManager() const {
  if (display_ == nullptr) return false;
  // Static because an Xlib error handler is a plain function pointer, so the lambda cannot capture
  // a local.
  static bool refused;
  refused = false;
  // Lets errors from earlier requests reach the old handler, so they cannot be counted below.
  XSync(display_, False);
  auto* previous = XSetErrorHandler([](Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess) refused = true;
    return 0;
  });
  const Window root = DefaultRootWindow(display_);
  XWindowAttributes a{};
  // XSelectInput replaces this client's whole event mask on the root, so the current one is saved
  // for restoring.
  XGetWindowAttributes(display_, root, &a);
  XSelectInput(display_, root, SubstructureRedirectMask);
  // Errors arrive asynchronously; refused is only meaningful once the server has answered.
  XSync(display_, False);
  // Gives the redirect up again, or this connection would keep a window manager from starting. A
  // refused request changed nothing.
  if (!refused) XSelectInput(display_, root, a.your_event_mask);
  // Must precede restoring the handler, so a late error still lands in the temporary one.
  XSync(display_, False);
  XSetErrorHandler(previous);
  return refused;
}

WindowId Connection::FindViewableWindowNamedInUtf8(std::string_view name) const {
  return display_ == nullptr ? 0 : FindUnder(display_, DefaultRootWindow(display_), name, true, HasUtf8Name);
}

bool Connection::ReadScreen(WindowPixels& out) const {
  return display_ != nullptr && Read(DefaultRootWindow(display_), out);
}

bool Connection::Place(WindowId window, ScreenArea& out) const {
  XWindowAttributes a{};
  Window child = 0;
  // Translating the window's own corner 0, 0 to the root gives a screen position even when the
  // window sits inside a frame, where a.x and a.y are relative to the parent.
  if (display_ == nullptr || window == 0 || XGetWindowAttributes(display_, window, &a) == 0 ||
      XTranslateCoordinates(display_, window, a.root, 0, 0, &out.x, &out.y, &child) == 0)
    return false;
  out.width = a.width;
  out.height = a.height;
  return true;
}

bool Connection::HasState(WindowId window, std::string_view state) const {
  if (display_ == nullptr || window == 0) return false;
  // The copy supplies the terminating zero that Xlib needs and a string_view does not promise.
  const Atom wanted = XInternAtom(display_, std::string(state).c_str(), False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  bool found = false;
  if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_STATE", False), 0, 1024, False, XA_ATOM,
                         &type, &format, &count, &after, &value) == Success &&
      value != nullptr && type == XA_ATOM && format == 32) {
    // Xlib returns format 32 data as an array of long, even where long has 64 bits, so reading it
    // as 32-bit integers would go wrong there.
    const auto* atoms = reinterpret_cast<const unsigned long*>(value);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == wanted;
  }
  if (value != nullptr) XFree(value);
  return found;
}

bool Connection::MakeAtom(std::string_view name) const {
  if (display_ == nullptr) return false;
  // False asks for the atom to be created if it does not exist. Atoms belong to the server, so
  // other clients can then look it up.
  const bool made = XInternAtom(display_, std::string(name).c_str(), False) != 0;
  XSync(display_, False);
  return made;
}

}  // namespace fixture::x11
