// What the application registers of the engine: its native classes by script
// class name, and its script natives at their indices.
#pragma once
#include <cstdint>

namespace KEngine {

// The highest index of the engine's natives: the program must declare at
// least this many externals (its natives table has one entry more).
inline constexpr std::uint32_t kHighestEngineNative = 171;

// The base set ("ClassObject", "ClassModel", "ClassTexture",
// "ClassMultilayer"), then "ClassLevelInfo", "ClassEntity",
// "ClassParticleSystem", "ClassSprite", "ClassModel" (the full model, which
// replaces the base one), "ClassLand" and "ClassEdging". Also raises the
// natives the program must declare to kHighestEngineNative.
void RegisterNativeClasses();

// The basic natives, the entity natives and the world natives 100 to 171.
void RegisterEngineNatives();

}  // namespace KEngine
