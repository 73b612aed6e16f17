/*
 * Plays a second program on the display: its own X connection shows one plain coloured window that
 * can take the focus and be closed. The constructor returns once the window is mapped or the wait
 * runs out, and shown_ records which. The other methods do nothing useful without a window.
 */
#include "fixture/x11/OtherWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace fixture::x11 {

OtherWindow::OtherWindow(const char* display, int x, int y, int width, int height, std::uint32_t rgb)
    : display_(XOpenDisplay(display)) {
  if (display_ == nullptr) return;
  const int screen = DefaultScreen(display_);
  XColor colour{};
  // X colour channels have 16 bits; multiplying by 0x101 spreads 8 bits over them, so 0x80 becomes
  // 0x8080 and 0xFF becomes 0xFFFF.
  colour.red = static_cast<unsigned short>((rgb >> 16 & 0xFF) * 0x101);
  colour.green = static_cast<unsigned short>((rgb >> 8 & 0xFF) * 0x101);
  colour.blue = static_cast<unsigned short>((rgb & 0xFF) * 0x101);
  if (XAllocColor(display_, DefaultColormap(display_, screen), &colour) == 0) return;
  window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, unsigned(width), unsigned(height), 0,
                                colour.pixel, colour.pixel);
  // Placed where the user asked: a window manager shows it there without
  // asking anyone to place it.
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = width;
  hints.height = height;
  XSetWMNormalHints(display_, window_, &hints);
  XStoreName(display_, window_, "Other program");
  // Has to come before mapping, or the MapNotify the loop waits for could be missed.
  XSelectInput(display_, window_, StructureNotifyMask);
  XMapRaised(display_, window_);
  XFlush(display_);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!shown_ && std::chrono::steady_clock::now() < end) {
    // XNextEvent blocks on an empty queue, so XPending is asked first to keep the 20 second limit
    // working.
    while (!shown_ && XPending(display_) > 0) {
      XEvent e;
      XNextEvent(display_, &e);
      shown_ = e.type == MapNotify && e.xmap.window == window_;
    }
    if (!shown_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

OtherWindow::~OtherWindow() {
  // The window goes first, since destroying it needs the open connection.
  Close();
  if (display_ != nullptr) XCloseDisplay(display_);
}

void OtherWindow::TakeFocus() {
  if (window_ == 0) return;
  // The window must be viewable, or the server answers with BadMatch.
  XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
  // Waits until the server has handled the request, so a focus query from another connection sees
  // its effect.
  XSync(display_, False);
}

bool OtherWindow::HasFocus() const {
  if (window_ == 0) return false;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  return focus == window_;
}

void OtherWindow::Close() {
  if (window_ == 0) return;
  XDestroyWindow(display_, window_);
  XSync(display_, False);
  // Zero marks the window as gone, so a second Close, such as the destructor's, returns at once.
  window_ = 0;
  shown_ = false;
}

}  // namespace fixture::x11
