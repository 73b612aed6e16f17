// Playing the sample levels through the running game: what a run collects,
// and the moves that take a hero through each level.
#pragma once
#include <cstdint>
#include <vector>

#include "GameDriver.h"

namespace e2e {

// What the run earned, worked out by hand from the levels' layout.
struct RunTotals {
  std::int32_t score = 0;  // the run's score at its end
  std::int32_t levels = 0;  // levels completed
  std::vector<std::int32_t> levelScores;  // the score made in each level
  float seconds = 0.0f;  // play time, at least
};

// The generated level list is the sample one (three levels, the rocket's last).
bool SampleLevelsPresent();

// From the main menu: New game, then every level of the list to the
// congratulations and their notice; ends when the top scores are on the way.
void PlayEveryLevel(GameDriver& game, RunTotals& run);

}  // namespace e2e
