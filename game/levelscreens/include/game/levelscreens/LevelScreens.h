// The screens around a level, as the HUD, the level and the main menu open
// them.
#pragma once
#include <cstdint>

namespace fennicks::game {

// Fills the HUD's openers (pause menu, end of level, lost life, cut-scenes)
// and the hooks through which these screens reach the HUD and the level. The
// application calls it once at start-up.
void RegisterLevelScreens();

// The run's score into the top ten unless the profile has used cheats: the
// place taken, -1 for none.
std::int32_t EnterRunScore();

}  // namespace fennicks::game
