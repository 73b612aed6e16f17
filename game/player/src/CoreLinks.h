// What the heroes read of the game's shared state (profile, level list, run
// record, settings), in one place.
#pragma once
#include <cstdint>

namespace fennicks::game::detail {

// The current profile's key codes in the order left, right, up, down,
// attack, jump; 27 (Escape) marks a key that is not set.
struct ProfileKeys {
  std::int32_t first[6];
  std::int32_t second[6];
};
ProfileKeys CurrentProfileKeys();

// The effective level entry of the run in progress (the first-game override
// when the profile has not finished the first game); found is false when the
// run's level index lies outside the level list.
struct LevelFacts {
  bool found = false;
  bool isWorldBegin = false;
  bool isWorldEnd = false;
  std::int32_t character = -1;
  float flightSpeedMultiplier = 1.0f;
};
LevelFacts CurrentLevelFacts();

// The settings' difficulty factor for the run's difficulty.
float RunDifficultyFactor();

// A life was lost and the lost-life screen is up: the level is over while the
// world still runs (a completed level freezes it). The hero takes no orders
// then, and the rocket flies no further, until the respawn or the game's end.
bool LifeLost();

}  // namespace fennicks::game::detail
