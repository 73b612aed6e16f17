// The first sample level alone, from the main menu: the hero walks, jumps,
// collects, loses a life and reaches the goal; where it stands, the score and
// the camera after so many frames follow from the level's layout. Then the
// end-of-level screen and the world map.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FrameThinning.h"
#include "FrontEnd.h"
#include "GameDriver.h"
#include "GameRig.h"
#include "LevelRun.h"
#include "LoopbackSound.h"
#include "fixtures/fs/PakWriter.h"
#include "game/core/Profiles.h"
#include "game/screens/MainMenuScreen.h"

namespace e2e {
namespace {

using namespace fennicks::game;

TEST(LevelPlay, TheMeadowFromTheMainMenuToTheWorldMap) {
  LoopbackSound sound;
  gametest::GameRig rig;
  GameDriver game(rig);
  ASSERT_TRUE(rig.Start()) << rig.Log();
  DrawEveryNthLevelFrame(kLevelDrawInterval);
  ASSERT_NO_FATAL_FAILURE(PassIntro(game));
  // Hollis, normal: coins count once.
  ASSERT_NO_FATAL_FAILURE(CreateFirstProfile(game, u"Walker", 0, 1));
  ASSERT_TRUE(SampleLevelsPresent()) << "the generated level list is not the sample levels' list";
  // Jump on K as in the whole game, where the controls page binds it.
  currentProfile->jump2 = kKeyJump;
  game.Click(GameDriver::Find<MainMenuScreen>()->Button(MainMenuScreen::kItemNewGame));
  ASSERT_NE(EnterLevel(game, 0), nullptr);
  RunTotals run;
  ASSERT_NO_FATAL_FAILURE(PlayMeadow(game, run));
  // Normal difficulty: 3 + 2 small coins, 2 big ones and the secret.
  EXPECT_EQ(run.score, 5 * 10 + 2 * 50 + 250);
  ASSERT_NO_FATAL_FAILURE(FinishLevel(game, run, false));
}

// With only "Scripts.prg" and the pak beside the program, every picture comes
// out of the pak: the game starts, shows its pages and plays the first level.
TEST(LevelPlay, TheScriptProgramAndThePakAloneRunTheGame) {
  gametest::GameRig rig;
  rig.options = {.looseFiles = false, .pak = true};
  moviesOnDisk = false;
  struct Restore {
    ~Restore() { moviesOnDisk = true; }
  } restore;
  GameDriver game(rig);
  ASSERT_TRUE(rig.Start()) << rig.Log();
  ASSERT_FALSE(std::filesystem::exists(rig.Folder() / "Data" / "Gfx")) << "loose pictures were written";
  DrawEveryNthLevelFrame(kLevelDrawInterval);
  ASSERT_NO_FATAL_FAILURE(PassIntro(game));
  ASSERT_NO_FATAL_FAILURE(CreateFirstProfile(game, u"Packer", 0, 1));
  currentProfile->jump2 = kKeyJump;
  game.Click(GameDriver::Find<MainMenuScreen>()->Button(MainMenuScreen::kItemNewGame));
  ASSERT_NE(EnterLevel(game, 0), nullptr);
  RunTotals run;
  ASSERT_NO_FATAL_FAILURE(PlayMeadow(game, run));
  EXPECT_EQ(run.score, 5 * 10 + 2 * 50 + 250);
  const std::string log = rig.Log();
  EXPECT_EQ(log.find("KMaterial::LoadTexture()"), std::string::npos) << log;
  EXPECT_EQ(log.find("Material '"), std::string::npos) << log;
  const std::string render = fixtures::ReadFileBytes(rig.UserFolder() / "Render.log");
  EXPECT_EQ(render.find("not found"), std::string::npos) << render;
  EXPECT_NE(render.find("LoadTexture 'Data\\Gfx\\"), std::string::npos) << render;
  // The meadow's opening cut-scene was skipped and named, not played from the pak.
  EXPECT_NE(log.find("MoviePlayer::Open(): movie '"), std::string::npos) << log;
}

}  // namespace
}  // namespace e2e
