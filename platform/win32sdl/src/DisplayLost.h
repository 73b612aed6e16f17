#pragma once
// What the program does when its X server goes away under it.
namespace win32sdl {

// Once SDL runs on X11: a lost connection ends the program at once, saying so.
void EndOnLostDisplay();

}  // namespace win32sdl
