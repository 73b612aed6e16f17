#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>

#include "kengine/render/RenderLayers.h"
#include "kengine/render/RenderNode.h"

namespace {

using namespace KEngine;

TEST(RenderNode, BaseNeverHitsAndWritesItsDefaults) {
  KRenderNode node(KRenderNode::kQuad);
  float distance = -1.0f;
  KVec3 normal{5, 5, 5};
  EXPECT_FALSE(node.RayPick(PickRay{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, &distance, &normal));
  EXPECT_EQ(distance, 0.0f);
  EXPECT_EQ(normal, (KVec3{0, 0, 1}));
}

TEST(RenderNode, PositionAndVisibilityHoldExactlyWhatWasLastGiven) {
  // A position equal under == but not in its bits (a signed zero, a NaN) is
  // still stored as given.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const KVec3 steps[] = {{1, 2, 3}, {1, 2, 3}, {-0.0f, 2, 3}, {0.0f, 2, 3}, {nan, 0, 0}, {nan, 0, -0.0f}, {4, 5, 6}};
  KRenderNode node(KRenderNode::kQuad);
  for (const KVec3& p : steps) {
    node.SetPosition(p);
    EXPECT_EQ(std::memcmp(&node.position, &p, sizeof p), 0) << p.x << " " << p.y << " " << p.z;
  }
  for (bool show : {false, false, true, true, false, true}) {
    if (show) {
      node.Show();
    } else {
      node.Hide();
    }
    EXPECT_EQ(node.hidden, show ? 0 : 1);
  }
}

TEST(RenderLayers, NodesEnterAtTheFrontAndLeaveWhenDestroyed) {
  RenderLayers layers;
  RenderNodeList& quads = layers.lists[RenderLayers::kQuadLayer];
  KQuadNode a, c;
  std::optional<KQuadNode> b(std::in_place);
  quads.PushFront(&a);
  quads.PushFront(&*b);
  quads.PushFront(&c);
  ASSERT_EQ(quads.Count(), 3u);
  EXPECT_EQ(quads.Head(), &c);  // reverse order of collection
  EXPECT_EQ(quads.Tail(), &a);

  b.reset();  // a destroyed node takes itself out
  EXPECT_EQ(quads.Count(), 2u);
  EXPECT_EQ(c.link.next, &a);
  EXPECT_EQ(a.link.prev, &c);

  KLineNode line;
  layers.lists[RenderLayers::kLineLayer].PushFront(&line);
  layers.Clear();
  for (const RenderNodeList& list : layers.lists) {
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Head(), nullptr);
    EXPECT_EQ(list.Tail(), nullptr);
  }
  for (const KRenderNode* node : {static_cast<KRenderNode*>(&a), static_cast<KRenderNode*>(&c),
                                  static_cast<KRenderNode*>(&line)}) {
    EXPECT_EQ(node->link.prev, nullptr);
    EXPECT_EQ(node->link.next, nullptr);
    EXPECT_EQ(node->link.list, nullptr);
  }
}

TEST(KLineNode, SegmentsAreSizedZeroedAndSetInRange) {
  KLineNode node;
  node.SetSegmentCount(2);
  node.SetSegment(1, {1, 2, 3}, {4, 5, 6}, 1.0f, 0.5f, 0.25f, 1.0f);
  node.SetSegment(2, {9, 9, 9}, {9, 9, 9}, 1, 1, 1, 1);  // at the count: ignored
  ASSERT_EQ(node.segmentCount, 2u);
  EXPECT_EQ(node.segments[0].start, (KVec3{}));
  EXPECT_EQ(node.segments[0].startColor, 0u);
  EXPECT_EQ(node.segments[1].start, (KVec3{1, 2, 3}));
  EXPECT_EQ(node.segments[1].end, (KVec3{4, 5, 6}));
  EXPECT_EQ(node.segments[1].startColor, 0xFFFF7F3Fu);
  EXPECT_EQ(node.segments[1].endColor, 0xFFFF7F3Fu);

  node.SetSegmentCount(3);
  EXPECT_EQ(node.segments[1].start, (KVec3{}));
  node.SetSegmentCount(0);
  EXPECT_EQ(node.segments, nullptr);
  node.SetSegment(0, {1, 1, 1}, {1, 1, 1}, 1, 1, 1, 1);  // no segments: nothing to write
}

// A quad pick looks along +z from the origin with right +x and up +y.
PickRay RayFrom(KVec3 origin) { return PickRay{origin, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}}; }

TEST(KQuadNode, PickHitsEitherTriangleOfTheScaledQuad) {
  KQuadNode quad;
  quad.SetPosition({0, 0, 10});
  quad.SetScale({4, 2, 1});  // x from -2 to 2, y from -1 to 1
  struct Case {
    KVec3 origin;
    bool hit;
  } cases[] = {
      {{1, -0.5f, 0}, true},    // the lower right triangle
      {{-1, 0.5f, 0}, true},    // the upper left one
      {{1.9f, 0.9f, 0}, true},
      {{2.5f, 0, 0}, false},    // right of the quad
      {{0, 1.5f, 0}, false},    // above it
  };
  for (const Case& c : cases) {
    float distance = 0;
    KVec3 normal;
    EXPECT_EQ(quad.RayPick(RayFrom(c.origin), &distance, &normal), c.hit) << c.origin.x << ", " << c.origin.y;
    if (c.hit) {
      EXPECT_NEAR(distance, 10.0f, 1e-4f);
      EXPECT_EQ(normal, (KVec3{0, 0, 1}));
    }
  }
}

TEST(KQuadNode, PickReachesOnlyTwiceTheNodeDistance) {
  // A large quad tilted about x by theta: its local y axis is (0, cos, sin).
  // The ray runs along +z at y = -5; the node lies at (0, 0, 1), so the
  // segment ends at z = 2 |(0, 5, 1)| = 10.198. The plane is met where
  // cos x Y = -5, at z = 1 - 5 tan(theta): 6 for -45 degrees, 29.36 for -80.
  const auto pick = [](float degrees, float* distance) {
    const float t = degrees * std::numbers::pi_v<float> / 180.0f;
    KQuadNode quad;
    quad.SetPosition({0, 0, 1});
    quad.SetScale({100, 100, 1});
    const float rows[9] = {1, 0, 0, 0, std::cos(t), std::sin(t), 0, -std::sin(t), std::cos(t)};
    quad.SetRotation(rows);
    KVec3 normal;
    return quad.RayPick(RayFrom({0, -5, 0}), distance, &normal);
  };
  float distance = 0;
  ASSERT_TRUE(pick(-45.0f, &distance));
  EXPECT_NEAR(distance, 6.0f, 1e-4f);
  EXPECT_FALSE(pick(-80.0f, &distance));
}

}  // namespace
