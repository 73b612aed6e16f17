// The collision world's stated cases: platform direction, chains, ray casts,
// walkers, dynamic slots and capsule masks, plus the filing and capsule cases
// that must not let a body through a wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "kengine/collision/CollisionWorld.h"

namespace {

using namespace KEngine;

struct Seg {
  KVec2 p0, p1;
};

class CollisionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    FreeDynamicSegments();
    if (CollisionWorld.building) EndCollisionBuild();
  }
  static void Build(const std::vector<Seg>& segments) {
    ASSERT_TRUE(BeginCollisionBuild());
    for (const Seg& s : segments) AddCollisionSegment(s.p0, s.p1, false);
    EndCollisionBuild();
  }
  static bool Ray(KVec2 from, KVec2 to, KVec2* hit = nullptr, KVec2* normal = nullptr) {
    KVec2 h, n;
    return CollisionRayCast(from, to, hit ? hit : &h, normal ? normal : &n, false, nullptr);
  }
};

TEST_F(CollisionTest, PlatformIsALeftwardSegmentWithin45Degrees) {
  struct Case {
    KVec2 p0, p1;
    bool platform;
  } cases[] = {
      {{10, 0}, {0, 0}, true},    // runs left: a floor
      {{0, 0}, {10, 0}, false},   // runs right: a ceiling
      {{0, 0}, {-1, -1}, true},   // exactly 45 degrees down-left: -d.x = 0.7071
      {{0, 0}, {-1, 1.01f}, false},
      {{0, 0}, {0, -10}, false},  // vertical wall
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlatformDirection(c.p0, c.p1), c.platform) << c.p1.x << "," << c.p1.y;

  Build({{{10, 0}, {0, 0}}, {{0, 5}, {10, 5}}});
  EXPECT_NE(CollisionWorld.segments[0].link, nullptr);
  EXPECT_EQ(CollisionWorld.segments[1].link, nullptr);
}

TEST_F(CollisionTest, PlatformOnlyAddRefusesWallsButStillWidensBounds) {
  ASSERT_TRUE(BeginCollisionBuild());
  EXPECT_FALSE(BeginCollisionBuild());
  EXPECT_FALSE(AddCollisionSegment({0, 0}, {500, 0}, true));
  EXPECT_TRUE(AddCollisionSegment({10, 0}, {0, 0}, true));
  EndCollisionBuild();
  EXPECT_EQ(CollisionWorld.segments.Count(), 1u);
  EXPECT_EQ(CollisionWorld.max.x, 510.0f);
  EXPECT_FALSE(AddCollisionSegment({0, 0}, {1, 0}, false));  // no build open
}

TEST_F(CollisionTest, EmptyBuildHasTheMarginAroundTheOrigin) {
  Build({});
  EXPECT_EQ(CollisionWorld.min, (KVec2{-10, -10}));
  EXPECT_EQ(CollisionWorld.max, (KVec2{10, 10}));
  EXPECT_TRUE(CollisionWorld.leaf);
}

TEST_F(CollisionTest, RayCrossesOnlyFromTheFront) {
  Build({{{10, 0}, {0, 0}}});
  KVec2 hit, normal;
  EXPECT_TRUE(Ray({5, 10}, {5, -10}, &hit, &normal));
  EXPECT_EQ(hit, (KVec2{5, 0}));
  EXPECT_EQ(normal, (KVec2{0, 1}));
  EXPECT_FALSE(Ray({5, -10}, {5, 10}, &hit));
  EXPECT_EQ(hit, (KVec2{5, 10}));  // the end of the movement
}

TEST_F(CollisionTest, RayTakesTheNearestCrossingAndItsLink) {
  Build({{{10, -5}, {0, -5}}, {{10, 0}, {0, 0}}, {{0, 2}, {0, -8}}});
  KVec2 hit, normal;
  PlatformLink* link = nullptr;
  EXPECT_TRUE(CollisionRayCast({5, 10}, {5, -10}, &hit, &normal, true, &link));
  EXPECT_EQ(hit, (KVec2{5, 0}));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link, CollisionWorld.segments[1].link);
  // The downward wall faces -x: a movement from the left is stopped, one from the right is not.
  EXPECT_FALSE(Ray({3, -1}, {-3, -1}));
  EXPECT_TRUE(Ray({-3, -1}, {3, -1}, &hit, &normal));
  EXPECT_EQ(hit, (KVec2{0, -1}));
  EXPECT_EQ(normal, (KVec2{-1, 0}));
}

