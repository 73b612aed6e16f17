// The walking hero lands, walks to a ladder, climbs it to its top, steps off
// onto the ledge beside it, with the camera following; positions worked by
// hand from the layout, the hero script's steps and the ladder's extent.
#include "PlayWorld.h"
#include "game/objects/VertLadder.h"

namespace playtest {
namespace {

using fixture::play::kClimbStep;
using fixture::player::kWalkStep;

class ClimbTest : public PlayWorld {
 protected:
  // The hero's drawn point after each frame is the camera's aim.
  void Play(int n, CameraOracle& x, CameraOracle& y) {
    for (int i = 0; i < n; ++i) {
      Frames(1);
      x.Follow(Drawn().x);
      y.Follow(Drawn().y);
    }
  }
};

TEST_F(ClimbTest, WalksClimbsTheLadderAndStepsOntoTheLedge) {
  // Floor y 0; a ledge whose top is y 150 from x 300 to 600; a ladder
  // standing at x 310 from y 0 to 155, through the ledge's edge.
  Start({fixture::play::LevelInfo({-1000, -500}, {1000, 500}), fixture::play::Block("ground", -1000, -100, 1000, 0),
         fixture::play::Block("ledge", 300, 100, 600, 150),
         fixture::play::VertLadder("ladder", {310, 0}, 155, "ladder.tga")},
        0);
  auto* ladder = dynamic_cast<ClassVertLadder*>(Named("ladder"));
  ASSERT_NE(ladder, nullptr);
  // The ladder's own extent is what the layout says.
  KEngine::KVec2 lo, hi;
  ladder->GetBounds(lo, hi);
  EXPECT_FLOAT_EQ(lo.y, 0.0f);
  EXPECT_FLOAT_EQ(hi.y, 155.0f);

  PlaceHero(250, 10);
  CameraOracle cx{250}, cy{10};
  // Falls 0.75, 1.5, 2.25, 3 to y 2.5; the fifth step crosses the floor.
  Play(4, cx, cy);
  EXPECT_FALSE(OnGround());
  EXPECT_FLOAT_EQ(HeroAt().y, 2.5f);
  Play(1, cx, cy);
  ASSERT_TRUE(OnGround());
  EXPECT_EQ(HeroAt().x, 250.0f);
  EXPECT_EQ(HeroAt().y, 0.0f);

  // Thirty steps right (the first frame only sees the key go down): x 310.
  Press(kRight);
  Play(31, cx, cy);
  Release(kRight);
  EXPECT_EQ(HeroAt().x, 250.0f + 30 * kWalkStep);
  EXPECT_NEAR(camera.position.x, cx.at, 1e-3f);

  // On the ladder: x is the ladder's; 40 steps of 2.5 up reach y 100.
  Reach(playVars.ladder, ladder);
  Press(kUp);
  Play(41, cx, cy);
  EXPECT_FALSE(OnGround());
  EXPECT_EQ(HeroAt().x, 310.0f);
  EXPECT_FLOAT_EQ(HeroAt().y, 40 * kClimbStep);
  EXPECT_NEAR(camera.position.y, cy.at, 1e-3f);
  // Thirty more would pass y 175: the top of the ladder holds at 155.
  Play(30, cx, cy);
  EXPECT_FLOAT_EQ(HeroAt().y, 155.0f);
  Release(kUp);

  // Let go and walk right: in the air 0.75, 1.5, 2.25 down (y 150.5, x 314
  // from the second frame), then the step (2, -3) meets the ledge's top a
  // sixth of the way.
  Reach(playVars.ladder, nullptr);
  Press(kRight);
  Play(3, cx, cy);
  EXPECT_FALSE(OnGround());
  EXPECT_FLOAT_EQ(HeroAt().x, 314.0f);
  EXPECT_FLOAT_EQ(HeroAt().y, 150.5f);
  Play(1, cx, cy);
  ASSERT_TRUE(OnGround());
  EXPECT_EQ(HeroAt().y, 150.0f);
  EXPECT_NEAR(HeroAt().x, 314.0f + kWalkStep / 6.0f, 1e-4f);
  Play(10, cx, cy);
  EXPECT_NEAR(HeroAt().x, 314.0f + kWalkStep / 6.0f + 10 * kWalkStep, 1e-4f);
  EXPECT_EQ(HeroAt().y, 150.0f);
  EXPECT_NEAR(camera.position.x, cx.at, 1e-3f);
  EXPECT_NEAR(camera.position.y, cy.at, 1e-3f);
}

}  // namespace
}  // namespace playtest
