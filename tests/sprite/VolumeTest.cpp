// Bounding volume pair tests: the worked examples by hand, the cases the
// plain formulas get wrong (parallel and collinear motion segments, capsules
// inside or across a box), and every pair kind against a point-sampling
// oracle over random volumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "kengine/sprite/BoundingVolume.h"

namespace {

using namespace KEngine;

// The end points are local to the volume and the position is added to them, so the same path can
// be tried at several places.
std::unique_ptr<BoundingVolume> Segment(KVec2 p0, KVec2 p1, KVec2 at = {}) {
  auto v = std::make_unique<MotionSegmentVolume>();
  v->p0 = p0;
  v->p1 = p1;
  v->position = at;
  return v;
}
std::unique_ptr<BoundingVolume> Circle(KVec2 centre, float r, KVec2 at = {}) {
  auto v = std::make_unique<CircleVolume>();
  v->centre = centre;
  v->radius = r;
  v->position = at;
  return v;
}
std::unique_ptr<BoundingVolume> Capsule(KVec2 p0, KVec2 p1, float r, KVec2 at = {}) {
  auto v = std::make_unique<CapsuleVolume>();
  v->p0 = p0;
  v->p1 = p1;
  v->radius = r;
  v->position = at;
  return v;
}
// The corners are given before the turn, which goes counter-clockwise about the volume's own
// origin. The unit box turned by 45 degrees at (11, 5) has its left corner at 11 - 1.414 = 9.586.
std::unique_ptr<BoundingVolume> Box(KVec2 min, KVec2 max, KVec2 at = {}, float degrees = 0.0f) {
  auto v = std::make_unique<BoxVolume>();
  v->min = min;
  v->max = max;
  v->position = at;
  const float a = degrees * 3.1415927f / 180.0f;
  v->sin = std::sin(a);
  v->cos = std::cos(a);
  return v;
}

// One pair and its expected answer; the example owns both volumes, and the text names the failing
// case.
struct Example {
  const char* what;
  std::unique_ptr<BoundingVolume> a, b;
  bool overlap;
};

TEST(VolumeTest, WorkedExamples) {
  // Contact is where the pairs differ: circles with 5 + 5 = 10 overlap, as do a box edge at x = 1
  // and a circle reaching back to 3 - 2 = 1, but a capsule or segment that just touches a circle
  // does not. For the box turned by 90 degrees, the circle at (0, 5.5) lies at local (5.5, 0),
  // which is 1.5 past the edge at 4 and beyond its radius of 1.2; at 4.5 the distance is only 0.5.
  Example examples[] = {
      {"circles of radius 5 with centres 10 apart", Circle({0, 0}, 5), Circle({10, 0}, 5), true},
      {"capsule and circle with the same gap (strict)", Capsule({-5, 0}, {0, 0}, 5), Circle({10, 0}, 5), false},
      {"capsules with the same gap (strict)", Capsule({0, -3}, {0, 3}, 5), Capsule({10, -3}, {10, 3}, 5), false},
      {"capsules just inside the gap", Capsule({0, -3}, {0, 3}, 5), Capsule({9.9f, -3}, {9.9f, 3}, 5), true},
      {"circle of radius 2 two units right of the box", Box({-1, -1}, {1, 1}), Circle({3, 0}, 2), true},
      {"circle of radius 2 just beyond", Box({-1, -1}, {1, 1}), Circle({3.01f, 0}, 2), false},
      {"segment through a box with both ends outside", Segment({-20, 0}, {20, 0}), Box({-1, -1}, {1, 1}), true},
      {"segment passing above a box", Segment({-20, 2}, {20, 2}), Box({-1, -1}, {1, 1}), false},
      {"45-degree box at (11, 5) reaches x = 9.59", Box({-1, -1}, {1, 1}, {11, 5}, 45), Box({0, 0}, {10, 10}), true},
      {"45-degree box at (12, 5) stays clear", Box({-1, -1}, {1, 1}, {12, 5}, 45), Box({0, 0}, {10, 10}), false},
      {"touching boxes", Box({0, 0}, {1, 1}), Box({1, 0}, {2, 1}), true},
      {"crossing segments", Segment({-1, -1}, {1, 1}), Segment({-1, 1}, {1, -1}), true},
      {"segments meeting at an end", Segment({0, 0}, {1, 0}), Segment({1, 0}, {1, 5}), true},
      {"segment ending short of a circle", Segment({-10, 0}, {-2.5f, 0}), Circle({0, 0}, 2), false},
      {"segment touching a circle counts not (strict)", Segment({-10, 2}, {10, 2}), Circle({0, 0}, 2), false},
      {"segment through a short capsule", Segment({-10, 0.5f}, {10, 0.5f}), Capsule({0, 0}, {0, 0}, 1), true},
      {"segment beside a short capsule", Segment({-10, 1.5f}, {10, 1.5f}), Capsule({0, 0}, {0, 0}, 1), false},
      // The box frame: a circle at world (0, y) lies at local (y, 0) of a box turned by 90 degrees.
      {"circle against a turned box", Box({-1, -4}, {4, 1}, {0, 0}, 90), Circle({0, 5.5f}, 1.2f), false},
      {"circle against a turned box, near", Box({-1, -4}, {4, 1}, {0, 0}, 90), Circle({0, 4.5f}, 1.2f), true},
  };
  // Each pair is asked from both sides, so an answer that depends on which volume comes first
  // fails here.
  for (Example& e : examples) {
    EXPECT_EQ(e.a->Overlaps(*e.b), e.overlap) << e.what;
    EXPECT_EQ(e.b->Overlaps(*e.a), e.overlap) << e.what << " (swapped)";
  }
}

// Two sprites that did not move have motion segments of length 0: whatever
// their places, they do not cross. Parallel segments on two lines never
// cross; on one line they cross where they share a stretch.
TEST(VolumeTest, ParallelAndCollinearMotionSegments) {
  // On one line the shared stretch must have a length, so a still sprite or a common end is not
  // enough, although two segments meeting at an angle do count in WorkedExamples. The diagonal
  // pair runs in opposite directions and shares (2, 2) to (4, 4), so the order of the end points
  // must not matter.
  Example examples[] = {
      {"two still sprites far apart", Segment({0, 0}, {0, 0}, {10, 5}), Segment({0, 0}, {0, 0}, {-30, 7}), false},
      {"two still sprites at one place", Segment({0, 0}, {0, 0}, {4, 4}), Segment({0, 0}, {0, 0}, {4, 4}), false},
      {"a still sprite on another's path", Segment({0, 0}, {0, 0}, {5, 0}), Segment({0, 0}, {10, 0}), false},
      {"parallel paths on two lines", Segment({0, 0}, {10, 0}), Segment({0, 1}, {10, 1}), false},
      {"collinear paths apart", Segment({0, 0}, {10, 0}), Segment({11, 0}, {20, 0}), false},
      {"collinear paths sharing a stretch", Segment({0, 0}, {10, 0}), Segment({5, 0}, {20, 0}), true},
      {"collinear diagonal paths overlapping", Segment({0, 0}, {4, 4}), Segment({6, 6}, {2, 2}), true},
      {"collinear paths touching at one end", Segment({0, 0}, {10, 0}), Segment({10, 0}, {20, 0}), false},
  };
  for (Example& e : examples) {
    EXPECT_EQ(e.a->Overlaps(*e.b), e.overlap) << e.what;
    EXPECT_EQ(e.b->Overlaps(*e.a), e.overlap) << e.what << " (swapped)";
  }
}

// The clipped corner-and-edge tests alone miss a capsule lying inside a box
// and one crossing it away from its corners.
TEST(VolumeTest, CapsuleInsideOrAcrossABox) {
  // The diagonal capsule follows y = x + 10 and passes 7.07 from the box centre, less than the
  // half width of 10, so it crosses at any turn of the box. The last two differ only in height: 12
  // - 1 = 11 stays above the edge at 10, while 10.5 - 1 = 9.5 reaches below it.
  Example examples[] = {
      {"capsule inside the box", Capsule({-2, 0}, {2, 0}, 1), Box({-10, -10}, {10, 10}), true},
      {"long capsule across the box", Capsule({-200, 0}, {200, 0}, 1), Box({-10, -10}, {10, 10}), true},
      {"diagonal capsule across a turned box", Capsule({-200, -190}, {200, 210}, 0.5f), Box({-10, -10}, {10, 10}, {0, 0}, 30),
       true},
      {"capsule passing the box", Capsule({-200, 12}, {200, 12}, 1), Box({-10, -10}, {10, 10}), false},
      {"capsule reaching an edge from outside", Capsule({-200, 10.5f}, {200, 10.5f}, 1), Box({-10, -10}, {10, 10}), true},
  };
  for (Example& e : examples) {
    EXPECT_EQ(e.a->Overlaps(*e.b), e.overlap) << e.what;
    EXPECT_EQ(e.b->Overlaps(*e.a), e.overlap) << e.what << " (swapped)";
  }
}

// The oracle: signed distances in double precision (negative inside). Two
// area volumes overlap when some point has both distances at most 0; the
// distances change by at most the step between grid points, so a grid minimum
// of max(dA, dB) at or below 0 proves an overlap and one above half the grid
// diagonal proves a gap; anything between is too close to call and skipped.
struct P {
  // Doubles keep the oracle's own rounding far below the margins of 1e-4 and 1e-3 used in its
  // verdicts.
  double x, y;
};

// Turns the local point about the volume's origin, then shifts it; at 90 degrees (4, 0) becomes
// (0, 4) before the shift. Coordinates are widened first so that the products are not rounded to
// float.
P World(const BoundingVolume& v, KVec2 p) {
  return {double(p.x) * v.cos - double(p.y) * v.sin + v.position.x, double(p.x) * v.sin + double(p.y) * v.cos + v.position.y};
}

// Projects q onto the line through a and b and clamps the result to the segment. With a = (0, 0),
// b = (10, 0) and q = (13, 4), t is 1.3, clamps to 1, and the distance is 5 from the end point.
double SegmentDistance(P q, P a, P b) {
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  // A segment of length 0 would divide by zero; t = 0 makes it a point, which turns a capsule with
  // equal ends into a circle.
  double t = l2 > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(q.x - (a.x + t * dx), q.y - (a.y + t * dy));
}

// Distance from a world point to the edge of the volume, negative inside. It must not change
// faster than the point moves, because Oracle turns its sample spacing into an error bound.
double Distance(const BoundingVolume& v, P q) {
  switch (v.kind) {
    case BoundingVolume::kMotionSegment: {
      const auto& s = static_cast<const MotionSegmentVolume&>(v);
      return SegmentDistance(q, World(v, s.p0), World(v, s.p1));
    }
    case BoundingVolume::kCircle: {
      const auto& c = static_cast<const CircleVolume&>(v);
      const P m = World(v, c.centre);
      return std::hypot(q.x - m.x, q.y - m.y) - c.radius;
    }
    case BoundingVolume::kCapsule: {
      const auto& c = static_cast<const CapsuleVolume&>(v);
      return SegmentDistance(q, World(v, c.p0), World(v, c.p1)) - c.radius;
    }
    default: {
      const auto& b = static_cast<const BoxVolume&>(v);
      // The point is turned back into the box frame, the inverse of World, so that the box is
      // axis-aligned for the rest.
      const double dx = q.x - v.position.x, dy = q.y - v.position.y;
      const double lx = dx * v.cos + dy * v.sin, ly = dy * v.cos - dx * v.sin;
      const double cx = (double(b.min.x) + b.max.x) / 2, cy = (double(b.min.y) + b.max.y) / 2;
      const double hx = (double(b.max.x) - b.min.x) / 2, hy = (double(b.max.y) - b.min.y) / 2;
      const double ox = std::fabs(lx - cx) - hx, oy = std::fabs(ly - cy) - hy;
      // At most one of the two terms is non-zero. With half sizes of 1, a point (4, 5) from the
      // centre gives ox = 3, oy = 4 and a distance of 5; a point at (0.25, 0) gives -0.75 and -1,
      // and the larger, -0.75, is the depth to the nearest edge.
      return std::hypot(std::max(ox, 0.0), std::max(oy, 0.0)) + std::min(std::max(ox, oy), 0.0);
    }
  }
}

// Axis-aligned world bounds of a volume.
void Bounds(const BoundingVolume& v, P& lo, P& hi) {
  std::vector<P> pts;
  // The radius is added around the collected points after the turn, as a circle looks the same at
  // any angle.
  double grow = 0;
  switch (v.kind) {
    case BoundingVolume::kMotionSegment: {
      const auto& s = static_cast<const MotionSegmentVolume&>(v);
      pts = {World(v, s.p0), World(v, s.p1)};
      break;
    }
    case BoundingVolume::kCircle: {
      const auto& c = static_cast<const CircleVolume&>(v);
      pts = {World(v, c.centre)};
      grow = c.radius;
      break;
    }
    case BoundingVolume::kCapsule: {
      const auto& c = static_cast<const CapsuleVolume&>(v);
      pts = {World(v, c.p0), World(v, c.p1)};
      grow = c.radius;
      break;
    }
    default: {
      const auto& b = static_cast<const BoxVolume&>(v);
      // All four corners are needed, since after a turn any of them can be the outermost.
      pts = {World(v, b.min), World(v, b.max), World(v, {b.min.x, b.max.y}), World(v, {b.max.x, b.min.y})};
    }
  }
  // Starting inside out lets the first point set both corners.
  lo = {1e30, 1e30};
  hi = {-1e30, -1e30};
  for (const P& p : pts) {
    lo = {std::min(lo.x, p.x - grow), std::min(lo.y, p.y - grow)};
    hi = {std::max(hi.x, p.x + grow), std::max(hi.y, p.y + grow)};
  }
}

// 1 overlap, 0 apart, -1 too close to call.
int Oracle(const BoundingVolume& a, const BoundingVolume& b) {
  // Two segments have no area to sample, so this pair is settled by which side of each line the
  // ends lie on.
  if (a.kind == BoundingVolume::kMotionSegment && b.kind == BoundingVolume::kMotionSegment) {
    // Exact orientation test, in double; random segments are never parallel.
    const auto& s = static_cast<const MotionSegmentVolume&>(a);
    const auto& t = static_cast<const MotionSegmentVolume&>(b);
    const P p1 = World(a, s.p0), p2 = World(a, s.p1), p3 = World(b, t.p0), p4 = World(b, t.p1);
    // Twice the signed area of the triangle o, u, v; its sign tells on which side of the line from
    // o to u the point v lies.
    auto orient = [](P o, P u, P v) { return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x); };
    const double d1 = orient(p3, p4, p1), d2 = orient(p3, p4, p2), d3 = orient(p1, p2, p3), d4 = orient(p1, p2, p4);
    // A value near zero means an end almost on the other line, where float rounding could tip the
    // answer.
    const double m = std::min({std::fabs(d1), std::fabs(d2), std::fabs(d3), std::fabs(d4)});
    if (m < 1e-3) return -1;
    // They cross when each separates the ends of the other. For (-1, -1) to (1, 1) against (-1, 1)
    // to (1, -1) the values are -4, 4, 4 and -4, so both signs differ and the result is 1.
    return (d1 > 0) != (d2 > 0) && (d3 > 0) != (d4 > 0) ? 1 : 0;
  }
  // Puts the segment first. Two segments have already returned above, so the call swaps once and
  // no more.
  if (b.kind == BoundingVolume::kMotionSegment) return Oracle(b, a);
  if (a.kind == BoundingVolume::kMotionSegment) {
    // Along the segment: the other's distance changes by at most the step.
    const auto& s = static_cast<const MotionSegmentVolume&>(a);
    const P p0 = World(a, s.p0), p1 = World(a, s.p1);
    const int n = 2000;
    const double step = std::hypot(p1.x - p0.x, p1.y - p0.y) / n;
    double best = 1e30;
    for (int i = 0; i <= n; ++i) {
      const double t = double(i) / n;
      best = std::min(best, Distance(b, {p0.x + (p1.x - p0.x) * t, p0.y + (p1.y - p0.y) * t}));
    }
    // The sample must lie clearly inside, so that mere contact, which the pairs judge differently,
    // gives no verdict.
    if (best < -1e-4) return 1;
    // No point of the segment is further than half a step from a sample, so the real minimum can
    // be lower by that much at most. A segment of length 40 has steps of 0.02, and a best value
    // above 0.0101 proves a gap.
    return best > step / 2 + 1e-4 ? 0 : -1;
  }
  P alo, ahi, blo, bhi;
  Bounds(a, alo, ahi);
  Bounds(b, blo, bhi);
  // A common point must lie in both bounds, so only their intersection is sampled, which also
  // makes the grid finer for small overlaps.
  const P lo{std::max(alo.x, blo.x), std::max(alo.y, blo.y)}, hi{std::min(ahi.x, bhi.x), std::min(ahi.y, bhi.y)};
  // Bounds that are clearly apart settle the pair; those within 1e-3 of each other go on to the
  // sampling.
  if (lo.x > hi.x + 1e-3 || lo.y > hi.y + 1e-3) return 0;
  const int n = 100;
  // The lower limit keeps the steps positive when the intersection is a line, a point or slightly
  // inside out.
  const double sx = std::max(hi.x - lo.x, 1e-6) / n, sy = std::max(hi.y - lo.y, 1e-6) / n;
  double best = 1e30;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const P q{lo.x + sx * i, lo.y + sy * j};
      // The larger distance is at most 0 only where the point is in both volumes.
      best = std::min(best, std::max(Distance(a, q), Distance(b, q)));
    }
  if (best < -1e-4) return 1;
  // The furthest a point can be from its nearest grid point is half a cell diagonal. An
  // intersection of 10 by 10 has steps of 0.1, so the best value must exceed 0.0708 to prove a
  // gap.
  return best > std::hypot(sx, sy) / 2 + 1e-4 ? 0 : -1;
}

