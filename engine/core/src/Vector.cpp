#include "kengine/core/Vector.h"

#include <cmath>

namespace KEngine {

namespace {
// The angle is converted with a double factor; each sine and cosine is taken
// in double and stored as a float.
float Radians(float degrees) { return static_cast<float>(degrees * 0.017453293); }
float Sin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float Cos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
}  // namespace

void EulerToMatrix(float out[9], float x, float y, float z) {
  const float a = Radians(x), b = Radians(y), c = Radians(z);
  const float sa = Sin(a), ca = Cos(a);
  const float sb = Sin(b), cb = Cos(b);
  const float sc = Sin(c), cc = Cos(c);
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

// The half is added in double, so 0.49999997 rounds to 0 as it should.
float RoundFloat(float x) {
  const double d = x;
  return static_cast<float>(std::trunc(d >= 0.0 ? d + 0.5 : d - 0.5));
}

float CeilF(float x) { return static_cast<float>(std::ceil(static_cast<double>(x))); }

std::uint32_t ScriptArrayLength(ScriptWord array) {
  if (array == 0) return 0;
  return LoadWord<std::uint32_t>(static_cast<const std::byte*>(ToHost(array)) - 4);
}

}  // namespace KEngine
