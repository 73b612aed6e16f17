// The last level won and the game ended before the congratulations: the
// shutdown save keeps the finished game, and the next start's world map
// begins the second game from it. A game left past a shorter list is no
// finished game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FrontEnd.h"
#include "GameDriver.h"
#include "GameRig.h"
#include "LevelRun.h"
#include "fixtures/fs/PakWriter.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/levelscreens/EndOfLevelScreen.h"
#include "game/levelscreens/WorldMapScreen.h"
#include "game/screens/MainMenuScreen.h"

namespace e2e {
namespace {

using namespace fennicks::game;
namespace fs = std::filesystem;

// Closed on the end-of-level screen of the last level (a quit, the window
// closed or SIGTERM all end in the shutdown save, the quit flag set).
TEST(FinishedGame, ClosedAfterTheLastLevelTheNextStartBeginsTheSecondGame) {
  gametest::GameRig rig;
  GameDriver game(rig);
  // Two of the three levels done; the sky comes next.
  const fs::path file = rig.UserFolder() / "Profiles" / "Finisher.xml";
  fs::create_directories(file.parent_path());
  fixtures::WriteFileBytes(file,
                           "<Finisher uid='4d2'>"
                           "<Progress difficulty='1' levelsCompleted='2' level='2' score='500' lives='2'/></Finisher>");
  ASSERT_TRUE(rig.Start()) << rig.Log();
  ASSERT_TRUE(SampleLevelsPresent()) << "the generated level list is not the sample levels' list";
  const auto count = std::int32_t(levelList.size());
  ASSERT_NO_FATAL_FAILURE(PassIntro(game));
  auto* menu = game.WaitShown<MainMenuScreen>("the main menu");
  ASSERT_NE(menu, nullptr);
  game.Click(menu->Button(MainMenuScreen::kItemContinue));
  game.CentrePointer();  // where the rocket's steering gives no push
  ASSERT_NE(EnterLevel(game, count - 1), nullptr);
  RunTotals run{.score = 500, .levels = count - 1};
  ASSERT_NO_FATAL_FAILURE(PlaySky(game, run));
  ASSERT_NE(game.WaitShown<EndOfLevelScreen>("the end-of-level screen"), nullptr);
  EXPECT_EQ(currentProfile->level, count);
  EXPECT_EQ(currentProfile->levelsCompleted, count);
  EXPECT_EQ(currentProfile->score, run.score);
  rig.Stop();
  const std::string saved = fixtures::ReadFileBytes(file);
  EXPECT_NE(saved.find("level = \"" + std::to_string(count) + "\""), std::string::npos) << saved;

  ASSERT_TRUE(rig.Start()) << rig.Log();
  EXPECT_EQ(rig.Log().find("out of range"), std::string::npos) << rig.Log();
  ASSERT_NO_FATAL_FAILURE(PassIntro(game));
  menu = game.WaitShown<MainMenuScreen>("the main menu after the restart");
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(currentProfile, nullptr);
  const PlayerProfile& p = *currentProfile;
  EXPECT_EQ(std::u16string(p.name.View()), u"Finisher");
  EXPECT_EQ(p.level, count);
  EXPECT_EQ(p.score, run.score);
  EXPECT_FALSE(p.secondGame);
  // Every level done: Continue opens the world map, which starts the second
  // game on the first level with a new run.
  ASSERT_TRUE(menu->Button(MainMenuScreen::kItemContinue).IsVisible());
  game.Click(menu->Button(MainMenuScreen::kItemContinue));
  auto* map = game.WaitShown<WorldMapScreen>("the world map");
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(p.secondGame);
  EXPECT_EQ(p.level, 0);
  EXPECT_EQ(p.score, 0);
  EXPECT_EQ(p.lives, 3);
  EXPECT_EQ(p.levelsCompleted, count);
  EXPECT_EQ(map->Selected(), 0);
}

// A game in progress saved by hand at a level past the sample list's three:
// started and past the intro, the profile's level clamped (as logged) and
// Continue clicked from the main menu.
void ContinueAPlayerPastTheList(gametest::GameRig& rig, GameDriver& game, const std::string& name,
                                const std::string& progress, const std::string& clamped) {
  const fs::path file = rig.UserFolder() / "Profiles" / (name + ".xml");
  fs::create_directories(file.parent_path());
  fixtures::WriteFileBytes(file, "<" + name + " uid='4d3'>" + progress + "</" + name + ">");
  ASSERT_TRUE(rig.Start()) << rig.Log();
  ASSERT_TRUE(SampleLevelsPresent()) << "the generated level list is not the sample levels' list";
  ASSERT_EQ(levelList.size(), 3u) << "the profile is written for the sample list's three levels";
  EXPECT_NE(rig.Log().find("Profile '" + name + "': " + clamped), std::string::npos) << rig.Log();
  ASSERT_NO_FATAL_FAILURE(PassIntro(game));
  auto* menu = game.WaitShown<MainMenuScreen>("the main menu");
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(currentProfile, nullptr);
  ASSERT_TRUE(menu->Button(MainMenuScreen::kItemContinue).IsVisible());
  game.Click(menu->Button(MainMenuScreen::kItemContinue));
}

// A game in progress saved at a level that a shorter level list no longer has
// (here the eighth of a longer list, two levels completed): it is not finished,
// so Continue plays the last level with the run as it was, in the first game.
TEST(FinishedGame, AGameLeftPastAShorterListContinuesOnItsLastLevel) {
  gametest::GameRig rig;
  GameDriver game(rig);
  ASSERT_NO_FATAL_FAILURE(ContinueAPlayerPastTheList(
      rig, game, "Traveller", "<Progress difficulty='1' levelsCompleted='2' level='7' score='500' lives='2'/>",
      "level 7 is out of range 0-2; 2 is used."));
  const auto count = std::int32_t(levelList.size());
  const PlayerProfile& p = *currentProfile;
  EXPECT_EQ(p.level, count - 1);
  game.CentrePointer();
  ASSERT_NE(EnterLevel(game, count - 1), nullptr);
  EXPECT_EQ(p.score, 500);
  EXPECT_EQ(p.lives, 2);
  EXPECT_FALSE(p.secondGame);
  EXPECT_EQ(p.levelsCompleted, 2);
}

// A second game in progress saved at a level that a shorter list no longer
// has: its levelsCompleted is the count of its first game, past this list's,
// yet it is not finished. Continue opens the map on the last level with the
// run as it was, in the second game.
TEST(FinishedGame, ASecondGameLeftPastAShorterListKeepsItsRunOnTheMap) {
  gametest::GameRig rig;
  GameDriver game(rig);
  ASSERT_NO_FATAL_FAILURE(ContinueAPlayerPastTheList(rig, game, "Returner",
                                                     "<Progress difficulty='1' secondGame='1' levelsCompleted='5' "
                                                     "level='4' score='500' lives='2'/>",
                                                     "level 4 is out of range 0-2; 2 is used."));
  const auto count = std::int32_t(levelList.size());
  const PlayerProfile& p = *currentProfile;
  auto* map = game.WaitShown<WorldMapScreen>("the world map");
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(p.secondGame);
  EXPECT_EQ(p.level, count - 1);
  EXPECT_EQ(p.score, 500);
  EXPECT_EQ(p.lives, 2);
  EXPECT_EQ(p.levelsCompleted, count);
  EXPECT_EQ(map->Selected(), count - 1);
}

}  // namespace
}  // namespace e2e