TEST_F(CollisionTest, PlatformsWithinAHundredthJoinIntoOneChain) {
  Build({{{10, 0.005f}, {0, 0.005f}}, {{0, 0}, {-10, 0}}, {{40, 0}, {30, 0}}});
  ASSERT_EQ(CollisionWorld.links.Count(), 3u);
  const PlatformLink& first = CollisionWorld.links[0];
  const PlatformLink& second = CollisionWorld.links[1];
  EXPECT_EQ(first.left, (KVec2{-10, 0}));
  EXPECT_TRUE(first.hasNext);
  EXPECT_FALSE(first.hasPrevious);
  EXPECT_EQ(second.left, (KVec2{0, 0.005f}));
  EXPECT_TRUE(second.hasPrevious);
  EXPECT_FALSE(second.hasNext);
  EXPECT_EQ(CollisionWorld.segments[1].link, &first);
  EXPECT_EQ(CollisionWorld.segments[0].link, &second);
  const PlatformLink& alone = CollisionWorld.links[2];
  EXPECT_FALSE(alone.hasNext || alone.hasPrevious);
  EXPECT_EQ(alone.index, 2u);
  EXPECT_EQ(alone.length, 10.0f);
  EXPECT_EQ(alone.direction, (KVec2{1, 0}));
}

TEST_F(CollisionTest, WalkerPassesOneLinkBoundaryPerCall) {
  // Links of length 5 and 4, joined at x = 5.
  Build({{{5, 0}, {0, 0}}, {{9, 0}, {5, 0}}});
  struct Case {
    std::uint32_t link;
    float along, move;
    bool onSurface;
    std::uint32_t linkAfter;
    float alongAfter, x;
  } cases[] = {
      {0, 3, 4, true, 1, 2, 7},       // onto the next link
      {0, 3, -5, false, 0, -2, -2},   // off the left end, on the extension
      {0, 3, 1, true, 0, 4, 4},       // within the link
      {1, 2, 3, false, 1, 5, 10},     // off the right end of the chain
      {1, 1, -2, true, 0, 4, 4},      // back onto the previous link
      {0, 3, 20, true, 1, 18, 23},    // one boundary per call: carried on the next link's line
  };
  for (const Case& c : cases) {
    KSurfaceWalker w;
    w.onSurface = 1;
    w.linkIndex = c.link;
    w.distanceAlong = c.along;
    KSurfaceWalker::MoveAlong(w, c.move);
    EXPECT_EQ(bool(w.onSurface), c.onSurface) << c.link << " " << c.along << " " << c.move;
    EXPECT_EQ(w.linkIndex, c.linkAfter);
    EXPECT_FLOAT_EQ(w.distanceAlong, c.alongAfter);
    EXPECT_FLOAT_EQ(w.x, c.x);
    EXPECT_FLOAT_EQ(w.y, 0.0f);
  }
  KSurfaceWalker gone;
  gone.onSurface = 1;
  gone.linkIndex = 7;  // beyond the links array
  KSurfaceWalker::MoveAlong(gone, 1);
  EXPECT_FALSE(gone.onSurface);
}

TEST_F(CollisionTest, WalkerLandsOnAPlatformAndFallsPastWalls) {
  Build({{{10, 0}, {0, 0}}, {{0, -5}, {10, -5}}});
  KSurfaceWalker w;
  w.x = 4;
  w.y = 3;
  EXPECT_FALSE(KSurfaceWalker::MoveInAir(w, {0, -1}));
  EXPECT_EQ(w.y, 2.0f);
  EXPECT_TRUE(KSurfaceWalker::MoveInAir(w, {0, -10}));
  EXPECT_TRUE(w.onSurface);
  EXPECT_EQ(w.x, 4.0f);
  EXPECT_EQ(w.y, 0.0f);
  EXPECT_EQ(w.version, 0u);
  EXPECT_FLOAT_EQ(w.distanceAlong, 4.0f);
  EXPECT_TRUE(KSurfaceWalker::MoveInAir(w, {0, -100}));  // on a surface: nothing moves
  EXPECT_EQ(w.y, 0.0f);
}

