/*
 * Exercises a geometry node on fake geometry that counts its locks and records which frames were
 * locked. The first tests cover the animation state: SetGeometry and SetFrame choose the shown
 * frame, the next one and the blend factor, and GetBounds mixes the boxes of the two frames. The
 * others follow RayPick, which tests the bounds, locks the indices and then one frame's vertices,
 * and takes the first triangle hit. Whatever index lock it takes has to be released, on failure
 * too.
 */
#include <gtest/gtest.h>

#include "fixture/render/FakeGeometry.h"
#include "kengine/core/Log.h"
#include "kengine/render/RenderNode.h"

namespace {

using namespace KEngine;
using fixture::render::FakeGeometry;

std::vector<KVec3> Shifted(std::vector<KVec3> v, float dx) {
  for (KVec3& p : v) p.x += dx;
  return v;
}

// Frame f is one triangle whose x runs from 10f to 10f + 1, so a frame can be told by its bounds.
// Zero frames gives a geometry that exists but has nothing to show.
KUnknownPtr<FakeGeometry> MakeFrames(int frames) {
  const std::vector<KVec3> box{{0, 0, 0}, {1, 1, 1}, {0, 1, 0}};
  std::vector<std::vector<KVec3>> all;
  for (int f = 0; f < frames; ++f) all.push_back(Shifted(box, 10.0f * f));
  return MakeManaged<FakeGeometry>(all, std::vector<std::uint32_t>{0, 1, 2});
}

TEST(KGeometryNode, SetFrameWrapsAndKeepsOnlyUsefulInterpolation) {
  struct Case {
    std::uint32_t frame;
    bool interpolate;
    std::uint32_t next;
    std::uint32_t shown;
    bool interpolating;
  } cases[] = {
      {7, false, 0, 1, false},
      {7, true, 2, 1, true},
      {4, true, 1, 1, false},  // the next frame is the shown one
      {2, true, 3, 2, false},  // no frame 3
      {0xFFFFFFFFu, false, 0, 0xFFFFFFFFu % 3, false},
  };
  KGeometryNode node;
  node.SetGeometry(MakeFrames(3));
  // All cases run on one node, so the third also shows that the interpolation switched on by the
  // second is cleared. Frame 7 of 3 wraps to 7 % 3 = 1; the next frame is not wrapped, and 3
  // simply turns interpolation off.
  for (const Case& c : cases) {
    node.SetFrame(c.frame, c.interpolate, c.next, 0.25f);
    EXPECT_EQ(node.frame, c.shown) << c.frame;
    EXPECT_EQ(node.interpolate != 0, c.interpolating) << c.frame;
    if (c.interpolating) {
      EXPECT_EQ(node.nextFrame, c.next);
      EXPECT_EQ(node.factor, 0.25f);
    }
  }
}

TEST(KGeometryNode, SetFrameWithoutFramesOrGeometryReturns) {
  KGeometryNode node;
  node.frame = 5;
  node.SetFrame(2, false, 0, 0);  // no geometry: nothing happens
  EXPECT_EQ(node.frame, 5u);

  // Wrapping by a frame count of zero would divide by zero, so this has to be caught first. The
  // node stays at frame 0 and does not interpolate, although it was asked to.
  node.SetGeometry(MakeFrames(0));
  node.SetFrame(7, true, 0, 0.5f);
  EXPECT_EQ(node.frame, 0u);
  EXPECT_EQ(node.interpolate, 0);
}

TEST(KGeometryNode, SetGeometryResetsOnlyForAnotherGeometry) {
  KGeometryNode node;
  KUnknownPtr<FakeGeometry> g = MakeFrames(3);
  node.SetGeometry(g);
  node.SetFrame(2, true, 1, 0.5f);
  node.SetGeometry(g);
  EXPECT_EQ(node.frame, 2u);
  EXPECT_EQ(node.interpolate, 1);
  // The new geometry has the same contents but is another object: the node compares identity, and
  // starts again at frame 0 without interpolation.
  node.SetGeometry(MakeFrames(3));
  EXPECT_EQ(node.frame, 0u);
  EXPECT_EQ(node.interpolate, 0);
}

TEST(KGeometryNode, BoundsBlendBetweenFrames) {
  KGeometryNode node;
  KVec3 min, max;
  // lastError is a global that outlives a test, so it is cleared first; the 1 below then comes
  // from this failed call.
  lastError = 0;
  EXPECT_FALSE(node.GetBounds(&min, &max));
  EXPECT_EQ(lastError, 1);

  node.SetGeometry(MakeFrames(2));  // frame 1 is frame 0 moved 10 along x
  node.SetFrame(0, true, 1, 0.25f);
  ASSERT_TRUE(node.GetBounds(&min, &max));
  EXPECT_EQ(lastError, 0);
  EXPECT_FLOAT_EQ(min.x, 2.5f);  // 0.75 x 0 + 0.25 x 10
  EXPECT_FLOAT_EQ(max.x, 3.5f);  // 0.75 x 1 + 0.25 x 11
  EXPECT_EQ(min.y, 0.0f);
  EXPECT_EQ(max.z, 1.0f);
}

// Two triangles over the unit square: the first at z = 5, the second at z = 2.
KUnknownPtr<FakeGeometry> TwoLayers(std::vector<std::uint32_t> indices = {0, 1, 2, 3, 4, 5}) {
  std::vector<KVec3> v{{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {0, 0, 2}, {1, 0, 2}, {0, 1, 2}};
  // Both frames hold the same vertices, so the frame a pick used shows only in lockedFrames, not
  // in the hit.
  return MakeManaged<FakeGeometry>(std::vector<std::vector<KVec3>>{v, v}, std::move(indices));
}

PickRay AlongZ(float x, float y) { return PickRay{{x, y, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}}; }

TEST(KGeometryNode, PickReportsTheFirstTriangleInIndexOrder) {
  KGeometryNode node;
  KUnknownPtr<FakeGeometry> g = TwoLayers();
  node.SetGeometry(g);
  float distance = 0;
  KVec3 normal;
  // The bounds' centre is (0.5, 0.5, 3.5): the segment reaches z = 7.04, past both.
  ASSERT_TRUE(node.RayPick(AlongZ(0.25f, 0.25f), &distance, &normal));
  EXPECT_FLOAT_EQ(distance, 5.0f);  // not the nearer triangle at z = 2
  EXPECT_EQ(normal, (KVec3{0, 0, 1}));
  EXPECT_EQ(g->lockIndices, 1);
  EXPECT_EQ(g->unlockIndices, 1);
  EXPECT_EQ(g->unlockVertices, 1);
}

TEST(KGeometryNode, PickWorksInLocalSpaceAfterTheScale) {
  KGeometryNode node;
  node.SetGeometry(TwoLayers());
  node.SetScale({1, 1, 2});
  // The reach is still 2 x 3.518 = 7.04 in the world, 3.52 in local z: only the
  // triangle at local z = 2 lies within it, and its distance is local.
  float distance = 0;
  KVec3 normal;
  ASSERT_TRUE(node.RayPick(AlongZ(0.25f, 0.25f), &distance, &normal));
  // With z doubled the hit lies at 4 in the world, but the distance is not scaled back. The
  // triangle at local z = 5 is listed first, yet lies past the reach of 3.52.
  EXPECT_FLOAT_EQ(distance, 2.0f);
}

TEST(KGeometryNode, PickUsesTheNextFrameOnlyPastHalfway) {
  for (float factor : {0.5f, 0.75f}) {
    KGeometryNode node;
    KUnknownPtr<FakeGeometry> g = TwoLayers();
    node.SetGeometry(g);
    node.SetFrame(0, true, 1, factor);
    float distance;
    KVec3 normal;
    // Whether it hits does not matter here, only which frame was locked. Vertices are not blended
    // as the bounds are: one whole frame is used, the shown one at exactly 0.5 and the next at
    // 0.75.
    node.RayPick(AlongZ(0.25f, 0.25f), &distance, &normal);
    ASSERT_EQ(g->lockedFrames.size(), 1u);
    EXPECT_EQ(g->lockedFrames[0], factor > 0.5f ? 1 : 0);
  }
}

TEST(KGeometryNode, PickFailuresStillUnlockTheIndices) {
  struct Case {
    const char* what;
    bool nullIndices, canLockVertices;
    float x;  // where the ray comes down; 3 lies outside the bounds
    int locks, unlocks;
  } cases[] = {
      {"no indices", true, true, 0.25f, 1, 1},
      {"vertices cannot be locked", false, false, 0.25f, 1, 1},
      {"outside the bounds: the triangles are never looked at", false, true, 3.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KGeometryNode node;
    KUnknownPtr<FakeGeometry> g = TwoLayers();
    g->nullIndices = c.nullIndices;
    g->canLockVertices = c.canLockVertices;
    node.SetGeometry(g);
    float distance;
    KVec3 normal;
    EXPECT_FALSE(node.RayPick(AlongZ(c.x, c.x), &distance, &normal));
    EXPECT_EQ(g->lockIndices, c.locks);
    EXPECT_EQ(g->unlockIndices, c.unlocks);
    // In the first case the vertices could have been locked, yet were not: the indices come first,
    // and a null result ends the pick. That lock still counts as taken and has to be released.
    EXPECT_TRUE(g->lockedFrames.empty());
  }
  KGeometryNode empty;
  float distance;
  KVec3 normal;
  EXPECT_FALSE(empty.RayPick(AlongZ(0, 0), &distance, &normal));
}

// Index 99 is past the six vertices, so only that triangle is dropped and the pick goes on to the
// second, at z = 2. Reading it would run beyond the locked vertices.
TEST(KGeometryNode, PickSkipsTrianglesWithIndicesPastTheVertices) {
  KGeometryNode node;
  node.SetGeometry(TwoLayers({0, 1, 99, 3, 4, 5}));
  float distance = 0;
  KVec3 normal;
  ASSERT_TRUE(node.RayPick(AlongZ(0.25f, 0.25f), &distance, &normal));
  EXPECT_FLOAT_EQ(distance, 2.0f);
}

}  // namespace
