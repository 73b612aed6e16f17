// Small float vector steps kept to single precision, as the picking rules are.
#pragma once
#include <cmath>

#include "kengine/core/Vector.h"

namespace KEngine::vec {

inline KVec3 Add(const KVec3& a, const KVec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline KVec3 Sub(const KVec3& a, const KVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline KVec3 Scale(const KVec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(const KVec3& a, const KVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline KVec3 Cross(const KVec3& a, const KVec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const KVec3& a) { return std::sqrt(Dot(a, a)); }
// Row i of a row-by-row 3 x 3 matrix.
inline KVec3 Row(const float* m, int i) { return {m[3 * i], m[3 * i + 1], m[3 * i + 2]}; }

}  // namespace KEngine::vec
