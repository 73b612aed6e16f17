/*
 * Decides whether two volumes overlap and gives a volume its world rectangle. Overlaps puts the
 * pair in order of kind and picks an adapter from a table; the adapter casts both volumes to their
 * concrete types, takes points to the world where the test wants them there, and calls the
 * matching test in the volume namespace. Nothing is cached between calls, so an answer reflects
 * the position, rotation and shape held at that moment. The casts rest on kind alone, so kind must
 * match the class.
 */
#include "kengine/sprite/BoundingVolume.h"

#include <algorithm>
#include <cmath>

namespace KEngine {

using namespace volume;

namespace {

// The world geometry of each kind.
struct Segment {
  KVec2 a, b;
};
struct Round {
  KVec2 a, b;  // a capsule's segment; a circle's centre twice
  float radius;
};

// The cast is unchecked: this helper and those below may only see a volume of their own kind,
// which the place of each adapter in kPairTests ensures.
Segment WorldSegment(const BoundingVolume& v) {
  const auto& s = static_cast<const MotionSegmentVolume&>(v);
  return {s.ToWorld(s.p0), s.ToWorld(s.p1)};
}
Round WorldCircle(const BoundingVolume& v) {
  const auto& c = static_cast<const CircleVolume&>(v);
  const KVec2 centre = c.ToWorld(c.centre);
  return {centre, centre, c.radius};
}
Round WorldCapsule(const BoundingVolume& v) {
  const auto& c = static_cast<const CapsuleVolume&>(v);
  return {c.ToWorld(c.p0), c.ToWorld(c.p1), c.radius};
}
const BoxVolume& Box(const BoundingVolume& v) { return static_cast<const BoxVolume&>(v); }

// One entry per pair of kinds, the smaller kind first.
using PairTest = bool (*)(const BoundingVolume& a, const BoundingVolume& b);

bool SegSeg(const BoundingVolume& a, const BoundingVolume& b) {
  const Segment s = WorldSegment(a), t = WorldSegment(b);
  return SegmentSegmentTest(s.a, s.b, t.a, t.b);
}
bool SegCircle(const BoundingVolume& a, const BoundingVolume& b) {
  const Segment s = WorldSegment(a);
  const Round c = WorldCircle(b);
  return SegmentCircleTest(s.a, s.b, c.a, c.radius);
}
bool SegCapsule(const BoundingVolume& a, const BoundingVolume& b) {
  const Segment s = WorldSegment(a);
  const Round c = WorldCapsule(b);
  return SegmentCapsuleTest(s.a, s.b, c.a, c.b, c.radius);
}
bool SegBox(const BoundingVolume& a, const BoundingVolume& b) {
  const Segment s = WorldSegment(a);
  return BoxSegmentTest(Box(b), s.a, s.b);
}
bool CircleCircle(const BoundingVolume& a, const BoundingVolume& b) {
  const Round c = WorldCircle(a), d = WorldCircle(b);
  return CircleCircleTest(c.a, c.radius, d.a, d.radius);
}
bool CircleCapsule(const BoundingVolume& a, const BoundingVolume& b) {
  const Round c = WorldCircle(a), k = WorldCapsule(b);
  return CapsuleCircleTest(k.a, k.b, k.radius, c.a, c.radius);
}
bool CircleBox(const BoundingVolume& a, const BoundingVolume& b) {
  const Round c = WorldCircle(a);
  return BoxCircleTest(Box(b), c.a, c.radius);
}
bool CapsuleCapsule(const BoundingVolume& a, const BoundingVolume& b) {
  const Round c = WorldCapsule(a), d = WorldCapsule(b);
  return CapsuleCapsuleTest(c.a, c.b, c.radius, d.a, d.b, d.radius);
}
bool CapsuleBox(const BoundingVolume& a, const BoundingVolume& b) {
  const Round c = WorldCapsule(a);
  return CapsuleBoxTest(c.a, c.b, c.radius, Box(b));
}
bool BoxBox(const BoundingVolume& a, const BoundingVolume& b) { return BoxBoxTest(Box(a), Box(b)); }

// Rows and columns follow the order of Kind. Overlaps puts the smaller kind first, so the null
// entries below the diagonal are never called: a box (3) against a circle (1) becomes [1][3],
// CircleBox. A new kind needs a row, a column and its own adapters.
constexpr PairTest kPairTests[BoundingVolume::kKindCount][BoundingVolume::kKindCount] = {
    {SegSeg, SegCircle, SegCapsule, SegBox},
    {nullptr, CircleCircle, CircleCapsule, CircleBox},
    {nullptr, nullptr, CapsuleCapsule, CapsuleBox},
    {nullptr, nullptr, nullptr, BoxBox},
};

bool ValidKind(std::int32_t kind) { return kind >= 0 && kind < BoundingVolume::kKindCount; }

}  // namespace

// Turns first, then shifts: with sin 1, cos 0 and position (10, 0), local (2, 0) becomes (10, 2).
// ToLocal undoes this only while the squares of sin and cos add up to 1.
KVec2 BoundingVolume::ToWorld(const KVec2& p) const {
  return {p.x * cos - p.y * sin + position.x, p.x * sin + p.y * cos + position.y};
}

KVec2 BoundingVolume::ToLocal(const KVec2& q) const {
  const KVec2 d{q.x - position.x, q.y - position.y};
  return {d.x * cos + d.y * sin, d.y * cos - d.x * sin};
}

bool BoundingVolume::Overlaps(const BoundingVolume& other) const {
  if (!ValidKind(kind) || !ValidKind(other.kind)) return false;
  const bool inOrder = kind <= other.kind;
  const BoundingVolume& a = inOrder ? *this : other;
  const BoundingVolume& b = inOrder ? other : *this;
  return kPairTests[a.kind][b.kind](a, b);
}

std::unique_ptr<BoundingVolume> BoundingVolume::Make(std::int32_t code) {
  switch (code) {
    case 1: return std::make_unique<MotionSegmentVolume>();
    case 2: return std::make_unique<CircleVolume>();
    case 3: return std::make_unique<CapsuleVolume>();
    case 4: return std::make_unique<BoxVolume>();
    default: return nullptr;
  }
}

bool BoundingVolume::WorldBounds(KVec2& lo, KVec2& hi) const {
  KVec2 points[4];
  std::size_t count = 0;
  float pad = 0.0f;
  switch (kind) {
    case kMotionSegment: {
      const auto& s = static_cast<const MotionSegmentVolume&>(*this);
      points[count++] = ToWorld(s.p0);
      points[count++] = ToWorld(s.p1);
      break;
    }
    case kCircle: {
      const auto& c = static_cast<const CircleVolume&>(*this);
      points[count++] = ToWorld(c.centre);
      // Some tests square the radius, so a negative one can still touch; its size must widen the
      // rectangle, not shrink it.
      pad = std::fabs(c.radius);
      break;
    }
    case kCapsule: {
      const auto& c = static_cast<const CapsuleVolume&>(*this);
      points[count++] = ToWorld(c.p0);
      points[count++] = ToWorld(c.p1);
      pad = std::fabs(c.radius);
      break;
    }
    case kBox: {
      const auto& b = static_cast<const BoxVolume&>(*this);
      // A turned box needs all four corners: at 45 degrees the min and max of a square centred on
      // its position land on one vertical line and alone would give no width.
      points[count++] = ToWorld(b.min);
      points[count++] = ToWorld(b.max);
      points[count++] = ToWorld({b.min.x, b.max.y});
      points[count++] = ToWorld({b.max.x, b.min.y});
      break;
    }
    default: return false;
  }
  lo = hi = points[0];
  for (std::size_t i = 1; i < count; ++i) {
    lo = {std::min(lo.x, points[i].x), std::min(lo.y, points[i].y)};
    hi = {std::max(hi.x, points[i].x), std::max(hi.y, points[i].y)};
  }
  // The pair tests round in single precision: a margin well above their
  // error keeps every pair they can call touching.
  const float scale = std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(hi.x), std::fabs(hi.y), pad, 1.0f});
  // A circle of radius 2 at (1000, 0) has scale 1000, so pad becomes 2.1 and x runs from 997.9 to
  // 1002.1. The floor of 1 in scale keeps a margin near the origin.
  pad += scale * 1e-4f;
  lo = {lo.x - pad, lo.y - pad};
  hi = {hi.x + pad, hi.y + pad};
  // lo and hi are already written here, so a caller may use them only on true.
  return std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) && std::isfinite(hi.y);
}

}  // namespace KEngine
