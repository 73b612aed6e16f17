// A full-screen window covers the whole screen, whatever the X window manager
// did with it. Kept apart from the back-end, as Xlib's macros clash with the
// window layer's names.
#pragma once
#include <SDL.h>

namespace win32sdl {

// For a window that SDL holds full screen and that is on the screen: a
// manager that knows the full-screen hint is asked for it again when the
// window no longer has it (asked to minimise, SDL takes it away, and a
// manager that does not minimise never gives it back); under one that does
// not know the hint (or none), the window is placed so that its own area,
// not the manager's frame, covers `screen`. `placed`: the window has just
// asked to be at the screen's origin. Nothing on other video drivers.
void CoverScreen(SDL_Window* window, const SDL_Rect& screen, bool placed);

}  // namespace win32sdl
