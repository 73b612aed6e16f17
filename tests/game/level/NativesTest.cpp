/*
 * Checks the fade overlay, the awarding of points and the size of the view through the globals
 * that these functions work on. The overlay and view tests run without a fixture, since they set
 * what they read themselves. The score test needs the loaded hero program, because the score is
 * kept in the hero object.
 */
#include "HeroWorld.h"
#include "game/core/Settings.h"
#include "game/level/GameNatives.h"
#include "game/ui/GameUiRoot.h"

namespace leveltest {
namespace {

using namespace fennicks::game;

TEST(FadeOverlay, KindLayerSpeedAndInstantCover) {
  struct Case {
    const char* what;
    bool in;
    std::int32_t kind;
    float seconds;
    std::int32_t startKind;
    float startFade;
    std::int32_t wantDirection, wantLayer, wantKind;
    float wantSpeed, wantFade;
  };
  // Speed is one divided by the time: 4 seconds give 0.25 and half a second gives 2. With 0 or -1
  // seconds the fade jumps to its end, 1 for in and 0 for out, and the speed is 1.
  const Case cases[] = {
      // Kind 3 is the dim veil beneath the interface; 0 seconds covers at once.
      {"in 3 now", true, 3, 0, 2, 0.2f, kOverlayCover, 0, 1, 1, 1},
      {"in 2 over 4", true, 2, 4, 0, 0.2f, kOverlayCover, 1, 2, 0.25f, 0.2f},
      // An unknown kind keeps the current one, above the interface.
      {"in 7", true, 7, 0.5f, 2, 0.2f, kOverlayCover, 1, 2, 2, 0.2f},
      {"out 5 over 2", false, 5, 2, 2, 0.7f, kOverlayUncover, 1, 2, 0.5f, 0.7f},
      {"out 0 now", false, 0, -1, 2, 0.7f, kOverlayUncover, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    overlayKind = c.startKind;
    overlayFade = c.startFade;
    // No case expects layer 5, so a call that leaves the layer unset fails.
    overlayLayer = 5;
    if (c.in)
      FadeOverlayIn(c.kind, c.seconds);
    else
      FadeOverlayOut(c.kind, c.seconds);
    EXPECT_EQ(overlayDirection, c.wantDirection);
    EXPECT_EQ(overlayLayer, c.wantLayer);
    EXPECT_EQ(overlayKind, c.wantKind);
    EXPECT_FLOAT_EQ(overlaySpeed, c.wantSpeed);
    EXPECT_FLOAT_EQ(overlayFade, c.wantFade);
  }
}

TEST_F(HeroWorld, ScoreIsWeightedByTheDifficultyAndNeedsAHero) {
  const GameSettings saved = gameSettings;
  gameSettings.easyFactor = 0.5f;
  gameSettings.hardFactor = 2.0f;
  AddPlayerScore(100);  // no hero: nothing happens, nothing breaks
  auto* h = MakeHero();
  struct Case {
    std::int32_t difficulty, score, points, want;
  };
  // Difficulty 0 weights by 0.5 and difficulty 2 by 2.0. In the last case 1000 points become 2000,
  // and 2147483000 + 2000 is more than the largest 32-bit value, 2147483647.
  const Case cases[] = {
      {2, 0, 75, 150},
      {0, 10, 3, 11},    // 10 + 1.5, towards zero
      {0, 10, -3, 8},    // 10 - 1.5 = 8.5, towards zero
      {2, 2147483000, 1000, 2147483000},  // would not fit: unchanged
  };
  for (const Case& c : cases) {
    gameSession.difficulty = c.difficulty;
    h->score = c.score;
    AddPlayerScore(c.points);
    EXPECT_EQ(h->score, c.want) << c.difficulty << " " << c.score << " " << c.points;
  }
  gameSettings = saved;
}

// Half of 800 by 600 is 400 by 300, so x runs from 600 to 1400 and y from -100 to 500.
TEST(ViewRect, IsTheCameraPlusMinusHalfTheView) {
  camera.position = {1000, 200, 3};
  camera.orthoWidth = 800;
  camera.orthoHeight = 600;
  const KEngine::KVec2 half = ViewHalfSize();
  EXPECT_FLOAT_EQ(camera.position.x - half.x, 600.0f);
  EXPECT_FLOAT_EQ(camera.position.y - half.y, -100.0f);
  EXPECT_FLOAT_EQ(camera.position.x + half.x, 1400.0f);
  EXPECT_FLOAT_EQ(camera.position.y + half.y, 500.0f);
}

}  // namespace
}  // namespace leveltest
