// Bounding volumes: the 2D shapes by which sprites touch each other in the
// plane of play. Each volume keeps its geometry local to a position and a
// rotation (sine and cosine) that its owner refreshes every update; the pair
// tests take both volumes to the world first.
#pragma once
#include <cstdint>
#include <memory>

#include "kengine/core/Vector.h"

namespace KEngine {

class BoundingVolume {
 public:
  enum Kind : std::int32_t { kMotionSegment = 0, kCircle = 1, kCapsule = 2, kBox = 3, kKindCount = 4 };

  explicit BoundingVolume(Kind volumeKind) : kind(volumeKind) {}
  BoundingVolume(const BoundingVolume&) = delete;
  BoundingVolume& operator=(const BoundingVolume&) = delete;
  virtual ~BoundingVolume() = default;
  // True when the two volumes overlap; the same answer in either order.
  virtual bool Overlaps(const BoundingVolume& other) const;

  // A local point in the world, and a world point in the volume's frame.
  KVec2 ToWorld(const KVec2& local) const;
  KVec2 ToLocal(const KVec2& world) const;

  // A world rectangle that holds every point by which this volume can
  // overlap another, widened for rounding; false when it has no finite one.
  bool WorldBounds(KVec2& lo, KVec2& hi) const;

  // The volume of a script kind code (the `bv` values): 1 motion segment,
  // 2 circle, 3 capsule, 4 box; null for any other code.
  static std::unique_ptr<BoundingVolume> Make(std::int32_t code);

  const std::int32_t kind;  // fixed by the subclass: the pair tests cast by it
  KVec2 position;
  float sin = 0.0f;
  float cos = 1.0f;
};

// The path of the owner's origin during its last step, from p0 to p1.
class MotionSegmentVolume final : public BoundingVolume {
 public:
  MotionSegmentVolume() : BoundingVolume(kMotionSegment) {}
  KVec2 p0, p1;
};

class CircleVolume final : public BoundingVolume {
 public:
  CircleVolume() : BoundingVolume(kCircle) {}
  KVec2 centre;
  float radius = 0.0f;
};

// Every point within radius of the segment p0 p1.
class CapsuleVolume final : public BoundingVolume {
 public:
  CapsuleVolume() : BoundingVolume(kCapsule) {}
  KVec2 p0, p1;
  float radius = 0.0f;
};

// A rectangle from min to max that turns with the owner.
class BoxVolume final : public BoundingVolume {
 public:
  BoxVolume() : BoundingVolume(kBox) {}
  KVec2 min, max;
};

// The pair tests, on world points (boxes keep their frame: position and
// rotation come with them). Overlaps picks one of these for each pair of kinds.
namespace volume {

// Ends count; segments on one line cross only where they share more than a
// point, so a segment of length 0 crosses nothing.
bool SegmentSegmentTest(const KVec2& a0, const KVec2& a1, const KVec2& b0, const KVec2& b1);
bool SegmentCircleTest(const KVec2& s0, const KVec2& s1, const KVec2& centre, float radius);
bool CircleCircleTest(const KVec2& c0, float r0, const KVec2& c1, float r1);
bool CapsuleCircleTest(const KVec2& p0, const KVec2& p1, float capsuleRadius, const KVec2& centre, float radius);
bool SegmentCapsuleTest(const KVec2& s0, const KVec2& s1, const KVec2& p0, const KVec2& p1, float radius);
bool CapsuleCapsuleTest(const KVec2& a0, const KVec2& a1, float ra, const KVec2& b0, const KVec2& b1, float rb);
bool BoxCircleTest(const BoxVolume& box, const KVec2& centre, float radius);
bool BoxSegmentTest(const BoxVolume& box, const KVec2& s0, const KVec2& s1);
bool CapsuleBoxTest(const KVec2& p0, const KVec2& p1, float radius, const BoxVolume& box);
bool BoxBoxTest(const BoxVolume& a, const BoxVolume& b);

// The distance of q to the segment a b as the tests measure it.
float PointSegmentDistance(const KVec2& q, const KVec2& a, const KVec2& b);

}  // namespace volume
}  // namespace KEngine
