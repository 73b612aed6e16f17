// Horizontal ropes: their length and segments, the band along them, the body
// hung through native 410, the spring that sags under it, and ropes whose
// ends give no horizontal extent.
#include <cmath>

#include "LevelObjectWorld.h"
#include "game/objects/Flora.h"
#include "game/objects/HorizontalRope.h"
#include "kengine/script/Program.h"

namespace objectstest {
namespace {

using fennicks::game::ClassHorizontalRope;
using fixture::levelobjects::kSlotAttachBody;
using fixture::levelobjects::kSlotDetachBody;

// The 64 x 16 image sets the band's measures: 8 to each side of the line, and one texture repeat
// every 64 units.
class HorizontalRopeTest : public LevelObjectWorld {
 protected:
  void SetUp() override {
    LevelObjectWorld::SetUp();
    device.AddImage("rope.tga", 64, 16);
  }
  ClassHorizontalRope* Rope(std::vector<KVec2> wayPoints, KVec3 at = {0, 0, 1}) {
    return Make<ClassHorizontalRope>(Object("ClassHorizontalRope", "rope.tga", wayPoints, at, "ropeMaterial"));
  }
  // Hands the position over in the script members and goes through the script's attach slot, as a
  // game object would. The y of -1000 lies far from any rope here, so it would show in the results
  // if it were used.
  void Attach(const ClassHorizontalRope& r, float x) {
    SetFloat(r, levelObjects.rope.bodyX, x);
    SetFloat(r, levelObjects.rope.bodyY, -1000);  // not used
    Call(r, kSlotAttachBody);
  }
};

// Segments are the length divided by 10, rounded up: 95 gives 10 and 101 gives 11. The body keeps
// 10 away from each end, so its range is the length less 20, and it starts in the middle of that
// range.
TEST_F(HorizontalRopeTest, LengthGivesTheSegmentsAndTheBodyRange) {
  struct Case {
    KVec2 end;
    std::uint32_t segments;
    float length;  // "length": how far the body may go
    KVec2 start, right;
  } cases[] = {
      {{95, 0}, 10, 75, {0, 0}, {95, 0}},
      {{100, 0}, 10, 80, {0, 0}, {100, 0}},
      {{101, 0}, 11, 81, {0, 0}, {101, 0}},
      {{30, 0}, 4, 20, {0, 0}, {40, 0}},  // lengthened to 40 in its own direction
      // Given right to left: the origin is the right end.
      {{-100, 0}, 10, 80, {-100, 0}, {0, 0}},
      {{60, 80}, 10, 80, {0, 0}, {60, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "end " << c.end.x << ", " << c.end.y);
    ClassHorizontalRope* r = Rope({{0, 0}, c.end});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->segmentCount, c.segments);
    EXPECT_EQ(r->points.size(), c.segments + 1);
    EXPECT_FLOAT_EQ(Float(*r, levelObjects.rope.length), c.length);
    EXPECT_FLOAT_EQ(Float(*r, levelObjects.rope.bodyPos), c.length / 2);
    EXPECT_EQ(Int(*r, levelObjects.ladder.ready), 1);
    // The start is the left end whichever way point came first, so the body position counts from
    // the left.
    EXPECT_EQ(r->ropeStart, c.start);
    EXPECT_EQ(r->ropeEnd, c.right);
    EXPECT_EQ(r->points.front(), c.start);
    EXPECT_EQ(r->points.back(), c.right);
  }
}

TEST_F(HorizontalRopeTest, StraightRopeIsABandAsWideAsTheTextureIsHigh) {
  ClassHorizontalRope* r = Rope({{0, 0}, {100, 0}});
  ASSERT_NE(r, nullptr);
  MemoryGeometry* g = Mesh(r->geometry);
  ASSERT_NE(g, nullptr);
  // 11 points with 2 vertices each make 22; 10 segments with 2 triangles each make 60 indices.
  ASSERT_EQ(g->positions[0].size(), 22u);
  EXPECT_EQ(g->indices.size(), 60u);
  EXPECT_EQ(r->geometryNode.sections[0].triangleCount, 20u);
  for (std::uint32_t i = 0; i <= 10; ++i) {
    SCOPED_TRACE(i);
    // Below the line, then above it; u repeats every 64 units.
    EXPECT_NEAR(g->positions[0][2 * i].x, 10.0f * i, 1e-4);
    EXPECT_NEAR(g->positions[0][2 * i].y, -8, 1e-4);
    EXPECT_NEAR(g->positions[0][2 * i + 1].x, 10.0f * i, 1e-4);
    EXPECT_NEAR(g->positions[0][2 * i + 1].y, 8, 1e-4);
    EXPECT_FLOAT_EQ(g->texCoords[0][2 * i].x, 10.0f * i / 64);
    EXPECT_EQ(g->texCoords[0][2 * i].y, 1);
    EXPECT_EQ(g->texCoords[0][2 * i + 1].y, 0);
  }
  for (std::uint32_t q = 0; q < 10; ++q) {
    // c is the lower vertex of this segment's left side, c + 1 the upper one, and c + 2 and c + 3
    // the same pair on the right. Both triangles run counter-clockwise.
    const std::uint32_t c = 2 * q;
    EXPECT_EQ(std::vector<std::uint32_t>(g->indices.begin() + 6 * q, g->indices.begin() + 6 * q + 6),
              (std::vector<std::uint32_t>{c + 1, c, c + 2, c + 1, c + 2, c + 3}));
  }
  KVec2 lo, hi;
  r->GetBounds(lo, hi);
  // The box reaches 30 past the line on each side. Its half size of 80 x 30 gives the radius
  // below.
  EXPECT_EQ(lo, (KVec2{-30, -30}));
  EXPECT_EQ(hi, (KVec2{130, 30}));
  float radius = 0;
  r->GetRadius(radius);
  EXPECT_FLOAT_EQ(radius, std::hypot(80.0f, 30.0f));
}

// The position is x - 200 - 10, held within 0 to 80. For x = 150 that is -60, cut to 0, which puts
// the body at 210; for x = 400 it is 190, cut to 80, which puts it at 290.
TEST_F(HorizontalRopeTest, AttachBodyHangsItBelowXWithinTheEnds) {
  struct Case {
    float x, bodyPos, bodyX;
  } cases[] = {
      {150, 0, 210},  // left of the rope: 10 in from the left end
      {400, 80, 290},  // right of it: 10 in from the right end
      {230, 20, 230},
  };
  ClassHorizontalRope* r = Rope({{0, 0}, {100, 0}}, {200, 50, 1});
  ASSERT_NE(r, nullptr);
  for (const Case& c : cases) {
    // Left over from an earlier swing, as it were: a new body must start from a straight rope at
    // rest.
    r->sag = 5;
    r->sagSpeed = 3;
    Attach(*r, c.x);
    EXPECT_TRUE(r->bodyAttached) << c.x;
    EXPECT_FLOAT_EQ(Float(*r, levelObjects.rope.bodyPos), c.bodyPos) << c.x;
    EXPECT_EQ(Vec2(*r, levelObjects.rope.bodyXY), (KVec2{c.bodyX, 50})) << c.x;
    EXPECT_EQ(r->sag, 0);
    EXPECT_EQ(r->sagSpeed, 0);
  }
  Call(*r, kSlotDetachBody);
  EXPECT_FALSE(r->bodyAttached);
}

TEST_F(HorizontalRopeTest, SpringPullsTheSagBackHardestInTheMiddle) {
  ClassHorizontalRope* r = Rope({{0, 0}, {100, 0}});
  ASSERT_NE(r, nullptr);
  // bodyPos 40 is the middle: e = 0, k = 10, 300 x sag per second squared.
  SetFloat(*r, levelObjects.rope.bodyPos, 40);
  r->sag = -2;
  // No body is attached, so only spring and damping act. The speed is worked out first, 6 - 0.09 =
  // 5.91, and the sag then moves with that new speed to -1.9409. Moving the sag before the speed
  // would leave it at -2 in this step.
  r->Simulate(0.01f);
  EXPECT_FLOAT_EQ(r->sagSpeed, 6 - 6 * 1.5f * 0.01f);
  EXPECT_FLOAT_EQ(r->sag, -2 + (6 - 6 * 1.5f * 0.01f) * 0.01f);
  // Near the left end (bodyPos 0): e = 40 / 50, k = 2, five times as stiff.
  SetFloat(*r, levelObjects.rope.bodyPos, 0);
  r->sag = 1;
  r->sagSpeed = 0;
  r->Simulate(0.001f);
  // The spring alone gives 1 / 2 x 3000 x 0.001 = 1.5 and damping takes off 0.15 percent, so the
  // speed is -1.49775. In the middle the same sag would give only about -0.3.
  EXPECT_NEAR(r->sagSpeed, -(1 / 2.0f * 3000 * 0.001f) * (1 - 1.5f * 0.001f), 1e-5);
}

TEST_F(HorizontalRopeTest, BodyBendsTheRopeIntoTwoRunsAndTheEndStays) {
  ClassHorizontalRope* r = Rope({{0, 0}, {100, 0}}, {200, 50, 1});
  ASSERT_NE(r, nullptr);
  Attach(*r, 250);  // the middle
  for (int frame = 0; frame < 30; ++frame) r->Update(1 / 60.0f);
  // Half a second has passed. Sag is a y offset, so hanging down makes it negative.
  ASSERT_LT(r->sag, -1);
  // Two runs of equal length through the body point: it is point 5.
  EXPECT_NEAR(r->points[5].x, 50, 1e-3);
  EXPECT_NEAR(r->points[5].y, r->sag, 1e-3);
  // Point 2 is two of the five segments along the left run, hence 0.4 of the sag.
  EXPECT_NEAR(r->points[2].y, r->sag * 0.4f, 1e-3);
  EXPECT_EQ(r->points[0], (KVec2{0, 0}));
  EXPECT_EQ(r->points[10], (KVec2{100, 0}));
  const KVec2 body = Vec2(*r, levelObjects.rope.bodyXY);
  EXPECT_FLOAT_EQ(body.x, 250);
  EXPECT_FLOAT_EQ(body.y, 50 + r->sag);
  EXPECT_TRUE(Finite(*Mesh(r->geometry)));
  // Let go: the spring brings the rope back and the swing dies away.
  Call(*r, kSlotDetachBody);
  // 20 s of swinging. Damping of 1.5 per second shrinks the swing by about e to the power -0.75 t,
  // here e to the power -15, far below the tolerance.
  for (int frame = 0; frame < 1200; ++frame) r->Update(1 / 60.0f);
  EXPECT_NEAR(r->sag, 0, 1e-3);
  EXPECT_EQ(r->points[10], (KVec2{100, 0}));
}

// These ropes have little or no width to place a body along, so a division by the horizontal
// extent could give infinity or NaN, which would then spread through sag, points and mesh.
TEST_F(HorizontalRopeTest, RopesWithoutHorizontalExtentStayFinite) {
  struct Case {
    const char* name;
    std::vector<KVec2> wayPoints;
  } cases[] = {
      {"vertical", {{0, 0}, {0, 100}}},
      {"nearly vertical", {{0, 0}, {0.01f, 100}}},
      {"coincident way points", {{5, 5}, {5, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClassHorizontalRope* r = Rope(c.wayPoints, {10, 20, 1});
    ASSERT_NE(r, nullptr);
    ASSERT_NE(Mesh(r->geometry), nullptr);
    // The rope starts at x = 10. The values lie left of it, on its start, in the middle of the
    // 0.01 wide rope, and far to the right.
    for (float x : {-50.0f, 10.0f, 10.005f, 500.0f}) {
      Attach(*r, x);
      // A step of 0.1 s is long for this spring. By the rule worked out above, at 1500 per second
      // squared a sag of 1 would jump to -11.75 in a single step, and further in the next. The
      // check against ropeLength guards against such a runaway.
      for (int frame = 0; frame < 100; ++frame) r->Update(0.1f);
      EXPECT_TRUE(std::isfinite(r->sag));
      EXPECT_TRUE(Finite(*Mesh(r->geometry))) << x;
      const KVec2 body = Vec2(*r, levelObjects.rope.bodyXY);
      EXPECT_TRUE(std::isfinite(body.x) && std::isfinite(body.y)) << x;
      EXPECT_LE(std::fabs(r->sag), r->ropeLength);
    }
  }
  // Coincident way points give the shortest rope, to the right.
  ClassHorizontalRope* r = Rope({{5, 5}, {5, 5}});
  // Rope points count from the first way point, so its own (5, 5) does not appear.
  EXPECT_EQ(r->ropeEnd, (KVec2{40, 0}));
}

TEST_F(HorizontalRopeTest, OverlongOrUnusableWayPointsBuildNoRope) {
  const TextObject bare = Object("ClassHorizontalRope", "rope.tga", {}, {0, 0, 1}, "ropeMaterial");
  // At 10 units a segment this would take 100 million segments. The rope is refused and logged
  // before any mesh is requested, but the object stays and its slots must work without points.
  auto* r = MakeWith<ClassHorizontalRope>(bare, {{0, 0}, {1e9f, 0}});
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->points.empty());
  EXPECT_TRUE(device.meshes.requests.empty());
  EXPECT_NE(LogText().find("too long for a rope"), std::string::npos);
  Attach(*r, 100);
  r->Update(0.1f);  // nothing to simulate
  float radius = 0;
  r->GetRadius(radius);
  EXPECT_TRUE(std::isfinite(radius));

  // An infinite end is treated differently from a long one: it gives no usable length or
  // direction, so the shortest rope of 40 is built, with 4 segments.
  auto* inf = MakeWith<ClassHorizontalRope>(bare, {{0, 0}, {std::numeric_limits<float>::infinity(), 0}});
  ASSERT_NE(inf, nullptr);
  EXPECT_EQ(inf->ropeLength, 40);
  EXPECT_EQ(inf->segmentCount, 4u);
}

TEST_F(HorizontalRopeTest, RopeWithoutMaterialIsAFiniteBandOfNoWidth) {
  ClassHorizontalRope* r =
      Make<ClassHorizontalRope>(Object("ClassHorizontalRope", "nowhere.tga", {{0, 0}, {100, 0}}, {0, 0, 1},
                                       "ropeMaterial"));
  ASSERT_NE(r, nullptr);
  // The width comes from the texture's height, so without a material both edges fall on the line,
  // yet the mesh is still made.
  ASSERT_NE(Mesh(r->geometry), nullptr);
  EXPECT_TRUE(Finite(*Mesh(r->geometry)));
  EXPECT_FALSE(r->geometryNode.sections[0].material);
}

TEST_F(HorizontalRopeTest, RopeNativesCalledByOtherObjectsAreLoggedAndIgnored) {
  device.AddImage("grass.tga", 64, 32);
  auto* plant = Make<fennicks::game::ClassFlora>(Object("ClassFlora", "grass.tga", {}));
  ASSERT_NE(plant, nullptr);
  struct Case {
    std::uint32_t native;
    const char* logged;
  } cases[] = {{401, "Native 401: the calling object is not a ClassRopeLadder"},
               {402, "Native 402: the calling object is not a ClassRopeLadder"},
               {411, "Native 411: the calling object is not a ClassHorizontalRope"}};
  for (const Case& c : cases) {
    // The natives are called straight from the program's table with a plant as the caller. They
    // must check its class before touching rope members a plant does not have, and return 0.
    EXPECT_EQ(Script::program.natives[c.native](plant->Instance().Get(), plant), 0u);
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << c.native;
  }
}

}  // namespace
}  // namespace objectstest
