// The rocket: forward flight, acceleration, steering within the flight band
// and the view, the mouse impulse, spectator flight, the story script's hold,
// and the trail, against the flight rules worked by hand.
#include <cmath>

#include "PlayerWorld.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "kengine/input/KInput.h"
#include "kengine/render/RenderLayers.h"

namespace playertest {
namespace {

constexpr std::uint32_t kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kSpace = 32;

class RocketTest : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    rocket = Make<ClassPlayerRocket>("ClassPlayerRocket", "Rocket");
    ASSERT_TRUE(rocket);
    SetVec2(*rocket, playerVars.levelMin, {-5000, -200});
    SetVec2(*rocket, playerVars.levelMax, {5000, 200});
  }
  void TearDown() override {
    rocket = {};
    currentProfile = nullptr;
    levelList.clear();
    levelOverrides.clear();
    gameSession = {};
    PlayerWorld::TearDown();
  }
  void Frames(int n, float dt = kDt) {
    for (int i = 0; i < n; ++i) rocket->Update(dt);
  }
  float X() const { return rocket->Position()[0]; }
  float Y() const { return rocket->Position()[1]; }

  KUnknownPtr<ClassPlayerRocket> rocket;
};

TEST_F(RocketTest, InitialState) {
  EXPECT_EQ(rocket->flightSpeed, 100.0f);
  EXPECT_EQ(rocket->acceleration, 1.0f);
  EXPECT_EQ(rocket->camOffsetX, 350.0f);
  EXPECT_EQ(rocket->camOffsetY, 0.0f);
  EXPECT_EQ(Float(*rocket, playerVars.accelerationFactor), 1.0f);
  for (const KQuadNode& n : rocket->trailNodes) EXPECT_EQ(n.position.x, rocket->quadNode.position.x);
}

TEST_F(RocketTest, JumpAcceleratesTowardsThreeAndReleaseSlowsByThreePerSecond) {
  Press(kSpace);
  // The first update sees the key go down; then a += (3 - a) x 0.3.
  const float held[] = {1.0f, 1.6f, 2.02f, 2.314f, 2.5198f};
  for (float a : held) {
    Frames(1, 0.1f);
    EXPECT_NEAR(rocket->acceleration, a, 1e-5f);
    EXPECT_EQ(Float(*rocket, playerVars.accelerationFactor), rocket->acceleration);
  }
  for (int i = 0; i < 100; ++i) {
    Frames(1, 0.1f);
    ASSERT_LE(rocket->acceleration, 3.0f);
  }
  Release(kSpace);
  const float released[] = {2.7f, 2.4f, 2.1f, 1.8f, 1.5f, 1.2f, 1.0f, 1.0f};
  for (float a : released) {
    Frames(1, 0.1f);
    EXPECT_NEAR(rocket->acceleration, a, 1e-4f);
  }
}

TEST_F(RocketTest, FliesForwardAndClimbsToTheTopOfTheBand) {
  Press(kUp);
  // Up acts from the second frame: the speed grows 2000 / 60 per frame up to
  // 400, so after 13 frames y = (2000 / 60) (1 + ... + 12) / 60.
  Frames(13);
  EXPECT_NEAR(Y(), 2000.0f / 60.0f * 78.0f / 60.0f, 1e-3f);
  EXPECT_NEAR(rocket->verticalSpeed, 400.0f, 1e-3f);
  EXPECT_NEAR(X(), 13.0f * 100.0f / 60.0f, 1e-3f);
  for (int i = 0; i < 47; ++i) {
    Frames(1);
    ASSERT_LE(Y(), 200.0f);
  }
  EXPECT_EQ(Y(), 200.0f);  // held at the band's top
  EXPECT_NEAR(X(), 60.0f * 100.0f / 60.0f, 1e-2f);
  EXPECT_EQ(rocket->camDeadZoneY, 200.0f);  // 600 / 2 - 100

  // Up and Down together: Up wins.
  Press(kDown);
  Frames(5);
  EXPECT_EQ(Y(), 200.0f);
  Release(kUp);
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    ASSERT_GE(Y(), -200.0f);
  }
  EXPECT_EQ(Y(), -200.0f);
}

