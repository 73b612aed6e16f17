// Small single-precision vector helpers shared by the world, rendering and GUI.
#pragma once
#include <cmath>
#include <cstdint>

#include "kengine/core/ScriptAddress.h"

namespace KEngine {

struct KVec2 {
  float x = 0.0f;
  float y = 0.0f;
  friend bool operator==(const KVec2&, const KVec2&) = default;
};

struct KVec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  friend bool operator==(const KVec3&, const KVec3&) = default;
};
static_assert(sizeof(KVec2) == 8 && sizeof(KVec3) == 12, "script vectors are packed floats");

// Rotation from angles in degrees, row by row: m0 m1 m2 / m3 m4 m5 / m6 m7 m8.
void EulerToMatrix(float out[9], float x, float y, float z);
float Vec3Length(const KVec3& v);
// No zero test: callers pass vectors of non-zero length.
void Vec3Normalize(KVec3& v);
// Returns the length; a zero vector is left as it is. Inline: collision
// queries normalise in their inner loops.
inline float Normalize2D(KVec2& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  if (length != 0.0f) {
    const float inv = 1.0f / length;
    v.x *= inv;
    v.y *= inv;
  }
  return length;
}
// Half away from zero; values beyond the integer range come back unchanged.
float RoundFloat(float x);
float CeilF(float x);
// The count in the word before a script array's first element; 0 for null.
std::uint32_t ScriptArrayLength(ScriptWord array);

}  // namespace KEngine
