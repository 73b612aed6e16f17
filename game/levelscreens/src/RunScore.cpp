/*
 * Records the current profile's score, or returns -1 without a profile or after cheating.
 */
#include "game/core/Profiles.h"
#include "game/levelscreens/LevelScreens.h"

namespace fennicks::game {

std::int32_t EnterRunScore() {
  if (currentProfile == nullptr || currentProfile->cheatUsed) return -1;
  return UpdateTopScores();
}

}  // namespace fennicks::game
