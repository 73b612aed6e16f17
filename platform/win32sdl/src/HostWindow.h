// Windows by the X server's ids, so that one program's box is shown over
// another's window. Kept apart from the back-end, as Xlib's macros clash with
// the window layer's names.
#pragma once
#include <SDL.h>

#include <cstdint>

namespace win32sdl {

// The X window's id of an SDL window; 0 on other video drivers.
std::uint64_t X11WindowId(SDL_Window* window);

// Another program's window as an SDL window (to own a box), or null when `id`
// names no window on the display: it may be stale or garbage, and SDL's X
// error handler would end the program on a request about it. The caller
// destroys it with SDL_DestroyWindow, which leaves the X window alone.
SDL_Window* ForeignX11Window(std::uint64_t id);

}  // namespace win32sdl