// The size ranges are matched to the places so that each pair of kinds yields both overlaps and
// gaps, which the callers count. Sizes start at 0.5, so a box has min below max and no radius is
// zero.
std::unique_ptr<BoundingVolume> RandomVolume(int kind, std::mt19937& rng) {
  std::uniform_real_distribution<float> place(-20.0f, 20.0f), size(0.5f, 12.0f), turn(0.0f, 360.0f);
  std::unique_ptr<BoundingVolume> v;
  switch (kind) {
    case BoundingVolume::kMotionSegment:
      v = Segment({place(rng), place(rng)}, {place(rng), place(rng)});
      break;
    case BoundingVolume::kCircle: v = Circle({place(rng) / 4, place(rng) / 4}, size(rng)); break;
    case BoundingVolume::kCapsule:
      v = Capsule({place(rng) / 2, place(rng) / 2}, {place(rng) / 2, place(rng) / 2}, size(rng) / 3);
      break;
    default: {
      const float x = place(rng) / 2, y = place(rng) / 2;
      v = Box({x, y}, {x + size(rng) * 1.5f, y + size(rng)});
    }
  }
  v->position = {place(rng), place(rng)};
  // A motion segment keeps its default turn; its random ends already vary its direction.
  if (kind != BoundingVolume::kMotionSegment) {
    const float a = turn(rng) * 3.1415927f / 180.0f;
    v->sin = std::sin(a);
    v->cos = std::cos(a);
  }
  return v;
}

