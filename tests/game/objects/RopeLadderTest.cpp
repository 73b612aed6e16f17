// Rope ladders: pieces and chain points from the material and length, the
// band of quads down the chain, the pendulum the hero swings on (natives
// 400-402 from the ladder's script), the chain below it, and ladders that
// cannot be built.
#include <cmath>
#include <numbers>

#include "LevelObjectWorld.h"
#include "game/objects/RopeLadder.h"

namespace objectstest {
namespace {

using fennicks::game::ClassRopeLadder;
using fixture::levelobjects::kSlotDampSwing;
using fixture::levelobjects::kSlotGrab;
using fixture::levelobjects::kSlotRelease;

constexpr float kPi = std::numbers::pi_v<float>;

// Both images are 16 high, which makes the band 16 wide, and a quarter of the image width is the
// length of one piece: 16 for ladder64, 32 for ladder128.
class RopeLadderTest : public LevelObjectWorld {
 protected:
  void SetUp() override {
    LevelObjectWorld::SetUp();
    device.AddImage("ladder64.tga", 64, 16);
    device.AddImage("ladder128.tga", 128, 16);
  }
  // The text gets no way points; they go into script memory before Init, so a case can use NaN or
  // an empty list.
  ClassRopeLadder* Ladder(const char* material, std::vector<KVec2> wayPoints, KVec3 at = {0, 0, 1}) {
    return MakeWith<ClassRopeLadder>(Object("ClassRopeLadder", material, {}, at, "ropeMaterial"), wayPoints);
  }
  // Call passes nothing but a slot, so the point and speed must be in the object's variables
  // before the grab function runs.
  void Grab(const ClassRopeLadder& l, KVec2 point, float speed) {
    SetVec2(l, levelObjects.ropeLadder.grabPoint, point);
    SetFloat(l, levelObjects.ropeLadder.grabSpeed, speed);
    Call(l, kSlotGrab);
  }
};

TEST_F(RopeLadderTest, MaterialAndLengthGiveThePiecesAndPoints) {
  struct Case {
    const char* material;
    std::vector<KVec2> wayPoints;
    float length;
    std::uint32_t segments, perSegment;
  } cases[] = {
      {"ladder64.tga", {{0, 0}, {0, -100}}, 100, 7, 1},  // pieces of 16
      {"ladder128.tga", {{0, 0}, {0, -100}}, 100, 4, 2},  // pieces of 32
      // Only the distance counts; the ladder hangs straight down.
      {"ladder64.tga", {{10, 10}, {40, 50}}, 50, 4, 1},
      {"ladder64.tga", {}, 100, 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.material << " " << c.length);
    ClassRopeLadder* l = Ladder(c.material, c.wayPoints);
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(Float(*l, levelObjects.ropeLadder.length), c.length);
    EXPECT_EQ(Int(*l, levelObjects.ladder.ready), 1);
    EXPECT_EQ(l->segmentCount, c.segments);
    EXPECT_EQ(l->pointsPerSegment, c.perSegment);
    const std::uint32_t n = c.segments * c.perSegment;
    ASSERT_EQ(l->pointCount, n);
    EXPECT_FLOAT_EQ(l->spacing, c.length / static_cast<float>(n));
    // The pivot is not in the array: point 0 already hangs one spacing below it, and the last
    // point is at the full length.
    for (std::uint32_t i = 0; i < n; ++i) {
      EXPECT_FLOAT_EQ(l->points[i].position.y, -(static_cast<float>(i) + 1) * l->spacing);
      EXPECT_EQ(l->points[i].position.x, 0);
    }
    // One quad of four vertices for each point, reaching up to the point above it or to the pivot.
    EXPECT_EQ(device.meshes.Last()->positions[0].size(), 4 * n);
  }
}

TEST_F(RopeLadderTest, HangingLadderIsABandOfQuadsDownTheChain) {
  // 128 wide: pieces of 32 with two points each; 50 long: two pieces, four
  // points 12.5 apart, the second piece the ladder's end.
  ClassRopeLadder* l = Ladder("ladder128.tga", {{0, 0}, {0, 50}});
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->pointCount, 4u);
  MemoryGeometry* g = Mesh(l->geometry);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(device.meshes.requests.back().triangles, 8);
  EXPECT_EQ(l->geometryNode.sections[0].triangleCount, 8u);
  // The texture runs down the ladder along u, so a link of 12.5 covers 12.5 / 128 of it. The
  // second quad of a piece goes on where the first stopped, hence du and 0.75 + du.
  const float du = 12.5f / 128;
  const float starts[4] = {0, du, 0.75f, 0.75f + du};
  for (std::uint32_t q = 0; q < 4; ++q) {
    SCOPED_TRACE(q);
    const float top = -12.5f * q, bottom = -12.5f * (q + 1);
    const std::vector<KVec3> corners = QuadPositions(*g, q);
    const KVec3 expected[4] = {{-8, top, 0}, {8, top, 0}, {-8, bottom, 0}, {8, bottom, 0}};
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(corners[k].x, expected[k].x, 1e-4) << k;
      EXPECT_NEAR(corners[k].y, expected[k].y, 1e-4) << k;
    }
    const float u = starts[q];
    for (int k = 0; k < 4; ++k) {
      // Corners 0 and 1 are the top edge and 2 and 3 the bottom one, so u changes between the
      // pairs and v within them.
      EXPECT_NEAR(g->texCoords[0][4 * q + k].x, k < 2 ? u : u + du, 1e-6) << k;
      EXPECT_EQ(g->texCoords[0][4 * q + k].y, k % 2 == 0 ? 1 : 0) << k;
    }
    const std::uint32_t c = 4 * q;
    // Both triangles share the diagonal from c + 1 to c + 2; a different order would turn the
    // winding.
    EXPECT_EQ(std::vector<std::uint32_t>(g->indices.begin() + 6 * q, g->indices.begin() + 6 * q + 6),
              (std::vector<std::uint32_t>{c + 1, c, c + 2, c + 1, c + 2, c + 3}));
  }
  KVec2 lo, hi;
  l->GetBounds(lo, hi);
  // A margin of 30 surrounds the hanging chain: 30 above the pivot at 0, and 30 below the end at
  // -50, which makes -80.
  EXPECT_EQ(lo, (KVec2{-30, -80}));
  EXPECT_EQ(hi, (KVec2{30, 30}));
}

