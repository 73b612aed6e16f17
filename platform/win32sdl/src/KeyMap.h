// SDL keys to Windows virtual-key codes.
#pragma once
#include <SDL.h>

namespace win32sdl {

// The virtual-key code of a key, 0 for a key without one.
unsigned VirtualKey(SDL_Keycode key);

}  // namespace win32sdl