TEST(VolumeTest, EveryPairKindAgreesWithPointSampling) {
  // A fixed seed repeats the same volumes in each run, so a reported round can be found again.
  std::mt19937 rng(20240614);
  // Starting kb at ka visits each pair of kinds once; the swapped order is covered by the
  // comparison inside.
  for (int ka = 0; ka < BoundingVolume::kKindCount; ++ka)
    for (int kb = ka; kb < BoundingVolume::kKindCount; ++kb) {
      int overlaps = 0, apart = 0, skipped = 0;
      for (int round = 0; round < 150; ++round) {
        const auto a = RandomVolume(ka, rng), b = RandomVolume(kb, rng);
        const int truth = Oracle(*a, *b);
        // Checked before the skip, so even a pair too close to call must give the same answer both
        // ways.
        ASSERT_EQ(a->Overlaps(*b), b->Overlaps(*a)) << "kinds " << ka << ", " << kb << " round " << round;
        if (truth < 0) {
          ++skipped;
          continue;
        }
        EXPECT_EQ(a->Overlaps(*b), truth == 1) << "kinds " << ka << ", " << kb << " round " << round;
        (truth ? overlaps : apart)++;
      }
      // The generator must exercise both answers, and few cases may be too close to call.
      EXPECT_GT(overlaps, 10) << "kinds " << ka << ", " << kb;
      // Without both counts a test of Overlaps that returned one constant could pass for a pair of
      // kinds that hardly varied.
      EXPECT_GT(apart, 10) << "kinds " << ka << ", " << kb;
      // At most 14 of the 150 rounds may go unjudged, which leaves at least 136 real comparisons.
      EXPECT_LT(skipped, 15) << "kinds " << ka << ", " << kb;
    }
}

