#include "LevelRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fennicks/datagen/SampleLevels.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/core/Video.h"
#include "game/hud/HudScreen.h"
#include "game/levelscreens/LostLifeScreen.h"
#include "game/player/PlayerRocket.h"
#include "game/player/StoryScript.h"

namespace e2e {

namespace sample = fennicks::datagen::sample;
using namespace fennicks::game;

namespace {

// The camera as the frame moves it towards a hero standing at (x, y): the
// whole difference times 4 dt, then kept inside the level's bounds.
struct CameraOracle {
  float x, y;
  sample::Box bounds;

  void Clamp() {
    const float hw = camera.orthoWidth / 2, hh = camera.orthoHeight / 2;
    if (x - hw < bounds.minX) x = bounds.minX + hw;
    if (x + hw > bounds.maxX) x = bounds.maxX - hw;
    if (y - hh < bounds.minY) y = bounds.minY + hh;
    if (y + hh > bounds.maxY) y = bounds.maxY - hh;
  }
  void Follow(float heroX, float heroY) {
    const float k = 4.0f * GameDriver::kDt;
    if (std::fabs(heroX - x) > 0.001f) x += (heroX - x) * k;
    if (std::fabs(heroY - y) > 0.0f) y += (heroY - y) * k;
    Clamp();
  }
};

// Jump held for two frames: in the first the key is not yet an action and
// the hero walks on; in the second it takes off.
void Jump(GameDriver& game) {
  game.KeyDown(kKeyJump);
  game.Step(2);
  game.KeyUp(kKeyJump);
}

// What a valuable of p points scores at the run's difficulty: the whole part
// of p times the difficulty's factor.
std::int32_t Points(std::int32_t p) {
  return std::int32_t(float(p) * sample::kDifficultyFactors[gameSession.difficulty]);
}
std::int32_t CoinPoints(const sample::Level& level, std::size_t i) {
  return Points(level.coins[i].big ? sample::kBigCoin.points : sample::kSmallCoin.points);
}

// The height of a jump after n frames: the first frame rises vy dt with vy =
// the jump speed, every later one first loses g dt of speed.
float JumpHeight(int n) {
  const float v = sample::kJumpSpeed * GameDriver::kDt, g = sample::kGravity * GameDriver::kDt * GameDriver::kDt;
  return float(n) * v - g * float(n) * float(n - 1) / 2.0f;
}

}  // namespace

void PlayMeadow(GameDriver& game, RunTotals& run) {
  const sample::Level& meadow = sample::kMeadow;
  auto coin = [&](std::size_t i) { return CoinPoints(meadow, i); };
  ClassPlayer* player = Hero();
  ASSERT_NE(player, nullptr);
  const float step = sample::kWalkSpeed * GameDriver::kDt;  // 4 units a frame
  const float right = sample::kHeroBox.maxX;
  const float ground = meadow.ground[0].topY;

  // The respawn stood the hero on the ground at the start; the camera jumped
  // there and was kept inside the level.
  EXPECT_FLOAT_EQ(HeroX(), meadow.heroStart.x);
  EXPECT_FLOAT_EQ(HeroY(), ground);
  EXPECT_EQ(player->score, 0);
  EXPECT_EQ(player->Lifes(), sample::kHeroLives);
  CameraOracle view{meadow.heroStart.x, ground, meadow.bounds};
  view.Clamp();
  EXPECT_NEAR(camera.position.x, view.x, 0.01f);
  EXPECT_NEAR(camera.position.y, view.y, 0.01f);

  // 120 frames of Right: a held key acts from its second frame (the action
  // map wants it down in two updates running), then 4 units a frame. The
  // camera eases after where the hero is drawn, which is where it stood
  // before its update.
  game.KeyDown(kKeyRight);
  for (int n = 1; n <= 120; ++n) {
    game.Step();
    view.Follow(meadow.heroStart.x + step * float(std::max(n - 2, 0)), ground);
  }
  EXPECT_NEAR(HeroX(), meadow.heroStart.x + 119 * step, 0.01f);
  EXPECT_FLOAT_EQ(HeroY(), ground);
  EXPECT_NEAR(camera.position.x, view.x, 0.01f);
  EXPECT_NEAR(camera.position.y, view.y, 0.01f);
  // On past the first four coins, 3 small and 1 big; each is taken in the
  // frame the hero's box reaches its circle.
  const std::int32_t firstFour = coin(0) + coin(1) + coin(2) + coin(3);
  ASSERT_TRUE(game.WaitUntil([&] { return HeroX() + right >= meadow.coins[3].at.x - sample::kCoinRadius; },
                             "the hero at the fourth coin"));
  EXPECT_EQ(player->score, firstFour);
  EXPECT_EQ(gameSession.itemsCollected, 4);

  // On into the thorns: a life lost in the frame the boxes meet.
  const sample::Hazard& thorns = meadow.hazards[0];
  ASSERT_TRUE(game.WaitUntil([] { return GameDriver::Find<LostLifeScreen>() != nullptr; },
                             "the thorns to cost a life"));
  game.KeyUp(kKeyRight);
  EXPECT_EQ(gameState, kLevelOver);
  EXPECT_EQ(player->Lifes(), sample::kHeroLives - 1);
  EXPECT_GE(HeroX() + right, thorns.at.x + thorns.box.minX);
  EXPECT_LT(HeroX() + right, thorns.at.x + thorns.box.minX + step);
  auto* lost = game.WaitShown<LostLifeScreen>("the lost-life screen");
  ASSERT_NE(lost, nullptr);
  EXPECT_FALSE(IsGameOver());
  game.Key(kKeySpace);  // too early: the screen waits for its delay
  EXPECT_EQ(GameDriver::Find<LostLifeScreen>(), lost);
  ASSERT_TRUE(game.WaitUntil([&] { return lost->Time() > lost->Delay(); }, "the lost-life screen's key delay"));
  game.Key(kKeySpace);
  ASSERT_TRUE(game.WaitGone<LostLifeScreen>("the lost-life screen"));
  // Respawned at the start; the camera jumped onto the hero and is kept
  // inside the level from the next frame on. The coins stay taken.
  EXPECT_EQ(gameState, kPlaying);
  EXPECT_FLOAT_EQ(HeroX(), meadow.heroStart.x);
  EXPECT_FLOAT_EQ(HeroY(), ground);
  EXPECT_FLOAT_EQ(camera.position.x, meadow.heroStart.x);
  game.Step();
  view = CameraOracle{meadow.heroStart.x, ground, meadow.bounds};
  view.Clamp();
  EXPECT_NEAR(camera.position.x, view.x, 0.01f);
  EXPECT_EQ(player->score, firstFour);
  EXPECT_EQ(gameSession.lives, sample::kHeroLives - 1);

  // Again to 1380, then a jump over the thorns with Right held: the hero
  // rises 15 units in the first frame and lands 61 frames later, 244 on.
  const float takeOff = 1380.0f;
  game.KeyDown(kKeyRight);
  ASSERT_TRUE(game.WaitUntil([&] { return HeroX() >= takeOff - step; }, "the hero before the take-off point"));
  EXPECT_FLOAT_EQ(HeroX(), takeOff - step);
  Jump(game);
  EXPECT_NEAR(HeroX(), takeOff + step, 0.01f);
  EXPECT_NEAR(HeroY(), JumpHeight(1), 0.01f);
  game.Step(29);
  EXPECT_NEAR(HeroX(), takeOff + 30 * step, 0.01f);
  EXPECT_NEAR(HeroY(), JumpHeight(30), 0.05f);  // the top: 232.5
  ASSERT_TRUE(game.WaitUntil([&] { return HeroY() == ground; }, "the hero to land", 40));
  EXPECT_NEAR(HeroX(), takeOff + 61 * step, step + 0.01f);
  EXPECT_EQ(gameSession.lives, sample::kHeroLives - 1);
  // Three more coins, 2 small and 1 big.
  const std::int32_t nextThree = coin(6) + coin(7) + coin(8);
  ASSERT_TRUE(game.WaitUntil([&] { return HeroX() + right >= meadow.coins[8].at.x - sample::kCoinRadius; },
                             "the hero at the ninth coin"));
  EXPECT_EQ(player->score, firstFour + nextThree);

  // The story stops the hero at its box for its seconds; the camera looks ahead.
  const sample::Story& story = meadow.stories[0];
  ASSERT_TRUE(game.WaitUntil([] { return StoryControl.suppressPlayerActions; }, "the story to take over"));
  const float stopped = HeroX();
  EXPECT_GE(stopped + right, story.at.x + sample::kStoryBox.minX - step);
  game.Step(60);
  EXPECT_FLOAT_EQ(HeroX(), stopped);
  EXPECT_GT(camera.position.x, stopped);
  ASSERT_TRUE(game.WaitUntil([] { return !StoryControl.suppressPlayerActions; }, "the story to end", 120));

  // A jump under the secret takes it at the top of the arc.
  const sample::Point& secret = meadow.secrets[0];
  const float underSecret = secret.x - 31 * step;
  ASSERT_TRUE(game.WaitUntil([&] { return HeroX() >= underSecret; }, "the hero below the secret"));
  Jump(game);
  ASSERT_TRUE(game.WaitUntil([&] { return HeroY() == ground; }, "the hero to land", 70));
  EXPECT_EQ(player->score, firstFour + nextThree + Points(sample::kSecretPoints));
  EXPECT_EQ(gameSession.secretsFound, 1);

  // The goal ends the level in the frame the hero reaches its box.
  ASSERT_TRUE(game.WaitUntil([] { return gameState == kLevelOver; }, "the goal"));
  game.KeyUp(kKeyRight);
  EXPECT_GE(HeroX() + right, meadow.goal.x + sample::kGoalBox.minX);
  EXPECT_LT(HeroX() + right, meadow.goal.x + sample::kGoalBox.minX + step);
  EXPECT_TRUE(worldFrozen);
  const std::int32_t score = firstFour + nextThree + Points(sample::kSecretPoints);
  EXPECT_EQ(player->score, score);
  EXPECT_EQ(gameSession.score, score);
  run.levelScores.push_back(score);
  run.score += score;
  run.levels += 1;
  run.seconds += gameSession.time;
}

void PlayForest(GameDriver& game, RunTotals& run) {
  const sample::Level& forest = sample::kForest;
  auto coin = [&](std::size_t i) { return CoinPoints(forest, i); };
  ClassPlayer* player = Hero();
  ASSERT_NE(player, nullptr);
  const float step = sample::kWalkSpeed * GameDriver::kDt;
  const float right = sample::kHeroBox.maxX;
  const float ground = forest.ground[0].topY;
  EXPECT_FLOAT_EQ(HeroX(), forest.heroStart.x);
  EXPECT_FLOAT_EQ(HeroY(), ground);
  // The run goes on with the lives the meadow left.
  EXPECT_EQ(player->Lifes(), currentProfile->lives);

  // Two coins on the way to the pit.
  game.KeyDown(kKeyRight);
  ASSERT_TRUE(game.WaitUntil([&] { return HeroX() + right >= forest.coins[1].at.x - sample::kCoinRadius; },
                             "the hero at the second coin"));
  EXPECT_EQ(player->score, coin(0) + coin(1));

  // A jump from 1100 reaches the rope's reach (30 units about it) 16 frames
  // on, 180 up, and the hero hangs from it.
  const sample::Rope& rope = forest.ropes[0];
  const float takeOff = 1100.0f;
  ASSERT_TRUE(game.WaitUntil([&] { return HeroX() >= takeOff - step; }, "the hero before the pit"));
  Jump(game);
  ASSERT_TRUE(game.WaitUntil([&] { return HeroY() > JumpHeight(16) + 1.0f && HeroY() < rope.from.y; },
                             "the hero to hang from the rope", 40));
  // Sliding right along it over the pit, the three coins below the rope
  // (where it sags under the hero) are taken; at its right end, Down drops.
  ASSERT_TRUE(game.WaitUntil([&] { return HeroX() >= rope.to.x - 10.0f - 0.01f; }, "the hero at the rope's end",
                             400));
  EXPECT_EQ(player->score, coin(0) + coin(1) + coin(2) + coin(3) + coin(4));
  game.KeyDown(kKeyDown);
  game.Step(2);
  game.KeyUp(kKeyDown);
  ASSERT_TRUE(game.WaitUntil([&] { return HeroY() == forest.ground[1].topY; }, "the hero to land past the pit", 90));
  EXPECT_GE(HeroX(), forest.ground[1].minX);

  // Over the thorns as in the meadow, then on to the goal.
  const sample::Hazard& thorns = forest.hazards[0];
  const float overThorns = thorns.at.x - 120.0f;
  ASSERT_TRUE(game.WaitUntil([&] { return HeroX() >= overThorns - step; }, "the hero before the thorns"));
  Jump(game);
  ASSERT_TRUE(game.WaitUntil([] { return gameState == kLevelOver; }, "the forest's goal"));
  game.KeyUp(kKeyRight);
  EXPECT_EQ(GameDriver::Find<LostLifeScreen>(), nullptr);
  EXPECT_GE(HeroX() + right, forest.goal.x + sample::kGoalBox.minX);
  const std::int32_t score = coin(0) + coin(1) + coin(2) + coin(3) + coin(4);
  EXPECT_EQ(gameSession.score, score);
  run.levelScores.push_back(score);
  run.score += score;
  run.levels += 1;
  run.seconds += gameSession.time;
}

namespace {

// Holds Up or Down so that the rocket comes to rest near `target`: where it
// would stop if let go now (the damping leaves a sixth of the speed each
// frame, so it coasts speed / 12 further) decides.
void SteerRocket(GameDriver& game, const ClassPlayerRocket& rocket, float target, WPARAM& held) {
  const float stop = rocket.Position()[1] + rocket.verticalSpeed / 12.0f;
  const WPARAM want = stop < target - 8.0f ? kKeyUp : stop > target + 8.0f ? kKeyDown : 0;
  if (want == held) return;
  if (held != 0) game.KeyUp(held);
  if (want != 0) game.KeyDown(want);
  held = want;
}

}  // namespace

void PlaySky(GameDriver& game, RunTotals& run) {
  const sample::Level& sky = sample::kSky;
  auto* rocket = dynamic_cast<ClassPlayerRocket*>(Hero());
  ASSERT_NE(rocket, nullptr);
  // The band from the height markers.
  EXPECT_FLOAT_EQ(gameSession.bandMin, sky.heightMarkers[0]);
  EXPECT_FLOAT_EQ(gameSession.bandMax, sky.heightMarkers[1]);

  // It flies on by itself at 100 x the level's multiplier a second, from
  // the frame the HUD started play (while it faded in): a whole number of
  // frames' flight from the start, level with it.
  const float forward = 100.0f * sample::kSkyFlightSpeedMultiplier * GameDriver::kDt;
  const float frames = (HeroX() - sky.heroStart.x) / forward;
  EXPECT_NEAR(frames, std::round(frames), 1e-3f);
  EXPECT_FLOAT_EQ(HeroY(), sky.heroStart.y);
  const float x0 = HeroX();
  game.Step(60);
  EXPECT_NEAR(HeroX(), x0 + 60 * forward, 0.05f);
  EXPECT_FLOAT_EQ(HeroY(), sky.heroStart.y);

  // The course: the three coins at its own height, down to 100 under the
  // mine (and the coin at 1600), up to 700 for the artefact, on to the gate.
  auto target = [&](float x) { return x < 850.0f ? 300.0f : x < 2300.0f ? 100.0f : 700.0f; };
  WPARAM held = 0;
  for (int i = 0; i < 1400 && gameState != kLevelOver; ++i) {
    SteerRocket(game, *rocket, target(HeroX()), held);
    game.Step();
    ASSERT_EQ(GameDriver::Find<LostLifeScreen>(), nullptr) << "the rocket lost a life at " << HeroX() << ", "
                                                          << HeroY();
  }
  if (held != 0) game.KeyUp(held);
  ASSERT_EQ(gameState, kLevelOver) << "the rocket never reached the gate; at " << HeroX();
  EXPECT_GE(HeroX() + sample::kRocketBox.maxX, sky.goal.x + sample::kRocketGoalBox.minX);
  const std::int32_t coins = 4 * Points(sample::kSmallCoin.points);
  const std::int32_t score = coins + Points(sample::kArtefactPoints);
  EXPECT_EQ(gameSession.score, score);
  // The artefact's icon went to the hero and the HUD's panel.
  ASSERT_NE(currentHud, nullptr);
  EXPECT_TRUE(currentHud->slotFilled[0]);
  run.levelScores.push_back(score);
  run.score += score;
  run.levels += 1;
  run.seconds += gameSession.time;
}

}  // namespace e2e
