// Opening the HUD starts play; closing it leaves the level and opens what the
// close request names, from its destructor only and never while quitting.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "HudWorld.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/hud/LoadingScreen.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/app/KApplication.h"
#include "kengine/input/KInput.h"

namespace hud_test {
namespace {

using namespace fennicks::game;

// The frozen flag is set beforehand so that the test can see the HUD clear it. Nothing freezes the
// world again afterwards, because the controls tip belongs to level 0 of a full game and this is
// level 2 of a quick one.
TEST_F(HudWorld, OpeningStartsPlayAndRegistersTheHud) {
  worldFrozen = true;
  gameSession.level = 2;
  HudScreen* hud = OpenHud();
  EXPECT_EQ(currentHud, hud);
  EXPECT_EQ(gameState, kPlaying);
  EXPECT_FALSE(worldFrozen);
  EXPECT_TRUE(backdropHidden);
  // A second HUD does not take the place of the one in use.
  auto* other = OpenScreen<HudScreen>(base);
  EXPECT_EQ(currentHud, hud);
  // The second HUD's closing must not clear currentHud, which still names the first.
  other->Close();
  Settle();
  EXPECT_EQ(currentHud, hud);
}

struct CloseCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table can capture nothing. What the successor
  // needs to know has to come from gameSession.
  void (*close)();
  const char* opened;  // by the level screens' openers; null: the loading screen
  float overlaySpeed;
};

TEST_F(HudWorld, EachCloseRequestLeavesTheLevelAndOpensItsSuccessor) {
  const CloseCase cases[] = {
      {"world map", [] { HudCloseToWorldMap(); }, "world map quick over base", 4.0f},
      {"top scores", [] { HudCloseToTopScores(3); }, "top 3 over base", 4.0f},
      {"reload", [] { HudCloseToReload(); }, nullptr, 4.0f},
      {"restart native", [] { RestartLevel(); }, nullptr, 4.0f},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    // The reload cases check that the loading screen was handed exactly these three values.
    gameSession.quick = true;
    gameSession.level = 1;
    gameSession.character = 2;
    OpenHud();
    c.close();
    // The request only starts the closing fade and covers the screen.
    EXPECT_EQ(overlayDirection, kOverlayCover);
    EXPECT_EQ(overlayLayer, 1);
    EXPECT_FLOAT_EQ(overlaySpeed, c.overlaySpeed);
    ASSERT_NE(currentHud, nullptr);
    EXPECT_EQ(gameState, kPlaying);
    EXPECT_TRUE(opened.empty());
    // Fades move 0.25 a frame, so a full one takes four frames. Eight leave time for the HUD to go
    // and its successor to open.
    Steps(8, kDt);
    EXPECT_EQ(currentHud, nullptr);
    EXPECT_EQ(gameState, kNotInLevel);
    EXPECT_FALSE(backdropHidden);
    EXPECT_EQ(overlayDirection, kOverlayUncover);
    if (c.opened) {
      EXPECT_EQ(opened, std::vector<std::string>{c.opened});
    } else {
      EXPECT_TRUE(opened.empty());
      // The loading screen does not come through the recording openers, so it is looked up in the
      // list of open screens.
      auto* loading = Find<LoadingScreen>();
      ASSERT_NE(loading, nullptr);
      // The opener has to be the page below the HUD, since the HUD itself is gone by now.
      EXPECT_EQ(loading->Opener(), base);
      EXPECT_TRUE(loading->quickGame);
      EXPECT_EQ(loading->level, 1);
      EXPECT_EQ(loading->character, 2);
      KEngine::quitRequested = true;  // let it go without starting a level
      loading->Close();
      Steps(8, kDt);
      // Cleared before the next case, whose HUD would otherwise leave without opening its
      // successor.
      KEngine::quitRequested = false;
    }
  }
}

// However the level is left, the profile's progress reaches the disk then.
TEST_F(HudWorld, LeavingTheLevelSavesTheProfile) {
  PlayerProfile* ann = NewProfile(currentProfile, false);
  ann->name = KEngine::KUString(u"Ann");
  SelectProfile(ann);
  const struct {
    const char* name;
    void (*close)();
  } cases[] = {
      {"top scores", [] { HudCloseToTopScores(3); }},
      {"reload", [] { HudCloseToReload(); }},
      {"world map", [] { HudCloseToWorldMap(); }},
  };
  // Each case saves a different score (1001, 1002, 1003), so a file left by the case before cannot
  // satisfy the search.
  std::int32_t score = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenHud();
    // Changed once the HUD is open, so that a save made on entering the level would not be enough.
    ann->score = ++score;
    c.close();
    Steps(8, kDt);
    ASSERT_EQ(currentHud, nullptr);
    std::ifstream in("Profiles/Ann.xml", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("score = \"" + std::to_string(score) + "\""), std::string::npos) << text;
    // Only the reload case leaves a real screen behind; the other two openers merely record their
    // call.
    if (auto* loading = Find<LoadingScreen>()) {
      KEngine::quitRequested = true;  // let it go without starting a level
      loading->Close();
      Steps(8, kDt);
      KEngine::quitRequested = false;
    }
  }
}