TEST_F(CollisionTest, ReusedDynamicSlotDropsItsWalkerAndCollidesWithNothingUntilSet) {
  Build({});
  const std::int32_t k = AllocDynamicSegment();
  SetDynamicSegment(k, {10, 0}, {0, 0});
  ASSERT_TRUE(CollisionWorld.dynamicSegments[static_cast<std::uint32_t>(k)].isPlatform);
  KSurfaceWalker w;
  w.x = 5;
  w.y = 1;
  ASSERT_TRUE(KSurfaceWalker::MoveInAir(w, {0, -2}));
  EXPECT_EQ(w.version, 1u);
  EXPECT_EQ(w.linkIndex, static_cast<std::uint32_t>(k));
  KSurfaceWalker::MoveAlong(w, 1);
  EXPECT_TRUE(w.onSurface);
  EXPECT_FLOAT_EQ(w.x, 6.0f);

  DisableDynamicSegment(k);
  EXPECT_FALSE(Ray({5, 1}, {5, -1}));
  EXPECT_EQ(AllocDynamicSegment(), k);
  // The fresh slot keeps its old ends but must not collide before it is set.
  EXPECT_FALSE(Ray({5, 1}, {5, -1}));
  KVec2 push;
  EXPECT_FALSE(CollideCapsule(CollisionCapsule{{5, 0}, 0, 1, {-1, 0}, {1, 0}, 1}, &push, 3));
  KSurfaceWalker::MoveAlong(w, 1);
  EXPECT_FALSE(w.onSurface);

  SetDynamicSegment(k, {10, 0}, {0, 0});
  EXPECT_TRUE(Ray({5, 1}, {5, -1}));
  // Slots outside the table are ignored.
  SetDynamicSegment(-1, {0, 0}, {1, 1});
  SetDynamicSegment(5, {0, 0}, {1, 1});
  DisableDynamicSegment(5);
  EXPECT_EQ(CollisionWorld.dynamicSegments.Count(), 1u);
}

TEST_F(CollisionTest, CapsuleMaskSelectsPlatformsOrWalls) {
  Build({{{10, 0}, {0, 0}}, {{20, -5}, {20, 5}}});
  const CollisionCapsule onFloor{{5, 0.5f}, 0, 1, {-1, 0}, {1, 0}, 1};
  const CollisionCapsule atWall{{20.5f, 0}, 0, 1, {0, -1}, {0, 1}, 1};
  KVec2 push{7, 7};
  EXPECT_TRUE(CollideCapsule(onFloor, &push, kCollidePlatforms));
  EXPECT_EQ(push, (KVec2{0, 1}));
  EXPECT_FALSE(CollideCapsule(onFloor, &push, kCollideWalls));
  EXPECT_TRUE(CollideCapsule(atWall, &push, kCollideWalls));
  EXPECT_FALSE(CollideCapsule(atWall, &push, kCollidePlatforms));
  push = {7, 7};
  EXPECT_FALSE(CollideCapsule(atWall, &push, 0));
  EXPECT_EQ(push, (KVec2{7, 7}));
}

TEST_F(CollisionTest, CapsuleEndTestsGiveTheirPushDirections) {
  Build({{{10, 0}, {0, 0}}});
  struct Case {
    CollisionCapsule capsule;
    KVec2 push;
  } cases[] = {
      // The floor's end (10, 0) beside the upright axis (10.5, -1.5)-(10.5, 2.5): along the axis normal, away.
      {{{10.5f, 0.5f}, 0, 1, {0, -2}, {0, 2}, 1}, {1, 0}},
      // A quarter turn stands the axis (1,0)-(3,0) upright at (10, 3)-(10, 5); the floor's end lies
      // below its first end, within r: away from that end.
      {{{10, 2}, 1, 0, {1, 0}, {3, 0}, 3.5f}, {0, 1}},
      // An axis end above the floor's inside: to the floor's front.
      {{{5, 0.5f}, 0, 1, {0, 0}, {0, 3}, 1}, {0, 1}},
  };
  for (const Case& c : cases) {
    KVec2 push;
    ASSERT_TRUE(CollideCapsule(c.capsule, &push, 3));
    EXPECT_FLOAT_EQ(push.x, c.push.x);
    EXPECT_FLOAT_EQ(push.y, c.push.y);
  }
}

TEST_F(CollisionTest, FloorOnASplitLineIsFiledAndHolds) {
  // Square bounds split at y = 0; the floor lies on the split line.
  Build({{{-1000, -1000}, {-1000, 1000}}, {{1000, 1000}, {1000, -1000}}, {{1000, 0}, {-1000, 0}}});
  ASSERT_FALSE(CollisionWorld.leaf);
  for (float x : {-999.0f, -500.0f, -0.5f, 0.0f, 0.5f, 250.0f, 999.0f}) {
    KVec2 hit;
    EXPECT_TRUE(Ray({x, 10}, {x, -10}, &hit)) << x;
    EXPECT_EQ(hit.y, 0.0f);
    KSurfaceWalker w;
    w.x = x;
    w.y = 50;
    EXPECT_TRUE(KSurfaceWalker::MoveInAir(w, {0, -100})) << x;
    KVec2 push;
    EXPECT_TRUE(CollideCapsule(CollisionCapsule{{x, 0.5f}, 0, 1, {-0.2f, 0}, {0.2f, 0}, 1}, &push, 1)) << x;
  }
}