TEST_F(RocketTest, SteersWithinTheViewAndLeftWinsOverRight) {
  // At the start the rocket is 50 from the view's left edge: Left cannot move it.
  Press(kLeft);
  Press(kRight);
  Frames(10);
  EXPECT_EQ(rocket->camOffsetX, 350.0f);
  EXPECT_EQ(rocket->horizontalSpeed, 0.0f);
  EXPECT_NEAR(X(), 1000.0f / 60.0f, 1e-3f);
  Release(kLeft);
  // Right moves it across the view, down to 200 from the right edge (-200 with a view 800 wide).
  float last = rocket->camOffsetX;
  for (int i = 0; i < 200; ++i) {
    const float aim = X() + rocket->camOffsetX;
    Frames(1);
    // The camera's aim only moves with the forward flight.
    ASSERT_NEAR(X() + rocket->camOffsetX, aim + 100.0f / 60.0f, 1e-3f);
    ASSERT_LE(rocket->camOffsetX, last);
    ASSERT_GE(rocket->camOffsetX, -200.0f);
    last = rocket->camOffsetX;
  }
  EXPECT_EQ(rocket->camOffsetX, -200.0f);
  EXPECT_EQ(rocket->horizontalSpeed, 0.0f);
}

TEST_F(RocketTest, MouseImpulseGainDependsOnTheFrameRate) {
  struct Case {
    float impulse, dt, speedBefore;
    float speed, impulseLeft;
  };
  const Case cases[] = {
      {0.0005f, kDt, 10.0f, 10.0f - 10.0f * kDt * 10.0f, 0.0005f},  // too small: damped instead
      {3.0f, kDt, 0.0f, 5.0f, 0.0f},    // at 60 per second all at once, 1.67 times the impulse
      {3.0f, 0.005f, 0.0f, 1.5f, 1.5f},  // at 200 per second half of it
      {-6.0f, 0.01f, 1.0f, -5.0f, 0.0f},
  };
  for (const Case& c : cases) {
    rocket->verticalSpeed = c.speedBefore;
    rocketMouseImpulse = {0.0f, c.impulse};
    Frames(1, c.dt);
    EXPECT_NEAR(rocket->verticalSpeed, c.speed, 1e-4f) << c.impulse << " at " << c.dt;
    EXPECT_NEAR(rocketMouseImpulse.y, c.impulseLeft, 1e-6f) << c.impulse << " at " << c.dt;
  }
}

TEST_F(RocketTest, NoModifierNoSteeringButForwardFlight) {
  SetFloat(*rocket, playerVars.movingSpeedModifier, 0.0f);
  Press(kUp);
  Press(kRight);
  Frames(30);
  EXPECT_EQ(Y(), 0.0f);
  EXPECT_EQ(rocket->camOffsetX, 350.0f);
  EXPECT_NEAR(X(), 50.0f, 1e-3f);
}

TEST_F(RocketTest, StoryHoldsAndStopCamera) {
  // A suppressing story script: no steering, the speed dies away and the band
  // is not enforced meanwhile.
  Press(kUp);
  Frames(60);
  ASSERT_EQ(Y(), 200.0f);
  StoryControl.suppressPlayerActions = true;
  float highest = Y();
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    highest = std::max(highest, Y());
  }
  // 400 x (5/6 + (5/6)^2 + ...) / 60 = 33.3 above the band at most.
  EXPECT_GT(highest, 230.0f);
  EXPECT_LT(highest, 200.0f + 400.0f * 5.0f / 60.0f);
  EXPECT_LT(std::fabs(rocket->verticalSpeed), 1e-2f);

  // Detaching the camera on x stops the forward flight.
  StoryControl.suppressPlayerActions = false;
  StoryControl.detachCameraOnX = true;
  const float x = X();
  Frames(10);
  EXPECT_EQ(X(), x);
  StoryControl.detachCameraOnX = false;

  // bStopCamera: no flight, no steering, no acceleration.
  SetInt(*rocket, playerVars.stopCamera, 1);
  Press(kSpace);
  Press(kDown);
  Release(kUp);
  const float y = Y();
  Frames(10);
  EXPECT_EQ(X(), x);
  EXPECT_EQ(rocket->acceleration, 1.0f);
  EXPECT_LE(Y(), 200.0f);
  EXPECT_GE(Y(), y);  // no Down steering
}

TEST_F(RocketTest, SpectatorFlightMovesFreely) {
  SetInt(*rocket, playerVars.spectator, 1);
  Press(kLeft);
  Press(kUp);
  Frames(11);  // ten frames of held keys at 300 per second
  EXPECT_NEAR(X(), -50.0f, 1e-3f);
  EXPECT_NEAR(Y(), 50.0f, 1e-3f);
  EXPECT_EQ(rocket->camOffsetX, 0.0f);
  EXPECT_EQ(rocket->camOffsetY, 0.0f);
  // No band: spectating passes the top.
  Frames(60);
  EXPECT_GT(Y(), 200.0f);
}

