// Ray casts, capsule tests and walker landings through the quadtree against a
// brute-force oracle in double precision over every segment, on seeded random
// segment sets. Queries whose answer lies within rounding of a decision
// boundary are skipped and counted.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "kengine/collision/CollisionWorld.h"

namespace {

using namespace KEngine;

// Widening a float to double is exact, so the oracle starts from the world's own coordinates and
// adds far less rounding than single precision would.
struct D2 {
  double x, y;
};
D2 ToD(const KVec2& v) { return {v.x, v.y}; }
D2 Sub(D2 a, D2 b) { return {a.x - b.x, a.y - b.y}; }
double Dot(D2 a, D2 b) { return a.x * b.x + a.y * b.y; }
double Len(D2 a) { return std::sqrt(Dot(a, a)); }

struct Seg {
  KVec2 p0, p1;
  bool platform;
};

// In world units: distances to a line, positions along a segment and gaps between crossings
// smaller than this are too close to call.
constexpr double kTol = 1e-3;

// Nearest front-to-back crossing of from -> to, by the fraction t of the way.
struct OracleHit {
  std::optional<double> t;
  std::size_t index = 0;
  bool ambiguous = false;
  double second = std::numeric_limits<double>::infinity();
};

// Signed distances of both ends to each segment's line decide a crossing: the start must be in
// front (dA > 0) and the end behind (dB < 0). For a floor (10, 0)-(0, 0), u is (-1, 0) and n is
// (0, 1); a ray from (5, 10) to (5, -10) has dA = 10 and dB = -10, so t = 0.5 and the crossing
// lies 5 along the floor.
OracleHit OracleRay(const std::vector<Seg>& segs, KVec2 from, KVec2 to, bool platformsOnly) {
  OracleHit best;
  const D2 A = ToD(from), B = ToD(to);
  const double moveLen = Len(Sub(B, A));
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const Seg& s = segs[i];
    if (platformsOnly && !s.platform) continue;
    const D2 p0 = ToD(s.p0);
    D2 u = Sub(ToD(s.p1), p0);
    const double L = Len(u);
    // A segment without length has no direction, and the division below would give NaN.
    if (L == 0) continue;
    u = {u.x / L, u.y / L};
    const D2 n{u.y, -u.x};
    const double dA = Dot(n, Sub(A, p0)), dB = Dot(n, Sub(B, p0));
    // A movement parallel to the line makes dA equal dB and t infinite or NaN. Both fail the range
    // test on t below, and the hit test fails too, as it needs opposite signs.
    const double t = dA / (dA - dB);
    const D2 I{A.x + (B.x - A.x) * t, A.y + (B.y - A.y) * t};
    const double along = Dot(Sub(I, p0), u);
    const bool near = std::fabs(dA) < kTol || std::fabs(dB) < kTol || std::fabs(along) < kTol ||
                      std::fabs(along - L) < kTol;
    const bool hit = dA > 0 && dB < 0 && along >= 0 && along <= L;
    // Closeness is measured against the whole line, so it counts only if the crossing falls within
    // the movement, give or take a hundredth of its length.
    if (near && t > -0.01 && t < 1.01) best.ambiguous = true;
    if (!hit) continue;
    if (!best.t || t < *best.t) {
      // The displaced best becomes the runner-up, which keeps `second` the second smallest t
      // whatever order the segments come in.
      best.second = best.t ? *best.t : best.second;
      best.t = t;
      best.index = i;
    } else {
      best.second = std::min(best.second, t);
    }
  }
  // A second crossing at the same place leaves the normal open.
  if (best.t && (best.second - *best.t) * moveLen < kTol) best.ambiguous = true;
  return best;
}

