#include <cmath>

#include "kengine/rendernode/SegmentsCross.h"
#include "kengine/sprite/BoundingVolume.h"

namespace KEngine::volume {
namespace {

KVec2 Sub(const KVec2& a, const KVec2& b) { return {a.x - b.x, a.y - b.y}; }
float Dot(const KVec2& a, const KVec2& b) { return a.x * b.x + a.y * b.y; }
float LengthSq(const KVec2& v) { return Dot(v, v); }

// A point against a segment: the projection p along the unit direction, the
// segment's length, and the perpendicular offset. A segment of length 0 keeps
// the direction (0, 0), so p is 0 there.
struct Projection {
  float p;
  float length;
  float perpendicular;
};

Projection Project(const KVec2& q, const KVec2& a, const KVec2& b) {
  KVec2 d = Sub(b, a);
  const float length = Normalize2D(d);
  const KVec2 v = Sub(q, a);
  const KVec2 n{d.y, -d.x};
  return {Dot(v, d), length, Dot(v, n)};
}

// The end q projects strictly inside the segment, closer than R to it.
bool ProjectsInside(const KVec2& q, const KVec2& a, const KVec2& b, float r2) {
  const Projection j = Project(q, a, b);
  return j.p > 0.0f && j.p < j.length && j.perpendicular * j.perpendicular < r2;
}

bool Closer(const KVec2& a, const KVec2& b, float r2) { return LengthSq(Sub(a, b)) < r2; }

bool AnyEndsCloser(const KVec2& a0, const KVec2& a1, const KVec2& b0, const KVec2& b1, float r2) {
  return Closer(a0, b0, r2) || Closer(a0, b1, r2) || Closer(a1, b0, r2) || Closer(a1, b1, r2);
}

// The segment p q against the rectangle min max, in the rectangle's frame,
// by clipping it to each side in turn; points on a side count as inside.
bool SegmentMeetsRect(KVec2 p, KVec2 q, const KVec2& min, const KVec2& max) {
  // x <= max.x: an end beyond moves onto the side along the segment.
  if (p.x > max.x && q.x > max.x) return false;
  if (p.x > max.x || q.x > max.x) {
    KVec2& out = p.x > max.x ? p : q;
    const KVec2& in = p.x > max.x ? q : p;
    out.y = in.y + (out.y - in.y) * (max.x - in.x) / (out.x - in.x);
    out.x = max.x;
  }
  if (p.x < min.x && q.x < min.x) return false;
  if (p.x < min.x || q.x < min.x) {
    KVec2& out = p.x < min.x ? p : q;
    const KVec2& in = p.x < min.x ? q : p;
    out.y = in.y + (out.y - in.y) * (min.x - in.x) / (out.x - in.x);
    out.x = min.x;
  }
  // Inside the x range, the segment meets the rectangle when its y range does.
  if (p.y > max.y && q.y > max.y) return false;
  if (p.y > max.y) p.y = max.y;
  if (q.y > max.y) q.y = max.y;
  return !(p.y < min.y && q.y < min.y);
}

}  // namespace

float PointSegmentDistance(const KVec2& q, const KVec2& a, const KVec2& b) {
  const Projection j = Project(q, a, b);
  if (j.p > 0.0f && j.p < j.length) return std::fabs(j.perpendicular);
  return std::sqrt(LengthSq(Sub(q, j.p > 0.0f ? b : a)));
}

bool SegmentSegmentTest(const KVec2& a0, const KVec2& a1, const KVec2& b0, const KVec2& b1) {
  const float den = (b1.y - b0.y) * (a1.x - a0.x) - (b1.x - b0.x) * (a1.y - a0.y);
  const float uaNum = (b1.x - b0.x) * (a0.y - b0.y) - (b1.y - b0.y) * (a0.x - b0.x);
  const float ubNum = (a1.x - a0.x) * (a0.y - b0.y) - (a1.y - a0.y) * (a0.x - b0.x);
  if (den == 0.0f) {
    // Parallel. On two lines they never meet; on one line (this covers
    // segments of length 0, such as the paths of sprites that did not move)
    // they cross only where they share a stretch, as the render crossing test
    // decides with these same products.
    if (uaNum != 0.0f || ubNum != 0.0f) return false;
    return SegmentsCross2D(a0, a1, b0, b1);
  }
  const float ua = uaNum / den, ub = ubNum / den;
  return ua >= 0.0f && ua <= 1.0f && ub >= 0.0f && ub <= 1.0f;
}

bool SegmentCircleTest(const KVec2& s0, const KVec2& s1, const KVec2& centre, float radius) {
  return PointSegmentDistance(centre, s0, s1) < radius;
}

bool CircleCircleTest(const KVec2& c0, float r0, const KVec2& c1, float r1) {
  return std::sqrt(LengthSq(Sub(c1, c0))) <= r0 + r1;
}

bool CapsuleCircleTest(const KVec2& p0, const KVec2& p1, float capsuleRadius, const KVec2& centre, float radius) {
  const float r = capsuleRadius + radius;
  const float r2 = r * r;
  if (Closer(p0, centre, r2) || Closer(p1, centre, r2)) return true;
  const Projection j = Project(centre, p0, p1);
  if (j.p <= 0.0f) return false;
  return j.p < j.length && j.perpendicular * j.perpendicular < r2;
}

bool SegmentCapsuleTest(const KVec2& s0, const KVec2& s1, const KVec2& p0, const KVec2& p1, float radius) {
  const float r2 = radius * radius;
  if (AnyEndsCloser(s0, s1, p0, p1, r2)) return true;
  if (LengthSq(Sub(p1, p0)) < 0.000001f * 0.000001f) return ProjectsInside(p0, s0, s1, r2);
  if (ProjectsInside(s0, p0, p1, r2) || ProjectsInside(s1, p0, p1, r2)) return true;
  if (ProjectsInside(p0, s0, s1, r2) || ProjectsInside(p1, s0, s1, r2)) return true;
  return SegmentSegmentTest(s0, s1, p0, p1);
}

bool CapsuleCapsuleTest(const KVec2& a0, const KVec2& a1, float ra, const KVec2& b0, const KVec2& b1, float rb) {
  const float r = ra + rb;
  const float r2 = r * r;
  if (AnyEndsCloser(a0, a1, b0, b1, r2)) return true;
  if (ProjectsInside(b0, a0, a1, r2) || ProjectsInside(b1, a0, a1, r2)) return true;
  if (ProjectsInside(a0, b0, b1, r2) || ProjectsInside(a1, b0, b1, r2)) return true;
  return SegmentSegmentTest(a0, a1, b0, b1);
}

bool BoxCircleTest(const BoxVolume& box, const KVec2& centre, float radius) {
  const KVec2 c = box.ToLocal(centre);
  auto outside = [](float v, float lo, float hi) {
    float e = 0.0f;
    if (v > hi) e += v - hi;
    if (lo > v) e += v - lo;
    return e;
  };
  const float ex = outside(c.x, box.min.x, box.max.x);
  const float ey = outside(c.y, box.min.y, box.max.y);
  return radius * radius >= ex * ex + ey * ey;
}

bool BoxSegmentTest(const BoxVolume& box, const KVec2& s0, const KVec2& s1) {
  return SegmentMeetsRect(box.ToLocal(s0), box.ToLocal(s1), box.min, box.max);
}

bool CapsuleBoxTest(const KVec2& p0, const KVec2& p1, float radius, const BoxVolume& box) {
  const KVec2 p = box.ToLocal(p0), q = box.ToLocal(p1);
  const KVec2 &lo = box.min, &hi = box.max;
  const float r = radius;
  if ((p.x < lo.x - r && q.x < lo.x - r) || (p.y < lo.y - r && q.y < lo.y - r) ||
      (p.x > hi.x + r && q.x > hi.x + r) || (p.y > hi.y + r && q.y > hi.y + r))
    return false;
  for (const KVec2& e : {p, q}) {
    if (lo.x <= e.x && e.x <= hi.x && (std::fabs(e.y - lo.y) < r || std::fabs(e.y - hi.y) < r)) return true;
    if (lo.y <= e.y && e.y <= hi.y && (std::fabs(e.x - lo.x) < r || std::fabs(e.x - hi.x) < r)) return true;
  }
  // A capsule whose segment lies inside the box, or crosses it between the
  // corners, is nearer to no edge or corner than r but overlaps all the same.
  if (SegmentMeetsRect(p, q, lo, hi)) return true;
  const float r2 = r * r;
  for (const KVec2& corner : {hi, KVec2{lo.x, hi.y}, KVec2{hi.x, lo.y}, lo}) {
    const Projection j = Project(corner, p, q);
    if (j.p > 0.0f && j.p < j.length) {
      if (j.perpendicular * j.perpendicular < r2) return true;
    } else if (Closer(corner, j.p > 0.0f ? q : p, r2)) {
      return true;
    }
  }
  return false;
}

bool BoxBoxTest(const BoxVolume& a, const BoxVolume& b) {
  // Apart when all four corners of one box lie beyond one side of the other.
  auto apart = [](const BoxVolume& from, const BoxVolume& into) {
    const KVec2 corners[4] = {from.max, {from.min.x, from.max.y}, {from.max.x, from.min.y}, from.min};
    bool left = true, below = true, right = true, above = true;
    for (const KVec2& c : corners) {
      const KVec2 l = into.ToLocal(from.ToWorld(c));
      left = left && l.x < into.min.x;
      below = below && l.y < into.min.y;
      right = right && l.x > into.max.x;
      above = above && l.y > into.max.y;
    }
    return left || below || right || above;
  };
  return !apart(a, b) && !apart(b, a);
}

}  // namespace KEngine::volume