// The touch walk passes by a sprite whose volumes' bounds miss its own: every
// pair that overlaps, of every kind, also overlaps in its bounds, and a
// volume placed nowhere has none.
TEST(VolumeTest, OverlappingVolumesHaveOverlappingWorldBounds) {
  std::mt19937 rng(77);
  for (int ka = 0; ka < BoundingVolume::kKindCount; ++ka)
    for (int kb = ka; kb < BoundingVolume::kKindCount; ++kb) {
      int overlaps = 0;
      for (int round = 0; round < 400; ++round) {
        const auto a = RandomVolume(ka, rng), b = RandomVolume(kb, rng);
        // Only one direction is promised: volumes that are apart may still have bounds that
        // overlap, as with two circles near each other's corners.
        if (!a->Overlaps(*b)) continue;
        ++overlaps;
        KVec2 alo, ahi, blo, bhi;
        ASSERT_TRUE(a->WorldBounds(alo, ahi));
        ASSERT_TRUE(b->WorldBounds(blo, bhi));
        // Equal edges are accepted, because volumes in contact can count as overlapping while
        // their bounds share just a line.
        EXPECT_TRUE(alo.x <= bhi.x && blo.x <= ahi.x && alo.y <= bhi.y && blo.y <= ahi.y)
            << "kinds " << ka << ", " << kb << " round " << round;
      }
      // Guards against a loop that skipped nearly every round and so proved nothing.
      EXPECT_GT(overlaps, 20) << "kinds " << ka << ", " << kb;
    }
  // Comparisons with NaN are false, so bounds made from this position could not be ordered against
  // others; the call has to report that there are none.
  auto lost = Circle({0, 0}, 1);
  lost->position = {std::nanf(""), 0};
  KVec2 lo, hi;
  EXPECT_FALSE(lost->WorldBounds(lo, hi));
}

TEST(VolumeTest, MakeTakesTheScriptKindCodes) {
  // The codes just outside the range 1 to 4, and a negative one, must give no volume.
  EXPECT_EQ(BoundingVolume::Make(0), nullptr);
  EXPECT_EQ(BoundingVolume::Make(5), nullptr);
  EXPECT_EQ(BoundingVolume::Make(-1), nullptr);
  const int kinds[] = {BoundingVolume::kMotionSegment, BoundingVolume::kCircle, BoundingVolume::kCapsule,
                       BoundingVolume::kBox};
  // Script codes start at 1 and the table at 0, so code 1 is looked up as kinds[0].
  for (int code = 1; code <= 4; ++code) EXPECT_EQ(BoundingVolume::Make(code)->kind, kinds[code - 1]);
}

}  // namespace