// Two segments that properly cross are at distance 0; otherwise the shortest distance starts at
// one of the four ends, so the least of the four point-to-segment distances is the answer. Either
// segment may be a single point, which the capsule and walker tests rely on.
double SegmentDistance(D2 a0, D2 a1, D2 b0, D2 b1) {
  auto pointSeg = [](D2 p, D2 s0, D2 s1) {
    const D2 d = Sub(s1, s0);
    const double l2 = Dot(d, d);
    double t = l2 == 0 ? 0 : Dot(Sub(p, s0), d) / l2;
    t = std::clamp(t, 0.0, 1.0);
    return Len(Sub(p, {s0.x + d.x * t, s0.y + d.y * t}));
  };
  auto cross = [](D2 o, D2 a, D2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  const double o1 = cross(b0, b1, a0), o2 = cross(b0, b1, a1), o3 = cross(a0, a1, b0), o4 = cross(a0, a1, b1);
  // Strict signs leave touching and collinear segments to the end distances, which come out as 0
  // where they meet.
  if (o1 * o2 < 0 && o3 * o4 < 0) return 0;
  return std::min({pointSeg(a0, b0, b1), pointSeg(a1, b0, b1), pointSeg(b0, a0, a1), pointSeg(b1, a0, a1)});
}

// The parameter is both the random seed and the choice of level shape. `segs` mirrors the world's
// segments in the order added, so one index serves both; the tests use this to find links.
class CollisionOracle : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override { FreeDynamicSegments(); }

  // Seeds 8 and 9 make levels with no long segments, whose leaves the world
  // finds through a byte per leaf; long segments may overfill a block of
  // leaves, and a crowd of short floors makes sure of it for seeds 4 and 5.
  static bool LeafBytes() { return GetParam() >= 8; }
  static float Width(float usual) { return LeafBytes() ? 3000.0f : usual; }

  // Short segments scattered over a level, a few long ones, some platform chains.
  void BuildRandom(std::mt19937& rng, int count, float width) {
    std::uniform_real_distribution<float> pos(-width / 2, width / 2), len(-60, 60), unit(0, 1);
    segs.clear();
    ASSERT_TRUE(BeginCollisionBuild());
    for (int i = 0; i < count; ++i) {
      // Braces evaluate their draws from left to right, so a seed gives the same level on every
      // run; function arguments would not promise that order.
      KVec2 p0{pos(rng), pos(rng) * 0.5f};
      KVec2 p1;
      // The draw is taken even when the threshold is 0, which no draw can fall below.
      if (unit(rng) < (LeafBytes() ? 0.0f : 0.1f)) {
        p1 = {pos(rng), pos(rng) * 0.5f};  // long
      } else if (unit(rng) < 0.4f) {
        p1 = {p0.x - 5 - 50 * unit(rng), p0.y + len(rng) * 0.3f};  // a platform
      } else {
        p1 = {p0.x + len(rng), p0.y + len(rng)};
      }
      AddCollisionSegment(p0, p1, false);
      // The flag comes from the direction and not from the branch above: 5 to the left with a rise
      // of 18 is steeper than 45 degrees, while the other branches can also run left and nearly
      // level.
      segs.push_back({p0, p1, IsPlatformDirection(p0, p1)});
    }
    if (GetParam() == 4 || GetParam() == 5) {
      // A crowd of short floors overfills its block of leaves: the world
      // then keeps a start per leaf.
      for (int i = 0; i < 300; ++i) {
        // Seven right ends per row and rows 0.3 apart pack all 300 floors into x from 6 to 15.4
        // and y from 0 to 12.8. They tilt by at most 0.2 over 4, so each is a platform.
        const KVec2 p0{10 + (i % 7) * 0.9f, (i / 7) * 0.3f}, p1{p0.x - 4, p0.y + (i % 3) * 0.1f};
        AddCollisionSegment(p0, p1, false);
        segs.push_back({p0, p1, IsPlatformDirection(p0, p1)});
      }
    }
    if (GetParam() == 6 || GetParam() == 7) {
      // Far corners stretch the level until its leaves outnumber the
      // segments many times over: the world then finds leaves by hash.
      for (const KVec2 c : {KVec2{-400000, -400000}, KVec2{400000, 400000}}) {
        const KVec2 p1{c.x - 5, c.y};
        AddCollisionSegment(c, p1, false);
        segs.push_back({c, p1, IsPlatformDirection(c, p1)});
      }
    }
    EndCollisionBuild();
    const auto& w = CollisionWorld;
    // These checks make sure that each seed really reaches the lookup it is meant for; otherwise
    // the queries could pass without exercising it.
    if (LeafBytes()) EXPECT_FALSE(w.leafEnds.empty());
    if (GetParam() == 4 || GetParam() == 5) EXPECT_FALSE(w.leafStarts.empty());
    EXPECT_EQ(!w.leaves.empty(), GetParam() == 6 || GetParam() == 7);
  }

  std::vector<Seg> segs;
};

