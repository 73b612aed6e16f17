#include "SegmentTests.h"

#include <cmath>

namespace KEngine::collision {

namespace {

KVec2 Sub(const KVec2& a, const KVec2& b) { return {a.x - b.x, a.y - b.y}; }
float Dot(const KVec2& a, const KVec2& b) { return a.x * b.x + a.y * b.y; }
KVec2 Normal(const KVec2& u) { return {u.y, -u.x}; }

// An end point of W against the axis Q.
bool PointAgainstAxis(const KVec2& w, const Axis& Q, float r, KVec2& push) {
  const KVec2 v = Sub(w, Q.p0);
  const float along = Dot(v, Q.unit);
  if (along > 0.0f && along < Q.length) {
    const float side = Dot(v, Normal(Q.unit));
    if (!(side * side < r * r)) return false;
    const KVec2 n = Normal(Q.unit);
    push = side < 0.0f ? n : KVec2{-n.x, -n.y};
    return true;
  }
  const KVec2 q = along <= 0.0f ? Q.p0 : Q.p1;
  KVec2 away = Sub(q, w);
  if (!(std::sqrt(Dot(away, away)) < r)) return false;
  Normalize2D(away);
  push = away;
  return true;
}

// An end point of Q against the inside of W: always pushed to W's front.
bool AxisEndAgainstSegment(const KVec2& q, const Axis& W, float r, KVec2& push) {
  const KVec2 v = Sub(q, W.p0);
  const float along = Dot(v, W.unit);
  if (!(along > 0.0f && along < W.length)) return false;
  const float side = Dot(v, Normal(W.unit));
  if (!(side * side < r * r)) return false;
  push = Normal(W.unit);
  return true;
}

double Cross(const KVec2& o, const KVec2& a, const KVec2& b) {
  return (double{a.x} - o.x) * (double{b.y} - o.y) - (double{a.y} - o.y) * (double{b.x} - o.x);
}

bool Within(float v, float a, float b) { return v >= std::fmin(a, b) && v <= std::fmax(a, b); }

// Closed segments meet (touching included). An end on the other's line
// counts when it lies within the other segment's box.
bool SegmentsMeet(const KVec2& a0, const KVec2& a1, const KVec2& b0, const KVec2& b1) {
  const double o1 = Cross(b0, b1, a0), o2 = Cross(b0, b1, a1);
  const double o3 = Cross(a0, a1, b0), o4 = Cross(a0, a1, b1);
  if (o1 * o2 < 0.0 && o3 * o4 < 0.0) return true;
  auto on = [](const KVec2& s0, const KVec2& s1, const KVec2& p) {
    return Within(p.x, s0.x, s1.x) && Within(p.y, s0.y, s1.y);
  };
  return (o1 == 0.0 && on(b0, b1, a0)) || (o2 == 0.0 && on(b0, b1, a1)) || (o3 == 0.0 && on(a0, a1, b0)) ||
         (o4 == 0.0 && on(a0, a1, b1));
}

}  // namespace

bool CapsuleTouchesSegment(const Axis& Q, const Axis& W, float r, KVec2& push) {
  if (PointAgainstAxis(W.p0, Q, r, push)) return true;
  if (PointAgainstAxis(W.p1, Q, r, push)) return true;
  if (AxisEndAgainstSegment(Q.p0, W, r, push)) return true;
  if (AxisEndAgainstSegment(Q.p1, W, r, push)) return true;
  // An axis that crosses W with every end farther than r from the other line
  // passes the four tests above; a fast sprite would tunnel through a thin
  // wall. Crossing always collides, pushed to W's front like the end tests.
  if (SegmentsMeet(Q.p0, Q.p1, W.p0, W.p1)) {
    push = Normal(W.unit);
    return true;
  }
  return false;
}

}  // namespace KEngine::collision