TEST_F(HudWorld, ClosingWhileQuittingOpensNothingAndLeavesTheStateAlone) {
  OpenHud();
  HudCloseToWorldMap();
  // Set after the request, with the closing fade already running. The flag therefore has to be
  // read when the HUD goes, not when the close is asked for.
  KEngine::quitRequested = true;
  Steps(8, kDt);
  EXPECT_EQ(currentHud, nullptr);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(gameState, kPlaying);  // the level is not left: the program is ending
  EXPECT_EQ(Find<LoadingScreen>(), nullptr);
}

// No HUD is opened here, so currentHud is null for every one of these calls.
TEST_F(HudWorld, WithoutAHudTheOperationsDoNothing) {
  HudCloseToWorldMap();
  HudCloseToReload();
  HudCloseToTopScores(1);
  OpenEndOfLevelScreen();
  HudShowTip("X");
  HudShowModalTip("X");
  HudHideTip();
  HudShowMessage("X", {});
  HudRefreshArtefacts();
  StartScoreBarEffect();
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(worldFrozen);
}

TEST_F(HudWorld, EndOfLevelIsAllDoneOnlyPastTheLastLevelOfAFullGame) {
  gameSession.quick = false;
  gameSession.level = 1;
  OpenHud();
  // The list holds levels 0 to 2. A profile level of 2 still has one to play and gives "end"; 3 is
  // past the last and gives "end all", unless the game is quick. The session's own level stays 1
  // throughout.
  currentProfile->level = 2;
  OpenEndOfLevelScreen();
  currentProfile->level = 3;
  OpenEndOfLevelScreen();
  gameSession.quick = true;
  OpenEndOfLevelScreen();
  EXPECT_EQ(opened, (std::vector<std::string>{"end", "end all", "end"}));
}

TEST_F(HudWorld, KeysPauseFreezeAndStopMouseAiming) {
  HudScreen* hud = OpenHud();
  KEngine::input.OnKeyDown(0x13);  // Pause
  Step(kDt);
  EXPECT_TRUE(worldFrozen);
  EXPECT_TRUE(hud->pauseLabel.IsVisible());
  KEngine::input.OnKeyUp(0x13);
  KEngine::input.OnKeyDown(0x13);
  Step(kDt);
  EXPECT_FALSE(worldFrozen);
  EXPECT_FALSE(hud->pauseLabel.IsVisible());
  KEngine::input.OnKeyUp(0x13);

  // Starting from 0 shows that the 10 below comes from the jump key.
  hud->mouseAimMode = 0.0f;
  KEngine::input.OnKeyDown(std::uint32_t(currentProfile->jump1));
  Step(kDt);
  EXPECT_FLOAT_EQ(hud->mouseAimMode, 10.0f);
  KEngine::input.OnKeyUp(std::uint32_t(currentProfile->jump1));

  KEngine::input.OnKeyDown(0x1B);  // Escape
  Step(kDt);
  EXPECT_TRUE(worldFrozen);
  // The fixture's opener only records, so no pause menu appears that could let the world go on.
  EXPECT_EQ(opened, std::vector<std::string>{"pause"});
  KEngine::input.OnKeyUp(0x1B);
  Step(kDt);
  EXPECT_EQ(opened.size(), 1u);  // releases do nothing
}

}  // namespace
}  // namespace hud_test
