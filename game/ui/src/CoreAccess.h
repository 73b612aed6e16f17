// What the framework reads of the game's shared state.
#pragma once
#include <cstdint>

namespace fennicks::game::core_access {

// A level is being played (game state not 0).
bool InLevel();
// The current profile's favourite character; 0 without a profile.
std::int32_t Favourite();
// The current profile's attack and jump keys, in the order attack1, attack2,
// jump1, jump2; false without a profile.
bool MenuButtonKeys(std::int32_t (&keys)[4]);

}  // namespace fennicks::game::core_access