TEST_F(CollisionTest, SlopeThroughCellCornersIsFiledAndHolds) {
  // A 45-degree platform from corner to corner of square bounds passes
  // through the corners of every cell on the diagonal.
  Build({{{990, 990}, {-990, -990}}});
  ASSERT_EQ(CollisionWorld.max.x - CollisionWorld.min.x, CollisionWorld.max.y - CollisionWorld.min.y);
  for (float x : {-900.0f, -375.0f, -0.25f, 0.0f, 125.0f, 500.0f, 875.0f}) {
    KVec2 hit;
    EXPECT_TRUE(Ray({x, x + 5}, {x, x - 5}, &hit)) << x;
    EXPECT_NEAR(hit.y, x, 1e-3);
  }
}

TEST_F(CollisionTest, CapsuleAcrossAThinWallCollides) {
  // Every end lies farther than r from the other's line: only the crossing
  // itself shows the contact.
  Build({{{0, -100}, {0, 100}}});
  KVec2 push;
  EXPECT_TRUE(CollideCapsule(CollisionCapsule{{0, 0}, 0, 1, {-50, 0}, {50, 0}, 1}, &push, kCollideWalls));
  EXPECT_EQ(push, (KVec2{1, 0}));
  EXPECT_FALSE(CollideCapsule(CollisionCapsule{{0, 200}, 0, 1, {-50, 0}, {50, 0}, 1}, &push, kCollideWalls));
}

}  // namespace

namespace {

// A level four million units square splits into 2^15 x 2^15 leaves (122
// units wide, half 61); with a few
// segments at its far ends the world keeps only the leaves that hold them,
// and a ray across the whole level still meets the nearest one.
TEST_F(CollisionTest, AVastSparseLevelKeepsOnlyTheLeavesThatHoldSegments) {
  Build({{{-2000000, 10}, {-2000000, -10}},
         {{1999990, 0}, {1999980, 0}},
         {{10, 0}, {0, 0}},
         {{1999999, -10}, {1999999, 10}},
         {{0, 2000000}, {-10, 2000000}},
         {{0, -2000000}, {-10, -2000000}}});
  EXPECT_EQ(CollisionWorld.gridSize, 32768u);
  std::uint32_t held = 0;
  for (const CollisionLeaf& leaf : CollisionWorld.leaves) held += leaf.count != 0;
  EXPECT_LE(held, 16u);
  EXPECT_LE(CollisionWorld.leaves.size(), 64u);
  KVec2 hit;
  EXPECT_TRUE(Ray({1999985, 5}, {1999985, -5}, &hit));
  EXPECT_EQ(hit, (KVec2{1999985, 0}));
  EXPECT_TRUE(Ray({2100000, 0}, {-1000000, 0}, &hit));  // the wall at the right end, from its front
  EXPECT_EQ(hit.x, 1999999.0f);
  KVec2 push;
  EXPECT_TRUE(CollideCapsule(CollisionCapsule{{5, 1}, 0, 1, {-1, 0}, {1, 0}, 2}, &push, kCollidePlatforms));
  EXPECT_EQ(push, (KVec2{0, 1}));
}

}  // namespace

