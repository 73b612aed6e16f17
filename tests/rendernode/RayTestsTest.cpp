/*
 * Checks the triangle and box intersection tests against tables of hand-computed cases. Each table
 * row names its geometry and the expected answer, and a loop feeds every row to the function under
 * test, with the row's name attached to any failure. Triangle rows also check the distance and
 * normal written through the output pointers, while box rows expect only yes or no. No state
 * passes from one row to the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kengine/rendernode/RayTests.h"

namespace {

using KEngine::KVec3;
using KEngine::RayHitsTriangle;
using KEngine::SegmentHitsBox;

// The triangle (0,0,0), (1,0,0), (0,1,0): its normal is +z and, for a point
// (x, y) of its plane, the edge weights are wb = x and wc = y, so a hit needs
// x >= 0.000001, y >= 0.000001 and x + y <= 0.999999.
struct TriangleCase {
  const char* what;
  KVec3 a, b, c, s, e;
  bool hit;
  // Length from s to the hit point, not a fraction of the segment. The slanted row crosses z = 0
  // halfway, at (0.25, 0.25, 0), so it expects sqrt(0.0625 + 0.0625 + 4). Compared only when hit
  // is true, so miss rows hold fillers.
  float distance;
  // Unit length, its sign set by the corner order and not by the side the ray comes from: the row
  // from below still expects +z.
  KVec3 normal;
};

TEST(RayHitsTriangle, Table) {
  const KVec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
  const TriangleCase cases[] = {
      {"straight through", a, b, c, {0.25f, 0.25f, 1}, {0.25f, 0.25f, -1}, true, 1.0f, {0, 0, 1}},
      {"from below, farther", a, b, c, {0.2f, 0.3f, -2}, {0.2f, 0.3f, 2}, true, 2.0f, {0, 0, 1}},
      {"slanted", a, b, c, {0, 0, 2}, {0.5f, 0.5f, -2}, true, std::sqrt(0.125f + 4.0f), {0, 0, 1}},
      {"clockwise corners flip the normal", a, c, b, {0.25f, 0.25f, 1}, {0.25f, 0.25f, -1}, true, 1.0f, {0, 0, -1}},
      {"starts on the plane", a, b, c, {0.25f, 0.25f, 0}, {0.25f, 0.25f, -1}, true, 0.0f, {0, 0, 1}},
      {"through the edge y = 0", a, b, c, {0.5f, 0, 1}, {0.5f, 0, -1}, false, 0, {}},
      {"through the edge x = 0", a, b, c, {0, 0.5f, 1}, {0, 0.5f, -1}, false, 0, {}},
      {"through the long edge", a, b, c, {0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, false, 0, {}},
      {"through a corner", a, b, c, {0, 0, 1}, {0, 0, -1}, false, 0, {}},
      {"outside", a, b, c, {1, 1, 1}, {1, 1, -1}, false, 0, {}},
      {"stops short of the plane", a, b, c, {0.25f, 0.25f, 2}, {0.25f, 0.25f, 1}, false, 0, {}},
      {"lies in the plane", a, b, c, {-1, 0.25f, 0}, {2, 0.25f, 0}, false, 0, {}},
      {"zero-area triangle", {0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {1, 1, 1}, {1, 1, -1}, false, 0, {}},
      {"one-point triangle", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 2}, {1, 1, 0}, false, 0, {}},
  };
  for (const TriangleCase& t : cases) {
    SCOPED_TRACE(t.what);
    // No row expects -7, so a write on a miss shows up.
    float distance = -7.0f;
    KVec3 normal{-7, -7, -7};
    // A wrong answer ends the whole test here, before outputs that may be unset are compared.
    ASSERT_EQ(RayHitsTriangle(t.a, t.b, t.c, t.s, t.e, &distance, &normal), t.hit);
    if (t.hit) {
      EXPECT_NEAR(distance, t.distance, 1e-5f);
      EXPECT_NEAR(normal.x, t.normal.x, 1e-6f);
      EXPECT_NEAR(normal.y, t.normal.y, 1e-6f);
      EXPECT_NEAR(normal.z, t.normal.z, 1e-6f);
    } else {
      // A miss leaves the outputs alone: no NaN reaches the caller.
      EXPECT_EQ(distance, -7.0f);
      // The outer parentheses keep the macro from splitting its arguments at the commas inside the
      // braces.
      EXPECT_EQ(normal, (KVec3{-7, -7, -7}));
    }
  }
}

struct BoxCase {
  const char* what;
  KVec3 a, b;
  bool hit;
};

TEST(SegmentHitsBox, Table) {
  // The box is closed: touching a face or running along an edge counts as a hit, unlike the
  // triangle's edges.
  const KVec3 min{0, 0, 0}, max{1, 1, 1};
  const BoxCase cases[] = {
      {"through along x", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true},
      {"inside", {0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, true},
      {"enters and stops", {0.5f, 0.5f, -3}, {0.5f, 0.5f, 0.5f}, true},
      {"ends on a face", {1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true},
      {"along an edge", {-1, 1, 1}, {2, 1, 1}, true},
      {"above the box", {-1, 2, 0.5f}, {2, 2, 0.5f}, false},
      {"beyond max x", {2, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, false},
      {"before min z", {0.5f, 0.5f, -1}, {0.5f, 0.5f, -0.5f}, false},
      // x is clipped first (the start moves to x = 0, where y = 1.5), then both
      // ends lie beyond y = 1.
      {"passes the corner", {-1, 0.5f, 0.5f}, {0.5f, 2, 0.5f}, false},
      {"clipped twice, still inside", {-1, -1, 0.5f}, {2, 2, 0.5f}, true},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SegmentHitsBox(c.a, c.b, min, max), c.hit);
    // Swapping the ends must not change the answer, although clipping then starts from the other
    // side.
    EXPECT_EQ(SegmentHitsBox(c.b, c.a, min, max), c.hit);
  }
}

}  // namespace