TEST_P(CollisionOracle, RayCastsFindTheNearestCrossing) {
  std::mt19937 rng(1000 + GetParam());
  const float width = Width(GetParam() % 2 ? 3000.0f : 800.0f);
  BuildRandom(rng, 400, width);
  std::uniform_real_distribution<float> pos(-width / 2, width / 2), shortMove(-80, 80), unit(0, 1);
  int checked = 0, skipped = 0, hits = 0;
  for (int q = 0; q < 600; ++q) {
    const KVec2 from{pos(rng), pos(rng) * 0.5f};
    // Half the movements are short, up to 80 on each axis, and half join two random points of the
    // level.
    const KVec2 to = unit(rng) < 0.5f ? KVec2{from.x + shortMove(rng), from.y + shortMove(rng)}
                                      : KVec2{pos(rng), pos(rng) * 0.5f};
    const bool platformsOnly = unit(rng) < 0.3f;
    const OracleHit expect = OracleRay(segs, from, to, platformsOnly);
    if (expect.ambiguous) {
      ++skipped;
      continue;
    }
    KVec2 hit, normal;
    PlatformLink* link = nullptr;
    const bool found = CollisionRayCast(from, to, &hit, &normal, platformsOnly, &link);
    ++checked;
    ASSERT_EQ(found, expect.t.has_value()) << "query " << q;
    if (!found) {
      // A miss must still write the hit point, as the end of the movement.
      EXPECT_EQ(hit, to);
      continue;
    }
    ++hits;
    const double t = *expect.t;
    // Widening before the subtraction keeps the expected point free of single-precision rounding;
    // the tolerance of 0.01 is left for the world's result.
    EXPECT_NEAR(hit.x, from.x + (double{to.x} - from.x) * t, kTol * 10) << "query " << q;
    EXPECT_NEAR(hit.y, from.y + (double{to.y} - from.y) * t, kTol * 10) << "query " << q;
    const Seg& s = segs[expect.index];
    const D2 u = Sub(ToD(s.p1), ToD(s.p0));
    const double L = Len(u);
    EXPECT_NEAR(normal.x, u.y / L, 1e-5);
    EXPECT_NEAR(normal.y, -u.x / L, 1e-5);
    if (platformsOnly) {
      EXPECT_EQ(link, CollisionWorld.segments[static_cast<std::uint32_t>(expect.index)].link);
    }
  }
  // Without these bounds the test could pass on rays that hit almost nothing or were nearly all
  // skipped.
  EXPECT_GT(hits, 20);
  EXPECT_LT(skipped, checked / 10);
}

