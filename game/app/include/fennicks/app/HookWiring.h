// Joins the game's modules: fills every hook table that a lower module reads
// (level, HUD, screen and level-screen openers, the UI root's platform calls,
// the hero's cheat and rebinding hooks, the movie player's host). Init calls
// it once, after the window exists and before the GUI starts.
#pragma once
#include "windows.h"

namespace fennicks::game {

void WireGameHooks(HWND mainWindow);

}  // namespace fennicks::game