namespace {

// How the world finds a leaf's run: block starts and a byte per leaf, a
// start per leaf once a block holds more than 255 copies, or a hash table of
// the leaves that hold segments once leaves far outnumber them.
enum class Layout { kLeafBytes, kLeafStarts, kHashedLeaves };

void ExpectLayout(Layout layout) {
  const auto& w = CollisionWorld;
  EXPECT_EQ(!w.leafEnds.empty(), layout == Layout::kLeafBytes);
  EXPECT_EQ(!w.leafStarts.empty(), layout == Layout::kLeafStarts);
  EXPECT_EQ(!w.leaves.empty(), layout == Layout::kHashedLeaves);
}

// Where several segments answer a query, the leaves are taken in tree order
// and each leaf's segments in the order they were added: the first capsule
// contact and the first of two crossings at one point decide. The same
// scenes run on each way of finding a leaf: a crowd of short floors in the
// far corner leaf overfills its block; far corners send the world to its
// hash table.
class CollisionOrderTest : public CollisionTest, public ::testing::WithParamInterface<Layout> {
 protected:
  // Bounds of [-410, 410] on both axes: 8 x 8 leaves of 102.5 with a cut at
  // 0 and at 102.5. With far corners the leaves are some 97.7 wide instead.
  static void BuildScene(std::vector<Seg> segments) { BuildScene(std::move(segments), GetParam()); }
  static void BuildScene(std::vector<Seg> segments, Layout layout) {
    segments.push_back({{-400, -400}, {-395, -400}});
    segments.push_back({{400, 400}, {395, 400}});
    if (layout == Layout::kLeafStarts)
      for (int i = 0; i < 300; ++i) segments.push_back({{-390, -390 + i * 0.1f}, {-395, -390 + i * 0.1f}});
    if (layout == Layout::kHashedLeaves) {
      segments.push_back({{-400000, -400000}, {-400005, -400000}});
      segments.push_back({{400000, 400000}, {399995, 400000}});
    }
    Build(segments);
    ExpectLayout(layout);
  }
  // The column and row that hold the closed box, when it lies in one leaf.
  static bool OneLeaf(float lo, float hi) {
    for (const auto* bounds : {&CollisionWorld.columns, &CollisionWorld.rows})
      for (const KVec2& b : *bounds)
        if ((lo < b.x && b.x <= hi) || (lo <= b.y && b.y < hi)) return false;
    return true;
  }
};

TEST_P(CollisionOrderTest, FirstAddedSegmentOfALeafGivesTheCapsulePush) {
  // A point capsule of radius 5 at (50, 50): 3 above a floor (push up) and 2
  // left of a wall's inside (push to the wall's front, +x).
  const Seg floor{{100, 47}, {0, 47}}, wall{{52, 0}, {52, 100}};
  const CollisionCapsule capsule{{50, 50}, 0, 1, {0, 0}, {0, 0}, 5};
  struct Case {
    std::vector<Seg> segments;
    KVec2 push;
  } cases[] = {{{floor, wall}, {0, 1}}, {{wall, floor}, {1, 0}}};
  for (const Case& c : cases) {
    BuildScene(c.segments);
    ASSERT_TRUE(OneLeaf(45, 55));
    KVec2 push;
    ASSERT_TRUE(CollideCapsule(capsule, &push, kCollidePlatforms | kCollideWalls));
    EXPECT_EQ(push, c.push);
  }
}

TEST_P(CollisionOrderTest, FirstAddedOfTwoCrossingsAtOnePointGivesTheNormal) {
  // A downward ray from (50, 60) meets both floors at exactly (50, 50): the
  // level one facing up, the 45-degree one facing up and left. The second
  // crossing starts on the shortened movement's end and does not count.
  const Seg level{{100, 50}, {0, 50}}, slope{{60, 60}, {40, 40}};
  const float a = 1.0f / std::sqrt(800.0f) * 20.0f;  // 20 / |(20, 20)|, as the normalisation rounds it
  struct Case {
    std::vector<Seg> segments;
    KVec2 normal;
  } cases[] = {{{level, slope}, {0, 1}}, {{slope, level}, {-a, a}}};
  for (const Case& c : cases) {
    BuildScene(c.segments);
    ASSERT_TRUE(OneLeaf(40, 60));
    for (bool platformsOnly : {false, true}) {
      KVec2 hit, normal;
      PlatformLink* link = nullptr;
      ASSERT_TRUE(CollisionRayCast({50, 60}, {50, 40}, &hit, &normal, platformsOnly, &link));
      EXPECT_EQ(hit, (KVec2{50, 50}));
      EXPECT_FLOAT_EQ(normal.x, c.normal.x);
      EXPECT_FLOAT_EQ(normal.y, c.normal.y);
      if (platformsOnly) EXPECT_EQ(link, CollisionWorld.segments[0].link);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CollisionOrderTest,
                         ::testing::Values(Layout::kLeafBytes, Layout::kLeafStarts, Layout::kHashedLeaves),
                         [](const auto& info) {
                           return info.param == Layout::kLeafBytes    ? "LeafBytes"
                                  : info.param == Layout::kLeafStarts ? "LeafStarts"
                                                                      : "HashedLeaves";
                         });

// The cuts at 0 and 102.5 belong to the 8 x 8 leaves found by place, not to
// the hash table's leaves.
class CollisionLeafTableOrderTest : public CollisionOrderTest {};

TEST_F(CollisionLeafTableOrderTest, EarlierLeafInTreeOrderWinsOverEarlierAdded) {
  // A point capsule of radius 5 on the cut corner (0, 102.5) spans four
  // leaves. A wall's top end (2, 100) lies in leaf (4, 4), a floor's right end
  // (-2, 105) in leaf (3, 5), each 3.2 from the capsule. Tree order takes
  // (3, 5) first (x above y in every bit pair) where row order would take
  // (4, 4): the push leads away from the floor's end, (2, -2.5) / |(2, -2.5)|,
  // whichever was added first.
  const Seg wall{{2, 50}, {2, 100}}, floor{{-2, 105}, {-60, 105}};
  const CollisionCapsule capsule{{0, 102.5f}, 0, 1, {0, 0}, {0, 0}, 5};
  const double len = std::sqrt(2.0 * 2.0 + 2.5 * 2.5);
  for (const auto& segments : {std::vector<Seg>{wall, floor}, std::vector<Seg>{floor, wall}}) {
    for (const Layout layout : {Layout::kLeafBytes, Layout::kLeafStarts}) {
      BuildScene(segments, layout);
      ASSERT_EQ(CollisionWorld.columns[3].y, 0.0f);
      ASSERT_EQ(CollisionWorld.rows[4].y, 102.5f);
      KVec2 push;
      ASSERT_TRUE(CollideCapsule(capsule, &push, kCollidePlatforms | kCollideWalls));
      EXPECT_NEAR(push.x, 2.0 / len, 1e-6);
      EXPECT_NEAR(push.y, -2.5 / len, 1e-6);
    }
  }
}

// A build keeps the storage of the one before: nothing of a larger level may
// answer for the smaller one that follows, and storage the new level leaves
// mostly unused is given back.
TEST_F(CollisionTest, RebuildAfterALargerLevelHoldsOnlyTheNewSegments) {
  std::vector<Seg> large;
  for (int i = 0; i < 20000; ++i) {
    const float x = static_cast<float>(i % 200) * 10 - 1000, y = static_cast<float>(i / 200) * 10 - 500;
    large.push_back({{x + 4, y}, {x - 4, y}});  // short floors on a 10-unit lattice
  }
  Build(large);
  ASSERT_TRUE(Ray({-996, 3}, {-996, -3}));
  Build({{{10, 0}, {-10, 0}}});
  EXPECT_FALSE(Ray({-996, 3}, {-996, -3}));
  KVec2 hit;
  EXPECT_TRUE(Ray({5, 3}, {5, -3}, &hit));
  EXPECT_EQ(hit, (KVec2{5, 0}));
  EXPECT_EQ(CollisionWorld.segments.Count(), 1u);
  EXPECT_LE(CollisionWorld.segments.Capacity(), 2048u);
  EXPECT_LE(CollisionWorld.filed.capacity(), 2048u);
  EXPECT_LE(CollisionWorld.links.Capacity(), 2048u);
}

// Past 2 MiB the copies in the leaves live in storage of another kind:
// queries read it as before, every floor holds where it lies, and a rebuild
// moves the copies back to small storage.
TEST_F(CollisionTest, ALevelWhoseLeavesHoldMegabytesHoldsEveryFloor) {
  std::vector<Seg> large;
  for (int i = 0; i < 160000; ++i) {
    const float x = static_cast<float>(i % 400) * 10 - 2000, y = static_cast<float>(i / 400) * 10 - 2000;
    large.push_back({{x + 4, y}, {x - 4, y}});
  }
  Build(large);
  ASSERT_GE(CollisionWorld.filed.size() * sizeof(FiledSegment), std::size_t{2} << 20);
  for (int i = 0; i < 160000; i += 397) {
    const float x = static_cast<float>(i % 400) * 10 - 2000, y = static_cast<float>(i / 400) * 10 - 2000;
    KVec2 hit;
    ASSERT_TRUE(Ray({x + 1, y + 3}, {x + 1, y - 3}, &hit)) << i;
    EXPECT_EQ(hit, (KVec2{x + 1, y})) << i;
    EXPECT_FALSE(Ray({x + 5, y + 3}, {x + 5, y - 3})) << i;  // in the gap between two floors
  }
  Build({{{10, 0}, {-10, 0}}});
  EXPECT_LE(CollisionWorld.filed.capacity(), 2048u);
  EXPECT_TRUE(Ray({5, 3}, {5, -3}));
}

}  // namespace

namespace {

// Links are laid out by the x of each platform's left end, equal ends in the
// order they were added, -0 equal to +0. Platforms far apart in y never join,
// so each is a chain of its own and the links follow that order exactly;
// the expected order comes from the standard library's stable sort.
TEST_F(CollisionTest, LinksFollowLeftEndsWithTiesInAddedOrder) {
  std::mt19937 rng(31);
  const float lefts[] = {-0.0f, 0.0f, -2.0f, 3.0f, -1e6f, 1e6f, 0.5f, -0.5f, 1e-30f, -1e-30f, 7.25f};
  std::uniform_int_distribution<int> pick(0, std::size(lefts) - 1);
  for (int count : {6, 300, 5000}) {
    std::vector<Seg> platforms;
    std::vector<std::pair<float, int>> order;
    for (int i = 0; i < count; ++i) {
      const float left = lefts[pick(rng)], y = static_cast<float>(i) * 10.0f;
      platforms.push_back({{left + 1.0f + static_cast<float>(i % 7), y}, {left, y}});
      order.push_back({left, i});
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Build(platforms);
    ASSERT_EQ(CollisionWorld.links.Count(), static_cast<std::uint32_t>(count));
    for (int k = 0; k < count; ++k) {
      const PlatformLink* link = CollisionWorld.segments[static_cast<std::uint32_t>(order[k].second)].link;
      ASSERT_EQ(link, &CollisionWorld.links[static_cast<std::uint32_t>(k)]) << count << " " << k;
      EXPECT_EQ(link->hasNext + link->hasPrevious, 0);
    }
  }
}

}  // namespace

namespace {

// Crossings exactly at a segment's end, where the boxes of segment and
// movement only touch and an end lies on the movement's line, far from the
// origin as well as near it. Every value here is exact in single precision.
TEST_F(CollisionTest, CrossingsAtASegmentsEndHoldFarFromTheOrigin) {
  for (const float o : {0.0f, 10000.0f, 300000.0f, 1000000.0f}) {
    Build({{{o + 10, o}, {o, o}}});  // a floor facing up
    struct Case {
      KVec2 from, to, hit;
    } cases[] = {
        {{o + 10, o + 5}, {o + 10, o - 5}, {o + 10, o}},  // down through the right end
        {{o, o + 5}, {o, o - 5}, {o, o}},                 // down through the left end
        {{o + 5, o + 5}, {o + 15, o - 5}, {o + 10, o}},   // slantwise through the right end
        {{o - 5, o + 5}, {o + 5, o - 5}, {o, o}},         // slantwise through the left end
    };
    for (const Case& c : cases) {
      KVec2 hit, normal;
      ASSERT_TRUE(Ray(c.from, c.to, &hit, &normal)) << o << " " << c.from.x << " " << c.from.y;
      EXPECT_EQ(hit, c.hit);
      EXPECT_EQ(normal, (KVec2{0, 1}));
    }
    // Just past either end, and from behind: nothing.
    EXPECT_FALSE(Ray({o + 10.5f, o + 5}, {o + 10.5f, o - 5}));
    EXPECT_FALSE(Ray({o - 0.5f, o + 5}, {o - 0.5f, o - 5}));
    EXPECT_FALSE(Ray({o + 5, o - 5}, {o + 5, o + 5}));
  }
}

// A level large enough that queries ask for leaves' copies ahead, sparse
// enough that a byte per leaf finds them: every floor holds where it lies,
// and queries on the level's edges, beyond them or made of NaN, whose
// guessed leaves are clamped to the grid, find only what is there.
TEST_F(CollisionTest, ALargeLevelFoundThroughBytesHoldsEveryFloor) {
  constexpr int kSide = 270;
  auto at = [](int i) {
    return KVec2{static_cast<float>(i % kSide) * 150 - 20000, static_cast<float>(i / kSide) * 150 - 20000};
  };
  std::vector<Seg> floors;
  for (int i = 0; i < kSide * kSide; ++i) floors.push_back({{at(i).x + 4, at(i).y}, {at(i).x - 4, at(i).y}});
  Build(floors);
  ASSERT_FALSE(CollisionWorld.leafEnds.empty());
  ASSERT_GE(CollisionWorld.filed.size(), std::size_t{1} << 16);
  for (int i = 0; i < kSide * kSide; i += 211) {
    const KVec2 p = at(i);
    KVec2 hit;
    ASSERT_TRUE(Ray({p.x + 1, p.y + 3}, {p.x + 1, p.y - 3}, &hit)) << i;
    EXPECT_EQ(hit, (KVec2{p.x + 1, p.y})) << i;
    EXPECT_FALSE(Ray({p.x + 5, p.y + 3}, {p.x + 5, p.y - 3})) << i;
    KVec2 push;
    EXPECT_TRUE(CollideCapsule(CollisionCapsule{{p.x, p.y + 2}, 0, 1, {-1, 0}, {1, 0}, 3}, &push, kCollidePlatforms));
    EXPECT_EQ(push, (KVec2{0, 1})) << i;
    EXPECT_FALSE(CollideCapsule(CollisionCapsule{{p.x + 75, p.y + 75}, 0, 1, {-1, 0}, {1, 0}, 3}, &push, 3));
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const KVec2 corner = at(kSide * kSide - 1);
  KVec2 hit;
  EXPECT_TRUE(Ray({corner.x, corner.y + 1}, {corner.x, corner.y - 1}, &hit));
  EXPECT_EQ(hit, (KVec2{corner.x, corner.y}));
  for (const auto& [from, to] : {std::pair<KVec2, KVec2>{{-1e30f, -1e30f}, {-1e30f, -2e30f}},
                                 {{1e30f, 1e30f}, {2e30f, 1e30f}},
                                 {{-30000, 5}, {30000, 5}},
                                 {{nan, 0}, {0, nan}},
                                 {{0, 0}, {nan, nan}}}) {
    EXPECT_FALSE(Ray(from, to)) << from.x << " " << from.y;
    KVec2 push;
    EXPECT_FALSE(CollideCapsule(CollisionCapsule{from, 0, 1, {0, 0}, {0, 0}, 1}, &push, 3));
  }
}

// A floor a million units long that ends 0.01 right of the origin: in float
// its length rounds to the million, so the segment test takes a crossing at
// x = 0 as on it. Skipping segments by their boxes must not drop that
// crossing: the margin follows the level's far coordinates, not only the
// query's, and the floor's box misses the query's by more than a margin
// taken from the query alone.
TEST_F(CollisionTest, BoxSkipsKeepACrossingTheSegmentTestTakesAtTheLevelsScale) {
  Build({{{1000000, 0}, {0.01f, 0}}, {{-1000000, 60}, {-1000000, 50}}});
  ASSERT_EQ(1000000.0f - 0.01f, 1000000.0f);
  KVec2 hit, normal;
  ASSERT_TRUE(Ray({0, 1}, {0, -1}, &hit, &normal));
  EXPECT_EQ(hit, (KVec2{0, 0}));
  EXPECT_EQ(normal, (KVec2{0, 1}));
}

}  // namespace

namespace {

// A damaged level can carry a vertex far out of any real level's reach, or
// not finite at all. The build must neither take memory after that extent
// (a grid of 2^31 columns is 16 GiB) nor lose the level's ordinary floor:
// the floor (10, 0)-(-10, 0) answers as in any level. A level of ordinary
// large extent keeps the grid the halving rule gives: its bounds run from
// -20 to 1000010, and 1000030 / 2^13 = 122 is the last half width at
// least 100, so the root splits 13 times.
TEST_F(CollisionTest, ALevelWithAFarOrNonFiniteVertexBuildsABoundedGridAndHoldsItsFloor) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    KVec2 far;
    std::uint32_t gridSize;  // 0: only bounded
  };
  const Case cases[] = {
      {"huge x", {1e30f, 0}, 0},           {"huge y", {50, 1e30f}, 0},      {"huge negative x", {-1e30f, 0}, 0},
      {"infinite x", {inf, 0}, 0},         {"negative infinite x", {-inf, 0}, 0},
      {"infinite x and y", {inf, -inf}, 0}, {"NaN x", {nan, 0}, 0},          {"NaN x and y", {nan, nan}, 0},
      {"a few hundred billion", {4e11f, 0}, 0}, {"ordinary large", {1e6f, 0}, 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The damaged vertex ends a wall and a platform, as in a land outline.
    Build({{{10, 0}, {-10, 0}}, {{50, 0}, c.far}, {c.far, {60, 0}}, {{-50, -5}, {-50, 5}}});
    if (c.gridSize != 0) EXPECT_EQ(CollisionWorld.gridSize, c.gridSize);
    EXPECT_LE(CollisionWorld.gridSize, 65536u);
    EXPECT_EQ(CollisionWorld.columns.size(), CollisionWorld.gridSize);
    EXPECT_EQ(CollisionWorld.rows.size(), CollisionWorld.gridSize);
    KVec2 hit, normal;
    ASSERT_TRUE(Ray({5, 10}, {5, -10}, &hit, &normal));
    EXPECT_EQ(hit, (KVec2{5, 0}));
    EXPECT_EQ(normal, (KVec2{0, 1}));
    EXPECT_FALSE(Ray({5, -10}, {5, 10}));
    ASSERT_TRUE(Ray({-40, 1}, {-60, 1}, &hit));  // the wall at x = -50, from its front
    EXPECT_EQ(hit, (KVec2{-50, 1}));
    EXPECT_FALSE(Ray({-60, 1}, {-40, 1}));
    KSurfaceWalker walker{0, 0, 0, 0, 2, 5};
    EXPECT_TRUE(KSurfaceWalker::MoveInAir(walker, {0, -10}));
    EXPECT_EQ(walker.y, 0.0f);
    KVec2 push;
    EXPECT_TRUE(CollideCapsule(CollisionCapsule{{0, 1}, 0, 1, {-1, 0}, {1, 0}, 2}, &push, kCollidePlatforms));
    EXPECT_EQ(push, (KVec2{0, 1}));
    EXPECT_FALSE(CollideCapsule(CollisionCapsule{{-20, 30}, 0, 1, {-1, 0}, {1, 0}, 2}, &push, 3));
  }
}

}  // namespace
