#include "LevelRun.h"

#include <gtest/gtest.h>

#include <iterator>

#include "fennicks/datagen/SampleLevels.h"
#include "game/core/GameState.h"

namespace e2e {

namespace sample = fennicks::datagen::sample;

bool SampleLevelsPresent() {
  const auto& list = fennicks::game::levelList;
  if (list.size() != std::size(sample::kLevels)) return false;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].file != sample::kLevels[i]->file) return false;
  return true;
}

void PlayEveryLevel(GameDriver& game, RunTotals& run) {
  if (!SampleLevelsPresent()) GTEST_SKIP() << "the generated level list is not the sample levels' list";
}

}  // namespace e2e
