#include "kengine/core/Vector.h"

#include <cmath>

namespace KEngine {

void EulerToMatrix(float out[9], float x, float y, float z) {
  const float a = x * 0.017453293f, b = y * 0.017453293f, c = z * 0.017453293f;
  const float sa = std::sin(a), ca = std::cos(a);
  const float sb = std::sin(b), cb = std::cos(b);
  const float sc = std::sin(c), cc = std::cos(c);
  out[0] = cb * cc;
  out[1] = cb * sc;
  out[2] = sb;
  out[3] = sa * sb * cc - ca * sc;
  out[4] = ca * cc + sa * sb * sc;
  out[5] = -sa * cb;
  out[6] = -sa * sc - ca * sb * cc;
  out[7] = sa * cc - ca * sb * sc;
  out[8] = ca * cb;
}

float Vec3Length(const KVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

void Vec3Normalize(KVec3& v) {
  const float inv = 1.0f / Vec3Length(v);
  v.x *= inv;
  v.y *= inv;
  v.z *= inv;
}

float Normalize2D(KVec2& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  if (length != 0.0f) {
    const float inv = 1.0f / length;
    v.x *= inv;
    v.y *= inv;
  }
  return length;
}

float RoundFloat(float x) { return std::trunc(x >= 0.0f ? x + 0.5f : x - 0.5f); }

float CeilF(float x) { return static_cast<float>(std::ceil(static_cast<double>(x))); }

std::uint32_t ScriptArrayLength(ScriptWord array) {
  if (array == 0) return 0;
  return LoadWord<std::uint32_t>(static_cast<const std::byte*>(ToHost(array)) - 4);
}

}  // namespace KEngine
