/*
 * Registers the player and story script classes under their script names, clears the state they
 * share across objects, and derives the maximum health from the difficulty factor.
 */
#include "game/player/PlayerClasses.h"

#include <cmath>

#include "CoreLinks.h"
#include "ScriptMembers.h"
#include "game/player/PlayerCharacter.h"
#include "game/player/PlayerRocket.h"
#include "game/player/StoryScript.h"
#include "kengine/object/Factory.h"

namespace fennicks::game {

void RegisterPlayerClasses() {
  using KEngine::AddClassFactory;
  using KEngine::MakeNativeObject;
  AddClassFactory("ClassPlayer", &MakeNativeObject<ClassPlayer>);
  AddClassFactory("ClassPlayerCharacter", &MakeNativeObject<ClassPlayerCharacter>);
  AddClassFactory("ClassPlayerRocket", &MakeNativeObject<ClassPlayerRocket>);
}

void RegisterStoryScriptClass() {
  KEngine::AddClassFactory("ClassStoryScript", &KEngine::MakeNativeObject<ClassStoryScript>);
}

void ForgetPlayerClasses() {
  detail::ClassCacheBase::ForgetAll();
  ResetStoryControl();
  savedWalker = {};
  rocketMouseImpulse = {};
}

// Health is the inverse of the factor: 2 gives 50 and 0.5 gives 200. Zero, infinity and NaN give
// 100.
float MaxHealthForFactor(float factor) {
  if (factor == 0.0f || !std::isfinite(factor)) return 100.0f;
  const float health = 100.0f / factor;
  // A tiny factor such as 1e-38 passes the first test but overflows the division.
  return std::isfinite(health) ? health : 100.0f;
}

float HeroMaxHealth() { return MaxHealthForFactor(detail::RunDifficultyFactor()); }

}  // namespace fennicks::game
