// Fills screenOpeners with the menu pages of this module (options, top scores,
// about, profiles); the app calls it once at start-up.
#pragma once

namespace fennicks::game {

void RegisterMenuScreenOpeners();

}  // namespace fennicks::game
