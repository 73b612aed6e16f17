#include "kengine/rendernode/RayTests.h"

#include <cmath>

#include "VecOps.h"

namespace KEngine {

using namespace vec;

namespace {

// The unit vector of v, or false when v has no direction (zero, or not finite).
bool UnitOf(const KVec3& v, KVec3* unit) {
  const float length = Length(v);
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  *unit = Scale(v, 1.0f / length);
  return true;
}

}  // namespace

bool RayHitsTriangle(const KVec3& a, const KVec3& b, const KVec3& c, const KVec3& s, const KVec3& e,
                     float* distance, KVec3* normal) {
  KVec3 n;
  if (!UnitOf(Cross(Sub(b, a), Sub(c, a)), &n)) return false;  // zero area: no plane
  const float dn = Dot(n, a);
  const float qs = Dot(n, s) - dn;
  const float qe = Dot(n, e) - dn;
  // Same side (or NaN); and a segment in the plane (qs = qe) has no single
  // crossing point.
  if (!(qs * qe <= 0.0f) || qs == qe) return false;
  const KVec3 h = Add(s, Scale(Sub(e, s), qs / (qs - qe)));

  // Edge planes, each scaled to give 1 at the opposite corner.
  KVec3 m, k;
  if (!UnitOf(Cross(n, Sub(b, a)), &m) || !UnitOf(Cross(n, Sub(a, c)), &k)) return false;
  float dm = Dot(m, a);
  const float mScale = Dot(m, c) - dm;
  float dk = Dot(k, c);
  const float kScale = Dot(k, b) - dk;
  if (mScale == 0.0f || kScale == 0.0f) return false;
  m = Scale(m, 1.0f / mScale);
  dm /= mScale;
  k = Scale(k, 1.0f / kScale);
  dk /= kScale;

  // Negated tests so that a NaN weight misses.
  const float wc = Dot(m, h) - dm;
  if (!(wc >= 0.000001f)) return false;
  const float wb = Dot(k, h) - dk;
  if (!(wb >= 0.000001f)) return false;
  if (!(wb + wc <= 0.999999f)) return false;
  *distance = Length(Sub(h, s));
  *normal = n;
  return true;
}

bool SegmentHitsBox(const KVec3& a0, const KVec3& b0, const KVec3& min, const KVec3& max) {
  float p[2][3] = {{a0.x, a0.y, a0.z}, {b0.x, b0.y, b0.z}};
  const float lo[3] = {min.x, min.y, min.z};
  const float hi[3] = {max.x, max.y, max.z};
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {  // the max plane first, then the min plane
      const float plane = side == 0 ? hi[axis] : lo[axis];
      const float beyondA = side == 0 ? p[0][axis] - plane : plane - p[0][axis];
      const float beyondB = side == 0 ? p[1][axis] - plane : plane - p[1][axis];
      if (beyondA > 0.0f && beyondB > 0.0f) return false;
      if ((beyondA > 0.0f) == (beyondB > 0.0f)) continue;
      // Exactly one end lies beyond: move it onto the plane. The divisor is
      // positive, as one distance is above 0 and the other is not.
      const int out = beyondA > 0.0f ? 0 : 1;
      const float beyondOut = out == 0 ? beyondA : beyondB;
      const float t = beyondOut / (beyondA > 0.0f ? beyondA - beyondB : beyondB - beyondA);
      float* moved = p[out];
      const float* kept = p[1 - out];
      for (int i = 0; i < 3; ++i) moved[i] = i == axis ? plane : moved[i] + (kept[i] - moved[i]) * t;
    }
  }
  return true;
}

}  // namespace KEngine