// The last quarter is kept for the ladder's end, so piece 3 goes back to quarter 0 instead of
// taking 0.75.
TEST_F(RopeLadderTest, PiecesTakeTheTextureQuartersInTurn) {
  // Seven pieces of one point: quarters 0, 1, 2, 0, 1, 2, then the end.
  ClassRopeLadder* l = Ladder("ladder64.tga", {{0, 0}, {0, 100}});
  ASSERT_NE(l, nullptr);
  MemoryGeometry* g = Mesh(l->geometry);
  ASSERT_NE(g, nullptr);
  const float expected[7] = {0, 0.25f, 0.5f, 0, 0.25f, 0.5f, 0.75f};
  for (int q = 0; q < 7; ++q) EXPECT_EQ(g->texCoords[0][4 * q].x, expected[q]) << q;
}

// The first three cases fail on the material. A width of 3 gives 3 / 4 = 0 in whole numbers, and a
// width of 16 gives pieces of 4, too short where 16 holds one point. The others fail on the
// length: 1e7 / 16 is 625000 pieces, while 80000 / 64 is only 1250 pieces, and there the points
// are too many.
TEST_F(RopeLadderTest, LaddersThatCannotBeBuiltAreLoggedAndLeftEmpty) {
  device.AddImage("thin.tga", 3, 16);
  device.AddImage("narrow.tga", 16, 16);
  device.AddImage("wide.tga", 256, 16);
  struct Case {
    const char* name;
    const char* material;
    std::vector<KVec2> wayPoints;
  } cases[] = {
      {"under 4 pixels: pieces of length 0", "thin.tga", {{0, 0}, {0, 100}}},
      {"no material", "nowhere.tga", {{0, 0}, {0, 100}}},
      {"pieces too short for a point", "narrow.tga", {{0, 0}, {0, 100}}},
      {"no length", "ladder64.tga", {{3, 3}, {3, 3}}},
      {"too many pieces", "ladder64.tga", {{0, 0}, {0, 1e7f}}},
      {"too many points", "wide.tga", {{0, 0}, {0, 80000}}},
      {"unusable length", "ladder64.tga", {{0, 0}, {0, std::nanf("")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that an empty list below means this ladder asked for no mesh.
    device.meshes.requests.clear();
    // The log is shared by the cases, so a new entry shows as growth in its size.
    const std::size_t logged = LogText().size();
    ClassRopeLadder* l = Ladder(c.material, c.wayPoints, {50, 100, 1});
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->pointCount, 0u);
    EXPECT_TRUE(l->points.empty());
    EXPECT_TRUE(device.meshes.requests.empty());
    EXPECT_GT(LogText().size(), logged);
    // Still a ladder the script can grab and climb: nothing to draw, nothing non-finite.
    Grab(*l, {50, 90}, 2);
    for (int frame = 0; frame < 10; ++frame) l->Update(1 / 60.0f);
    const KVec2 grab = Vec2(*l, levelObjects.ropeLadder.pendulumXY);
    EXPECT_TRUE(std::isfinite(grab.x) && std::isfinite(grab.y));
    float radius = 0;
    l->GetRadius(radius);
    // With no usable length only the margin of 30 is left in each direction.
    EXPECT_FLOAT_EQ(radius, std::hypot(30.0f, 30.0f));
  }
}

// The radius is the pivot's height less the point's, held between 0 and the length: 100 - 60 = 40,
// 100 - 130 = -30 becomes 0, and 100 + 400 = 500 becomes 100. The point's x is not used, so
// grabbing at 205 still puts the hero at 200.
TEST_F(RopeLadderTest, GrabTakesTheHeightBelowThePivotWithinTheLadder) {
  struct Case {
    KVec2 point;
    float speed, r;
  } cases[] = {
      {{205, 60}, 3, 40},
      {{190, 130}, 1, 0},    // above the pivot
      {{200, -400}, 0, 100},  // below the end
  };
  ClassRopeLadder* l = Ladder("ladder64.tga", {{0, 0}, {0, 100}}, {200, 100, 1});
  ASSERT_NE(l, nullptr);
  for (const Case& c : cases) {
    // A leftover angle, so the check for 0 shows that grabbing resets it.
    l->swingAngle = 1;
    Grab(*l, c.point, c.speed);
    EXPECT_TRUE(l->grabbed);
    EXPECT_EQ(l->swingAngle, 0);
    // atan2 also covers a radius of 0, where speed / r would divide by zero: a speed of 1 gives a
    // quarter turn per second.
    EXPECT_FLOAT_EQ(l->swingSpeed, std::atan2(c.speed, c.r));
    EXPECT_EQ(Float(*l, levelObjects.ropeLadder.pendulumR), c.r);
    EXPECT_EQ(Vec2(*l, levelObjects.ropeLadder.pendulumXY), (KVec2{200, 100 - c.r}));
  }
  Call(*l, kSlotRelease);
  EXPECT_FALSE(l->grabbed);
}

TEST_F(RopeLadderTest, StillGrabStaysStraightAndTheChainHangsBelow) {
  ClassRopeLadder* l = Ladder("ladder128.tga", {{0, 0}, {0, 50}}, {200, 100, 1});
  ASSERT_NE(l, nullptr);
  Grab(*l, {200, 70}, 0);  // 30 below the pivot
  for (int frame = 0; frame < 60; ++frame) l->Update(1 / 60.0f);
  EXPECT_EQ(l->swingAngle, 0);
  EXPECT_EQ(l->swingSpeed, 0);
  EXPECT_EQ(Vec2(*l, levelObjects.ropeLadder.pendulumXY), (KVec2{200, 70}));
  EXPECT_EQ(Int(*l, levelObjects.ladder.ready), 1);
  for (std::uint32_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(l->points[i].position.x, 0, 1e-5) << i;
    EXPECT_NEAR(l->points[i].position.y, -12.5f * (i + 1), 1e-4) << i;
  }
  // pendulumR 0 still places the first point one spacing from the pivot.
  SetFloat(*l, levelObjects.ropeLadder.pendulumR, 0);
  // A quarter turn holds the chain out sideways, so a first point left at the pivot would be
  // noticed.
  l->swingAngle = kPi / 2;
  l->swingSpeed = 0;
  l->Simulate(1 / 60.0f);
  // The angle is read back after the step, because Simulate moves it on from kPi / 2.
  EXPECT_NEAR(l->points[0].position.x, 12.5f * std::sin(l->swingAngle), 1e-4);
  EXPECT_NEAR(l->points[0].position.y, -12.5f * std::cos(l->swingAngle), 1e-4);
  EXPECT_EQ(Int(*l, levelObjects.ladder.ready), 0);
}

// A push this strong for 600 frames, 20 seconds, drives the swing to its limit of 1.2 pi, about
// 3.77. The lower bound of 3 keeps the test from passing on a ladder that hardly moves.
TEST_F(RopeLadderTest, PushedSwingStaysWithinItsSpeedLimit) {
  ClassRopeLadder* l = Ladder("ladder64.tga", {{0, 0}, {0, 100}}, {0, 0, 1});
  ASSERT_NE(l, nullptr);
  Grab(*l, {0, -80}, 0);
  SetFloat(*l, levelObjects.ropeLadder.swingForce, 1000);
  float fastest = 0, widest = 0;
  for (int frame = 0; frame < 600; ++frame) {
    l->Update(1 / 30.0f);
    fastest = std::max(fastest, std::fabs(l->swingSpeed));
    widest = std::max(widest, std::fabs(l->swingAngle));
  }
  EXPECT_LE(fastest, 1.2f * kPi);
  EXPECT_GT(fastest, 3.0f);
  EXPECT_GT(widest, 0.5f);
  // pendulumXY follows the angle at the grab point.
  const KVec2 grab = Vec2(*l, levelObjects.ropeLadder.pendulumXY);
  // The pivot is at the origin and the grab 80 below it, so angle 0 would be (0, -80) and a
  // positive angle goes to positive x.
  EXPECT_NEAR(grab.x, 80 * std::sin(l->swingAngle), 1e-3);
  EXPECT_NEAR(grab.y, -80 * std::cos(l->swingAngle), 1e-3);
  EXPECT_TRUE(Finite(*Mesh(l->geometry)));
  // Climbing past the end is cut back to the length.
  SetFloat(*l, levelObjects.ropeLadder.pendulumR, 500);
  l->Update(1 / 30.0f);
  EXPECT_EQ(Float(*l, levelObjects.ropeLadder.pendulumR), 100);
}

// Swinging out means that angle and speed have the same sign; the speed is then halved and
// reversed, 1 to -0.5. On the way back, or at angle 0, it stays as it was.
TEST_F(RopeLadderTest, DampSwingActsOnlyWhileSwingingOut) {
  ClassRopeLadder* l = Ladder("ladder64.tga", {{0, 0}, {0, 100}});
  ASSERT_NE(l, nullptr);
  struct Case {
    float angle, speed, after;
  } cases[] = {{0.2f, 1, -0.5f}, {-0.2f, -1, 0.5f}, {0.2f, -1, -1}, {-0.2f, 1, 1}, {0, 1, 1}};
  for (const Case& c : cases) {
    l->swingAngle = c.angle;
    l->swingSpeed = c.speed;
    Call(*l, kSlotDampSwing);
    EXPECT_EQ(l->swingSpeed, c.after) << c.angle << " " << c.speed;
  }
}

TEST_F(RopeLadderTest, ReleasedChainSettlesBackToReady) {
  ClassRopeLadder* l = Ladder("ladder64.tga", {{0, 0}, {0, 100}});
  ASSERT_NE(l, nullptr);
  Grab(*l, {0, -50}, 0);
  // A grab with no speed would hang still, so the angle is set by hand to disturb the chain.
  l->swingAngle = 0.8f;
  l->Update(1 / 60.0f);
  EXPECT_EQ(Int(*l, levelObjects.ladder.ready), 0);
  Call(*l, kSlotRelease);
  // 20 seconds for the swing to die down. Ready comes back once the chain is calm, not exactly
  // straight, so the x check leaves some room.
  for (int frame = 0; frame < 1200; ++frame) l->Update(1 / 60.0f);
  EXPECT_EQ(Int(*l, levelObjects.ladder.ready), 1);
  for (const auto& p : l->points) EXPECT_LT(std::fabs(p.position.x), 5);
  // Each link keeps its length.
  KVec2 above{};
  for (const auto& p : l->points) {
    EXPECT_NEAR(std::hypot(p.position.x - above.x, p.position.y - above.y), l->spacing, 1e-3);
    above = p.position;
  }
}

// Every third frame lasts no time, and a velocity found by dividing by it would become infinite or
// NaN and spread along the chain.
TEST_F(RopeLadderTest, FramesOfNoTimeKeepTheChainFinite) {
  ClassRopeLadder* l = Ladder("ladder64.tga", {{0, 0}, {0, 100}});
  ASSERT_NE(l, nullptr);
  Grab(*l, {0, -60}, 4);
  for (int frame = 0; frame < 20; ++frame) {
    l->Update(frame % 3 == 0 ? 0.0f : 1 / 60.0f);
    // Points are 100 / 7, about 14.3, apart. A grab 60 down has four of them above it; at 10 it
    // has none, so all four change from the straight part to the hanging chain.
    if (frame == 10) SetFloat(*l, levelObjects.ropeLadder.pendulumR, 10);  // climbing up: grabbed points join the chain
  }
  for (const auto& p : l->points) {
    EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y));
    EXPECT_TRUE(std::isfinite(p.velocity.x) && std::isfinite(p.velocity.y));
  }
  EXPECT_TRUE(Finite(*Mesh(l->geometry)));
}

}  // namespace
}  // namespace objectstest
