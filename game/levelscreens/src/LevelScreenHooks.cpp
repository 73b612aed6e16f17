/*
 * Holds the single hook table, created on first use and shared.
 */
#include "game/levelscreens/LevelScreenHooks.h"

namespace fennicks::game {

LevelScreenHooks& levelScreenHooks() {
  static LevelScreenHooks hooks;
  return hooks;
}

}  // namespace fennicks::game
