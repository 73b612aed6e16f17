#include "game/core/Settings.h"

namespace fennicks::game {

GameSettings gameSettings;

float GameSettings::DifficultyFactor(std::int32_t difficulty) const {
  return difficulty == 0 ? easyFactor : difficulty == 2 ? hardFactor : normFactor;
}

bool LoadSettings(GameSettings&, const char*) { return false; }

}  // namespace fennicks::game
