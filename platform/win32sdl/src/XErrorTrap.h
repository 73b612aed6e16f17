// X errors on one connection noted for a while instead of ending the program:
// a window another client owns (a manager's check window, another program's
// window) may be gone by the time it is asked about.
#pragma once

#include <X11/Xlib.h>

namespace win32sdl {

class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);  // errors of earlier requests are not ours
    failed_ = false;
    previous_ = XSetErrorHandler(&Note);
  }
  ~XErrorTrap() { XSetErrorHandler(previous_); }
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Whether any request since the trap was set failed (waits for the replies).
  bool Failed() {
    XSync(display_, False);
    return failed_;
  }

 private:
  static int Note(Display*, XErrorEvent*) {
    failed_ = true;
    return 0;
  }

  // Xlib's handler is process-wide, and so is what it notes.
  static inline bool failed_ = false;
  Display* display_;
  XErrorHandler previous_;
};

}  // namespace win32sdl
