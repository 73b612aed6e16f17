/*
 * Answers questions of the UI framework about the running level and the current profile, copying
 * values out and changing nothing.
 */
#include "CoreAccess.h"

#include "game/core/GameState.h"
#include "game/core/Profiles.h"

namespace fennicks::game::core_access {

bool InLevel() { return gameState != kNotInLevel; }

std::int32_t Favourite() { return currentProfile ? currentProfile->favouriteCharacter : 0; }

bool MenuButtonKeys(std::int32_t (&keys)[4]) {
  // keys is left as it was, so callers must check the result.
  if (currentProfile == nullptr) return false;
  keys[0] = currentProfile->attack1;
  keys[1] = currentProfile->attack2;
  keys[2] = currentProfile->jump1;
  keys[3] = currentProfile->jump2;
  return true;
}

}  // namespace fennicks::game::core_access
