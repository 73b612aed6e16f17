// The walking hero hangs on a horizontal rope and slides along it, and grabs
// a rope ladder, climbs down it and swings on it. The ropes run after the
// hero in each world step, so the hero stands where the rope put the body in
// the frame before; the ropes' rules are worked beside the game frame by
// frame from their own arithmetic.
#include <algorithm>
#include <cmath>

#include "PlayWorld.h"

namespace playtest {
namespace {

using RopeTest = PlayWorld;

using fixture::play::kClimbStep;
using fixture::player::kWalkStep;

constexpr float kPi = 3.14159265f;

// A horizontal rope from `left`, `length` long, with the body at `bodyPos`.
struct RopeRule {
  KEngine::KVec2 left;
  float length, bodyPos, sag = 0, speed = 0;
  KEngine::KVec2 body{};  // "bodyXY" after the last step

  void Step() {
    const float usable = length - 20;
    bodyPos = std::clamp(bodyPos, 0.0f, usable);
    speed -= 1000 * kDt;
    const float half = length / 2;
    const float e = std::fabs(half - (bodyPos + 10)) / half;
    const float k = length * 0.1f * (1 - e);
    const float f = std::fabs(sag) / k * 3000 * kDt;
    speed += sag > 0 ? -f : f;
    speed -= speed * 1.5f * kDt;
    sag += speed * kDt;
    body = {left.x + (bodyPos + 10), left.y + sag};
  }
};

// The grabbed part of a rope ladder hanging from `pivot`: a pendulum `r` long.
struct PendulumRule {
  KEngine::KVec2 pivot;
  float r, angle = 0, speed = 0;
  KEngine::KVec2 grip{};  // "pendulumXY" after the last step

  void Step(float force) {
    const float kdt = 400 / (r + 400) * kDt;
    speed += force * std::cos(angle) * kPi * 1.5f * kdt;
    const float g = (1 - std::cos(angle)) * 5 * kPi * kdt;
    speed += angle > 0 ? -g : g;
    speed = std::clamp(speed, -1.2f * kPi, 1.2f * kPi);
    speed -= speed * 0.5f * kdt;
    angle += speed * kdt;
    grip = {pivot.x + r * std::sin(angle), pivot.y - r * std::cos(angle)};
  }
};

TEST_F(RopeTest, HangsSagsAndSlidesToTenShortOfTheEnd) {
  // A rope from (400, 200) to (500, 200): 10 segments, "length" 80.
  Start({fixture::play::LevelInfo({-1000, -500}, {1000, 500}), fixture::play::Block("ground", -1000, -100, 1000, 0),
         fixture::play::HorizontalRope("rope", {400, 200}, 100, "rope.tga")},
        0);
  KEngine::KEntity* rope = Named("rope");
  ASSERT_NE(rope, nullptr);
  EXPECT_FLOAT_EQ(Float(*rope, fixture::levelobjects::levelObjects.rope.length), 80.0f);

  // The hero jumps at the rope at x 430: the body hangs 30 along, "bodyPos" 20.
  PlaceHero(430, 180);
  Reach(playVars.rope, rope);
  Frames(1);
  EXPECT_EQ(HeroAt().x, 430.0f);
  EXPECT_EQ(HeroAt().y, 200.0f);
  EXPECT_FLOAT_EQ(Float(*rope, fixture::levelobjects::levelObjects.rope.bodyPos), 20.0f);
  RopeRule rule{{400, 200}, 100, 20};
  rule.Step();

  // Hanging: gravity against the spring (k 6 here, e 0.4).
  float lowest = 200;
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    ASSERT_NEAR(HeroAt().x, rule.body.x, 1e-3f) << i;
    ASSERT_NEAR(HeroAt().y, rule.body.y, 1e-3f) << i;
    lowest = std::min(lowest, HeroAt().y);
    rule.Step();
  }
  EXPECT_LT(lowest, 199.0f);  // it did sag

  // Sliding right, 2 a frame from the second frame, to the clamp at 80:
  // x = 400 + 80 + 10.
  Press(kRight);
  for (int i = 0; i < 40; ++i) {
    Frames(1);
    ASSERT_NEAR(HeroAt().x, rule.body.x, 1e-3f) << i;
    ASSERT_NEAR(HeroAt().y, rule.body.y, 1e-3f) << i;
    if (i > 0) rule.bodyPos += kWalkStep;
    rule.Step();
  }
  EXPECT_NEAR(HeroAt().x, 490.0f, 1e-3f);
  EXPECT_FLOAT_EQ(Float(*rope, fixture::levelobjects::levelObjects.rope.bodyPos), 80.0f);
}

TEST_F(RopeTest, ClimbsDownTheRopeLadderToItsEndAndSwings) {
  // A rope ladder 200 long hanging from (700, 300).
  Start({fixture::play::LevelInfo({-1000, -500}, {1000, 500}), fixture::play::Block("ground", -1000, -100, 1000, 0),
         fixture::play::RopeLadder("ropeladder", {700, 300}, 200, "rope.tga")},
        0);
  KEngine::KEntity* ladder = Named("ropeladder");
  ASSERT_NE(ladder, nullptr);
  const auto& vars = fixture::levelobjects::levelObjects.ropeLadder;

  // Grabbed at y 150: 150 below the pivot, standing still.
  PlaceHero(700, 150);
  Reach(playVars.ropeLadder, ladder);
  Frames(1);
  EXPECT_FLOAT_EQ(Float(*ladder, vars.pendulumR), 150.0f);
  EXPECT_EQ(HeroAt().x, 700.0f);
  EXPECT_EQ(HeroAt().y, 150.0f);

  // Down from the second frame adds 2.5 to the radius; the hero stands at
  // the grip of the frame before: y = 300 - (150 + 2.5 (f - 3)) in frame f.
  Press(kDown);
  Frames(9);  // frame 10
  EXPECT_EQ(HeroAt().x, 700.0f);
  EXPECT_FLOAT_EQ(HeroAt().y, 300.0f - (150.0f + kClimbStep * 7));
  // The radius stops at the ladder's length: the hero hangs at its end.
  Frames(30);
  EXPECT_FLOAT_EQ(HeroAt().y, 100.0f);
  EXPECT_FLOAT_EQ(Float(*ladder, vars.pendulumR), 200.0f);
  Release(kDown);

  // Pushing right swings the pendulum out and gravity brings it back.
  Press(kRight);
  PendulumRule rule{{700, 300}, 200};
  rule.grip = {700, 100};
  float widest = 0;
  for (int i = 0; i < 90; ++i) {
    Frames(1);
    ASSERT_NEAR(HeroAt().x, rule.grip.x, 1e-2f) << i;
    ASSERT_NEAR(HeroAt().y, rule.grip.y, 1e-2f) << i;
    widest = std::max(widest, HeroAt().x - 700);
    rule.Step(i > 0 ? 1.0f : 0.0f);
  }
  EXPECT_GT(widest, 20.0f);
  EXPECT_EQ(Int(*ladder, fixture::levelobjects::levelObjects.ladder.ready), 0);
}

}  // namespace
}  // namespace playtest
