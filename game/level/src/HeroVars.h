// The hero's and level objects' script variables the level code reads and
// writes by name, found once per script class.
#pragma once
#include "ScriptMembers.h"

namespace fennicks::game::detail {

struct HeroVars {
  std::int32_t maxHealth = -1, totalArtefacts = -1, secretsFound = -1, artefactSelected = -1, artefactPos = -1,
               artefacts = -1, levelMin = -1, levelMax = -1, lifes = -1, actions = -1, respawn = -1;
};
HeroVars HeroVarsOf(const KEngine::KObject& object);

// "Min" and "Max" of a level-information object.
struct BoundsVars {
  std::int32_t min = -1, max = -1;
};
BoundsVars BoundsVarsOf(const KEngine::KObject& object);

}  // namespace fennicks::game::detail
