/*
 * Copies the current profile's keys, the run's level facts and its difficulty out of the game's
 * globals. Nothing is cached, so a caller sees a changed profile or level only by asking again.
 */
#include "CoreLinks.h"

#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/core/Settings.h"

namespace fennicks::game::detail {

ProfileKeys CurrentProfileKeys() {
  // Before the profiles are read there is no record: the default keys hold.
  static const PlayerProfile defaults;
  const PlayerProfile& p = currentProfile != nullptr ? *currentProfile : defaults;
  return {{p.left1, p.right1, p.up1, p.down1, p.attack1, p.jump1},
          {p.left2, p.right2, p.up2, p.down2, p.attack2, p.jump2}};
}

LevelFacts CurrentLevelFacts() {
  LevelFacts facts;
  const LevelEntry* entry = EffectiveLevelEntry(gameSession.level);
  // The defaults stand here: found is false, the character -1 and the flight multiplier 1.
  if (entry == nullptr) return facts;
  facts.found = true;
  facts.isWorldBegin = entry->isWorldBegin;
  facts.isWorldEnd = entry->isWorldEnd;
  facts.character = entry->character;
  facts.flightSpeedMultiplier = entry->flightSpeedMultiplier;
  return facts;
}

float RunDifficultyFactor() { return gameSettings.DifficultyFactor(gameSession.difficulty); }

bool LifeLost() { return gameState == kLevelOver && !worldFrozen; }

}  // namespace fennicks::game::detail
