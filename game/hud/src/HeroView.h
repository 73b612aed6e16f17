// What the HUD reads and writes of the hero's script variables, by name. A
// variable the hero's class lacks, or declares with another type, reads as
// the fallback and is never written.
#pragma once
#include <cstdint>
#include <vector>

#include "kengine/core/Vector.h"
#include "kengine/world/Entity.h"

namespace fennicks::game {

class ClassPlayer;

// The hero of the level, null without one.
KEngine::KEntity* Hero();
ClassPlayer* HeroPlayer();

float HeroFloat(const char* name, float fallback);
std::int32_t HeroInt(const char* name, std::int32_t fallback);
void SetHeroInt(const char* name, std::int32_t value);
KEngine::KVec2 HeroVec2(const char* name);
// The elements of a dynamic array of 4-byte values; only what lies in script
// memory is read.
std::vector<std::int32_t> HeroIntArray(const char* name);

}  // namespace fennicks::game
