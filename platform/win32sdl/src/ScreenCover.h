// A full-screen window covers the whole screen, whatever the X window manager
// did with it. Kept apart from the back-end, as Xlib's macros clash with the
// window layer's names.
#pragma once
#include <SDL.h>

namespace win32sdl {

// How a window may be moved to cover the screen.
enum class Placement {
  kAskedForOrigin,  // it has just asked to be at the screen's origin
  kAnywhere,        // it may lie anywhere
  kStay,            // not at all: the manager's hint only (an expose, which moves cause)
};

// For a window that SDL holds full screen and that is on the screen: a
// manager that knows the full-screen hint is asked for it again when the
// window no longer has it (asked to minimise, SDL takes it away, and a
// manager that does not minimise never gives it back); under one that does
// not know the hint (or none), the window is placed so that its own area,
// not the manager's frame, covers `screen`. Nothing on other video drivers.
void CoverScreen(SDL_Window* window, const SDL_Rect& screen, Placement placement);

}  // namespace win32sdl
