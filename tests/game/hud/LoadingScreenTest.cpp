// The loading screen fills the run record once it has faded in, builds the
// level with a progress callback that runs whole frames at time step 0, and
// on a key opens the HUD (or the begin cut-scenes) over its own opener.
#include <gtest/gtest.h>

#include "HudWorld.h"
#include "fixture/TextObjectWriter.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/hud/HudScreen.h"
#include "game/hud/LoadingScreen.h"
#include "game/level/Level.h"
#include "game/screens/ScreenOpeners.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/app/KApplication.h"
#include "kengine/input/KInput.h"

namespace hud_test {
namespace {

using namespace fennicks::game;

// Takes the application's place so that the frames run by LoadProgress can be counted along with
// their time steps. Settle and Steps do not pass through it, which is why the tests can expect
// exact lists.
class FrameCounter final : public KEngine::KApplication {
 public:
  bool Init(KEngine::KAppParams*) override { return true; }
  void Frame(float dt) override { steps.push_back(dt); }
  void Shutdown() override {}
  std::vector<float> steps;
};

TEST_F(HudWorld, TheRunRecordIsFilledOnlyOnceTheScreenHasFadedIn) {
  struct Case {
    bool quick;
    std::int32_t character;  // asked for; -1: the level's own
    std::int32_t expectedCharacter;
    std::int32_t expectedLives;
  };
  levelList[1].character = 3;
  currentProfile->lives = 5;
  currentProfile->difficulty = 2;
  // With -1 the full game takes the level's own character, 3, and the profile's 5 lives. The quick
  // game keeps the character asked for, 1, and starts with 3 lives whatever the profile holds.
  for (const Case& c : {Case{false, -1, 3, 5}, Case{true, 1, 1, 3}}) {
    SCOPED_TRACE(c.quick);
    gameSession = GameSession{};
    gameSession.enemiesKilled = 9;  // left from an earlier run
    gameSession.score = 77;
    auto* loading = OpenScreen<LoadingScreen>(base, c.quick, 1, c.character);
    EXPECT_TRUE(portraitHidden);
    EXPECT_EQ(gameSession.enemiesKilled, 9);  // not yet: the opener is still fading out
    // The fade-in ends in here. The record is then filled, the level is built, and the loading
    // text gives way to the prompt for a key.
    Settle();
    EXPECT_EQ(gameSession.quick, c.quick);
    EXPECT_EQ(gameSession.level, 1);
    EXPECT_EQ(gameSession.character, c.expectedCharacter);
    EXPECT_EQ(gameSession.difficulty, 2);
    EXPECT_EQ(gameSession.lives, c.expectedLives);
    EXPECT_EQ(gameSession.score, 0);
    EXPECT_EQ(gameSession.enemiesKilled, 0);
    EXPECT_FALSE(loading->loading.IsVisible());
    EXPECT_TRUE(loading->pressKey.IsVisible());
    // Closing this screen normally opens the HUD; the quit flag prevents that, so the next case
    // starts with only the base page.
    KEngine::quitRequested = true;
    loading->Close();
    Steps(8, kDt);
    KEngine::quitRequested = false;
  }
}

TEST_F(HudWorld, ALevelThatCannotBeReadClosesTheScreenTowardsTheWorldMap) {
  // The loading screen uses screenOpeners, a different table from the hudOpeners that the fixture
  // records, so this test installs its own recorder. The lambda holds the fixture, hence the reset
  // at the end.
  screenOpeners.worldMap = [this](Screen* o, bool quick) {
    opened.push_back(std::string(quick ? "world map quick" : "world map") + (o == base ? " over base" : ""));
  };
  // The index is valid and only the file is absent, so it is the reading that fails.
  levelList[2].file = "Data\\Levels\\Missing.lvl";
  OpenScreen<LoadingScreen>(base, false, 2, 0);
  Settle();
  EXPECT_EQ(Find<LoadingScreen>(), nullptr);
  EXPECT_EQ(activeLoadingScreen, nullptr);
  EXPECT_EQ(Find<HudScreen>(), nullptr) << "no HUD over a level that is not there";
  // A full game was asked for, so the entry has no "quick" in it.
  EXPECT_EQ(opened, (std::vector<std::string>{"world map over base"}));
  EXPECT_EQ(gameState, kNotInLevel);
  screenOpeners = ScreenOpeners{};
}

TEST_F(HudWorld, ProgressRunsWholeFramesAtTimeStepZero) {
  FrameCounter app;
  KEngine::application = &app;
  // There is no Settle before the calls below: the screen has not begun its own build, and the
  // three recorded frames are those of the three direct calls.
  auto* loading = OpenScreen<LoadingScreen>(base, false, 0, 0);
  // The screen is registered as soon as it opens, before any fade has run. LoadProgress finds it
  // this way.
  ASSERT_EQ(activeLoadingScreen, loading);
  LoadProgress(0.25f);
  LoadProgress(1.5f);  // clamped
  EXPECT_FLOAT_EQ(loading->progress, 1.0f);
  // Progress may also go down: it follows the last value given, clamped to 0 to 1, so 1.5 became 1
  // and -1 becomes 0.
  LoadProgress(-1.0f);
  EXPECT_FLOAT_EQ(loading->progress, 0.0f);
  EXPECT_EQ(app.steps, (std::vector<float>{0.0f, 0.0f, 0.0f}));
  // The counter is a local object, so the global pointer must not outlive it.
  KEngine::application = nullptr;
  KEngine::quitRequested = true;
  loading->Close();
  Steps(8, kDt);
  EXPECT_EQ(activeLoadingScreen, nullptr);
  LoadProgress(0.5f);  // no loading screen: nothing happens
}

TEST_F(HudWorld, TheLevelIsBuiltWithTheProgressCallback) {
  // Three objects: the reader reports progress after each, and each report runs a frame.
  std::string level;
  for (const char* name : {"a", "b", "c"})
    level += fixture::TextObject::OfClass("ClassTexture", name).Set("Texture", "\"x.tga\"").Text() + "\n";
  fixture::WriteDataFile(folder.Path(), "Data\\Levels\\Test.lvl", level);
  levelList[1].file = "Data\\Levels\\Test.lvl";
  FrameCounter app;
  KEngine::application = &app;
  auto* loading = OpenScreen<LoadingScreen>(base, true, 1, 0);
  // The build runs inside this call once the screen has faded in, so each reported frame is nested
  // in an outer one. A time step of 0 keeps nested frames from moving time forward.
  Settle();
  KEngine::application = nullptr;
  EXPECT_EQ(app.steps, (std::vector<float>{0.0f, 0.0f, 0.0f}));
  EXPECT_FLOAT_EQ(loading->progress, 1.0f);  // the last object ends the file
  EXPECT_TRUE(loading->pressKey.IsVisible());
  KEngine::quitRequested = true;
  loading->Close();
  Steps(8, kDt);
}

TEST_F(HudWorld, AKeyOpensTheHudOrTheBeginCutScenesOverTheOpener) {
  // Only level 2 has a film to show at its beginning; level 0 goes straight to the HUD.
  levelList[2].cutscenesAtBegin = {"Intro.bik"};
  struct Case {
    std::int32_t level;
    bool hud;
  };
  for (const Case& c : {Case{0, true}, Case{2, false}}) {
    SCOPED_TRACE(c.level);
    opened.clear();
    auto* loading = OpenScreen<LoadingScreen>(base, true, c.level, 0);
    Settle();
    KEngine::input.OnKeyDown('A');
    Step(kDt);
    EXPECT_EQ(overlayDirection, kOverlayCover);
    KEngine::input.OnKeyUp('A');
    Steps(8, kDt);
    EXPECT_EQ(Find<LoadingScreen>(), nullptr);
    (void)loading;
    EXPECT_FALSE(portraitHidden);
    EXPECT_EQ(overlayDirection, kOverlayUncover);
    if (c.hud) {
      ASSERT_NE(currentHud, nullptr);
      // The loading screen is gone, so the HUD must hang from the page below it or it would have
      // nothing to return to.
      EXPECT_EQ(currentHud->Opener(), base);
      KEngine::quitRequested = true;
      currentHud->Close();
      Steps(8, kDt);
      KEngine::quitRequested = false;
    } else {
      EXPECT_EQ(currentHud, nullptr);
      // Level 2, film 0: the sequence starts at its first entry. The recorder shows no film, so no
      // HUD follows.
      EXPECT_EQ(opened, std::vector<std::string>{"movie 2 0 over base"});
    }
  }
}

TEST_F(HudWorld, TheMainMenuOpensTheLoadingScreenThroughItsOpener) {
  RegisterHudScreens();
  // An assertion that stops the test, because the next line calls the opener.
  ASSERT_TRUE(screenOpeners.loading);
  screenOpeners.loading(base, false, 1, 2);
  auto* loading = Find<LoadingScreen>();
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->Opener(), base);
  EXPECT_EQ(loading->character, 2);
  // Both tables are global, and what was registered would carry over into later tests.
  screenOpeners = ScreenOpeners{};
  levelHooks() = LevelHooks{};
}

}  // namespace
}  // namespace hud_test