TEST_P(CollisionOracle, CapsuleTestsFindEveryTouch) {
  std::mt19937 rng(2000 + GetParam());
  const float width = Width(GetParam() % 2 ? 3000.0f : 800.0f);
  BuildRandom(rng, 300, width);
  std::uniform_real_distribution<float> pos(-width / 2, width / 2), ext(-30, 30), unit(0, 1), angle(0, 6.2831853f);
  int checked = 0, skipped = 0, hits = 0;
  for (int q = 0; q < 600; ++q) {
    CollisionCapsule c;
    c.position = {pos(rng), pos(rng) * 0.5f};
    const float a = angle(rng);
    c.sine = std::sin(a);
    c.cosine = std::cos(a);
    c.a = {ext(rng), ext(rng)};
    // One capsule in five has equal ends, which makes it a circle.
    c.b = unit(rng) < 0.2f ? c.a : KVec2{ext(rng), ext(rng)};
    c.radius = 1 + 20 * unit(rng);
    // Gives 1, 2 or 3, never an empty mask; the remainder covers a draw that rounds up to 1.
    const std::uint32_t mask = 1 + static_cast<std::uint32_t>(unit(rng) * 3) % 3;
    // Turns the point about the capsule's origin, then moves it to the capsule's position.
    auto world = [&](KVec2 v) {
      return D2{double{v.x} * c.cosine - double{v.y} * c.sine + c.position.x,
                double{v.x} * c.sine + double{v.y} * c.cosine + c.position.y};
    };
    const D2 q0 = world(c.a), q1 = world(c.b);
    bool expect = false, ambiguous = false;
    for (const Seg& s : segs) {
      if (!(mask & (s.platform ? kCollidePlatforms : kCollideWalls))) continue;
      const double d = SegmentDistance(q0, q1, ToD(s.p0), ToD(s.p1));
      if (std::fabs(d - c.radius) < kTol) ambiguous = true;
      if (d < c.radius) expect = true;
    }
    if (ambiguous && !expect) {
      ++skipped;
      continue;
    }
    ++checked;
    // A value no unit push can equal, so a query without contact shows that it left the output
    // alone.
    KVec2 push{9, 9};
    const bool found = CollideCapsule(c, &push, mask);
    ASSERT_EQ(found, expect) << "query " << q;
    if (found) {
      ++hits;
      // Only the length is checked: with several contacts the direction depends on which one the
      // world meets first, and the oracle does not track that.
      EXPECT_NEAR(std::hypot(push.x, push.y), 1.0, 1e-4);
    } else {
      EXPECT_EQ(push, (KVec2{9, 9}));
    }
  }
  EXPECT_GT(hits, 20);
  EXPECT_GT(checked - hits, 20);
  EXPECT_LT(skipped, checked / 10);
}

TEST_P(CollisionOracle, WalkersLandWhereTheOracleSaysAndStayOnTheirLink) {
  std::mt19937 rng(3000 + GetParam());
  const float width = Width(2000.0f);
  BuildRandom(rng, 300, width);
  std::uniform_real_distribution<float> pos(-width / 2, width / 2), step(-15, 15);
  int landed = 0;
  for (int q = 0; q < 300; ++q) {
    KSurfaceWalker w;
    w.x = pos(rng);
    w.y = pos(rng) * 0.5f;
    const KVec2 fall{step(rng), -200};
    // The oracle must run first, because MoveInAir changes the walker's position.
    const OracleHit expect = OracleRay(segs, {w.x, w.y}, {w.x + fall.x, w.y + fall.y}, true);
    if (expect.ambiguous) continue;
    ASSERT_EQ(KSurfaceWalker::MoveInAir(w, fall), expect.t.has_value()) << q;
    if (!w.onSurface) continue;
    ++landed;
    const PlatformLink* link = CollisionWorld.segments[static_cast<std::uint32_t>(expect.index)].link;
    ASSERT_EQ(w.linkIndex, link->index);
    // Walk: while on the surface the walker lies on its link's segment.
    for (int s = 0; s < 40 && w.onSurface; ++s) {
      KSurfaceWalker::MoveAlong(w, step(rng));
      // Off the surface the distance may lie outside the link, so the checks below no longer
      // apply.
      if (!w.onSurface) break;
      const PlatformLink& l = CollisionWorld.links[w.linkIndex];
      EXPECT_GE(w.distanceAlong, 0.0f);
      EXPECT_LE(w.distanceAlong, l.length);
      const Seg* onSeg = nullptr;
      // Finds the segment that owns the link by address; its index then picks the same segment
      // from `segs`.
      for (std::uint32_t i = 0; i < CollisionWorld.segments.Count(); ++i)
        if (CollisionWorld.segments[i].link == &l) onSeg = &segs[i];
      ASSERT_NE(onSeg, nullptr);
      EXPECT_LT(SegmentDistance({w.x, w.y}, {w.x, w.y}, ToD(onSeg->p0), ToD(onSeg->p1)), 1e-2);
    }
  }
  EXPECT_GT(landed, 10);
}

// The end is exclusive, so seeds run from 0 to 9: 0 to 3 plain, 4 and 5 crowded, 6 and 7 with far
// corners, 8 and 9 without long segments. Any higher seed would also count as the last kind.
INSTANTIATE_TEST_SUITE_P(Seeds, CollisionOracle, ::testing::Range(0, 10));

}  // namespace