TEST_F(RocketTest, DebugKeysToggleSpectatorAndAddDigits) {
  debug = true;
  rocket->BindControls();
  Frames(1);
  Press('S');
  Press('3');
  Frames(1);
  EXPECT_EQ(Int(*rocket, playerVars.spectator), 1);
  EXPECT_EQ(rocket->Actions(), 512);
  Frames(1);
  EXPECT_EQ(rocket->Actions(), 0);
}

TEST_F(RocketTest, TrailLagsBehindAndFades) {
  // At acceleration 1 every node sits on the rocket.
  Frames(3);
  for (const KQuadNode& n : rocket->trailNodes) {
    EXPECT_EQ(n.position.x, rocket->quadNode.position.x);
    EXPECT_EQ(n.position.y, rocket->quadNode.position.y);
  }
  const float alphas[] = {0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f, 0.0078125f};
  for (int i = 0; i < kTrailNodeCount; ++i) EXPECT_EQ(rocket->trailNodes[i].color[3], alphas[i]);

  // All nodes left at the rocket's old x (5); the frame flies 3 x 100 x 0.1 =
  // 30 and the acceleration drops to 2.7, so k = 1.7 x 50 / 7 = 85 / 7. Node i
  // moves k from node i - 1 (the rocket at 35 for the first) towards where it
  // was, less the frame's flight of 10: towards 5 - 10 = -5. So 160/7, 75/7,
  // -10/7, -95/7, and then it swings about -5: -10/7, -95/7, -10/7.
  for (KQuadNode& n : rocket->trailNodes) n.SetPosition(rocket->quadNode.position);
  rocket->acceleration = 3.0f;
  const float x0 = X();
  Frames(1, 0.1f);
  ASSERT_NEAR(X(), x0 + 30.0f, 1e-3f);
  ASSERT_NEAR(rocket->acceleration, 2.7f, 1e-5f);
  const float expected[] = {160, 75, -10, -95, -10, -95, -10};
  for (int i = 0; i < kTrailNodeCount; ++i) {
    EXPECT_NEAR(rocket->trailNodes[i].position.x, expected[i] / 7.0f, 1e-3f) << i;
    EXPECT_EQ(rocket->trailNodes[i].position.y, rocket->quadNode.position.y);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(rocket->trailNodes[i].corners[c], rocket->quadNode.corners[c]);
  }
}

TEST_F(RocketTest, TrailNodeOnTheRocketWithoutFlightStaysFinite) {
  rocket->acceleration = 2.0f;
  for (KQuadNode& n : rocket->trailNodes) n.SetPosition(rocket->quadNode.position);
  Frames(1, 0.0f);  // no flight in this frame: every direction is undefined
  for (const KQuadNode& n : rocket->trailNodes) {
    EXPECT_TRUE(std::isfinite(n.position.x) && std::isfinite(n.position.y) && std::isfinite(n.position.z));
    EXPECT_EQ(n.position.x, rocket->quadNode.position.x);
  }
  rocket->flightSpeed = 0.0f;
  Frames(1, kDt);
  for (const KQuadNode& n : rocket->trailNodes) EXPECT_TRUE(std::isfinite(n.position.x));
}

TEST_F(RocketTest, TrailIsHiddenWithTheRocket) {
  RenderLayers layers;
  Frames(1);
  rocket->CollectRenderItems(&layers);
  RenderNodeList& quads = layers.lists[RenderLayers::kQuadLayer];
  EXPECT_EQ(quads.Count(), 8u);
  EXPECT_EQ(quads.Head(), &rocket->trailNodes[kTrailNodeCount - 1]);  // pushed in order at the head
  layers.Clear();

  SetInt(*rocket, spriteVars.hidden, 1);
  Frames(1);
  for (const KQuadNode& n : rocket->trailNodes) EXPECT_TRUE(n.hidden);
  rocket->Hide();
  rocket->CollectRenderItems(&layers);
  EXPECT_EQ(quads.Count(), 0u);
  rocket->Show();
  EXPECT_FALSE(rocket->trailNodes[0].hidden);
}

TEST_F(RocketTest, FlightSpeedFollowsTheLevelEntry) {
  PlayerProfile profile;
  currentProfile = &profile;
  LevelEntry level;
  level.file = "sky.txt";
  level.character = 4;
  level.flightSpeedMultiplier = 1.5f;
  levelList = {level};
  gameSession.level = 0;
  rocket->Init();
  EXPECT_EQ(rocket->flightSpeed, 150.0f);
  Frames(6);
  EXPECT_NEAR(X(), 15.0f, 1e-3f);
}

}  // namespace
}  // namespace playertest
