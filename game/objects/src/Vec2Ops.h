// Arithmetic on the engine's 2D vectors, for the rope simulations.
#pragma once
#include "kengine/core/Vector.h"

namespace fennicks::game {

inline KEngine::KVec2 operator+(KEngine::KVec2 a, KEngine::KVec2 b) { return {a.x + b.x, a.y + b.y}; }
inline KEngine::KVec2 operator-(KEngine::KVec2 a, KEngine::KVec2 b) { return {a.x - b.x, a.y - b.y}; }
inline KEngine::KVec2 operator*(KEngine::KVec2 a, float s) { return {a.x * s, a.y * s}; }

}  // namespace fennicks::game
