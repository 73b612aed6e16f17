// The two per-segment tests of the collision world. Pure functions of their
// inputs, so that the static tree, the dynamic slots and the walker share them.
#pragma once
#include "kengine/core/Vector.h"

namespace KEngine::collision {

// A movement A -> B against the one-sided segment from p0 along unit u with
// length L: a hit only from the front (n . (A - p0) > 0) to strictly behind.
inline bool CrossSegment(const KVec2& p0, const KVec2& u, float L, const KVec2& A, const KVec2& B, KVec2& hit,
                         KVec2& normal) {
  const KVec2 n{u.y, -u.x};
  const float dA = n.x * (A.x - p0.x) + n.y * (A.y - p0.y);
  const float dB = n.x * (B.x - p0.x) + n.y * (B.y - p0.y);
  if (!(dA * dB < 0.0f && dA > 0.0f)) return false;
  const float t = dA / (dA - dB);
  const KVec2 I{A.x + (B.x - A.x) * t, A.y + (B.y - A.y) * t};
  const float along = (I.x - p0.x) * u.x + (I.y - p0.y) * u.y;
  if (!(along >= 0.0f && along <= L)) return false;
  hit = I;
  normal = n;
  return true;
}

struct Axis {
  KVec2 p0, p1;
  KVec2 unit;  // zero for a point
  float length;
};

// Capsule axis Q against segment W with radius r; push leads out of W.
bool CapsuleTouchesSegment(const Axis& Q, const Axis& W, float r, KVec2& push);

}  // namespace KEngine::collision
