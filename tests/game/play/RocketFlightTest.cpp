// The rocket flies a level through the world step: forward flight, climbing
// with Up to the top of its band, steering right to the view's limit, and
// the camera aiming ahead of it, following up only near the view's top and
// never showing more than 100 beyond the band.
#include <algorithm>
#include <cmath>

#include "PlayWorld.h"
#include "game/player/PlayerRocket.h"

namespace playtest {
namespace {

using RocketFlightTest = PlayWorld;

TEST_F(RocketFlightTest, ClimbsToTheBandAndSteersToTheViewLimitWhileTheCameraFollows) {
  // The band from the markers: -400 to 400.
  Start({fixture::play::LevelInfo({-5000, -1000}, {5000, 1000}), fixture::play::HeightLimit("low", -400),
         fixture::play::HeightLimit("high", 400)},
        4);
  auto* rocket = dynamic_cast<ClassPlayerRocket*>(hero.Get());
  ASSERT_NE(rocket, nullptr);
  EXPECT_FLOAT_EQ(gameSession.bandMin, -400.0f);
  EXPECT_FLOAT_EQ(gameSession.bandMax, 400.0f);
  EXPECT_EQ(camera.position.x, 0.0f);
  EXPECT_EQ(camera.position.y, 0.0f);

  // The flight rules at 1/60 s: forward 100/s; Up and Right each add an
  // impulse of 2000 dt to their speed, at most 400; the camera offset falls
  // by dt times the horizontal speed down to 200 - 400, and the rocket moves
  // right by what the offset lost.
  float x = 0, y = 0, vy = 0, vx = 0, offset = 350;
  CameraOracle cx{0};
  float cy = 0;
  Press(kUp);
  Press(kRight);
  for (int frame = 1; frame <= 150; ++frame) {
    Frames(1);
    const bool held = frame > 1;  // the first frame only sees the keys go down
    x += 100 * kDt;
    if (held) vy = std::min(vy + 2000 * kDt, 400.0f), vx = std::min(vx + 2000 * kDt, 400.0f);
    y = std::min(y + kDt * vy, 400.0f);
    const float before = offset;
    offset -= kDt * vx;
    if (offset < -200) offset = -200, vx = 0;
    x -= offset - before;
    // The camera aims 'offset' ahead; vertically it moves only beyond the
    // dead zone of 300 - 100 and stays within the band plus 100.
    cx.Follow(x + offset);
    const float d = y - cy;
    if (std::fabs(d) > 200) cy += d * 4 * kDt;
    cy = std::min(cy, 400 + 100 - 300.0f);
    cy = std::max(cy, -400 - 100 + 300.0f);

    ASSERT_NEAR(rocket->Position()[0], x, 2e-3f) << frame;
    ASSERT_NEAR(rocket->Position()[1], y, 2e-3f) << frame;
    ASSERT_NEAR(rocket->camOffsetX, offset, 1e-3f) << frame;
    ASSERT_NEAR(camera.position.x, cx.at, 2e-3f) << frame;
    ASSERT_NEAR(camera.position.y, cy, 2e-3f) << frame;
  }
  // Worked by hand: the rocket holds at the top of the band and the view's
  // right limit, 150 frames of forward flight plus the 550 the offset moved
  // it: 250 + 550; the camera's aim never moved with the steering, the view
  // stops at 100 above the band (centre 200).
  EXPECT_FLOAT_EQ(rocket->Position()[1], 400.0f);
  EXPECT_EQ(rocket->camOffsetX, -200.0f);
  EXPECT_NEAR(rocket->Position()[0], 800.0f, 1e-2f);
  EXPECT_FLOAT_EQ(camera.position.y, 200.0f);
  // On screen the rocket keeps 200 from the view's right edge less the
  // camera's lag behind an aim moving s = 5/3 a frame at a = 4/60 of the
  // difference a frame: L = s (1 - a) / a = 70/3.
  Release(kRight);
  Release(kUp);
  Frames(240);
  EXPECT_NEAR(camera.position.x + 400 - rocket->Position()[0], 200.0f - 70.0f / 3.0f, 1e-2f);
  EXPECT_FLOAT_EQ(rocket->Position()[1], 400.0f);
}

// A life lost (the level over while the world runs on under the lost-life
// screen): the rocket flies no further and takes no orders, its speeds dying
// away, so that it cannot carry the hero on into the goal; the respawn gives
// it back its flight.
TEST_F(RocketFlightTest, ALostLifeStopsTheFlightUntilTheRespawn) {
  Start({fixture::play::LevelInfo({-5000, -1000}, {5000, 1000}), fixture::play::HeightLimit("low", -400),
         fixture::play::HeightLimit("high", 400)},
        4);
  auto* rocket = dynamic_cast<ClassPlayerRocket*>(hero.Get());
  ASSERT_NE(rocket, nullptr);
  Press(kUp);
  Frames(30);
  const float v0 = rocket->verticalSpeed;
  ASSERT_GT(v0, 100.0f);

  // As the lost-life native leaves it.
  gameState = kLevelOver;
  const float x0 = rocket->Position()[0], y0 = rocket->Position()[1];
  Press(kRight);
  Frames(120);
  EXPECT_FLOAT_EQ(rocket->Position()[0], x0) << "the rocket flew on after its life was lost";
  EXPECT_EQ(rocket->camOffsetX, 350.0f);
  // Damped by a sixth each frame, Up held or not: it coasts dt v0 (5 + 25/36
  // + ...) = v0 / 12 at most.
  EXPECT_LT(std::fabs(rocket->verticalSpeed), 1.0f);
  EXPECT_GT(rocket->Position()[1], y0);
  EXPECT_LE(rocket->Position()[1], y0 + v0 / 12.0f + 1e-3f);
  Release(kRight);
  Release(kUp);

  RespawnPlayer();
  EXPECT_EQ(gameState, kPlaying);
  const float x1 = rocket->Position()[0];
  Frames(60);
  EXPECT_NEAR(rocket->Position()[0], x1 + 60 * 100 * kDt, 1e-2f);
}

}  // namespace
}  // namespace playtest
