// A life lost in any level of the sample game ends in a respawn or in game
// over, never in a completed level: whatever the dying hero would still
// touch, and however long the player waits before pressing a key. The run
// starts from a profile on disk at the level played, as a returning player's.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "FrameThinning.h"
#include "FrontEnd.h"
#include "GameDriver.h"
#include "GameRig.h"
#include "LevelRun.h"
#include "fennicks/datagen/SampleLevels.h"
#include "fixtures/fs/PakWriter.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/levelscreens/CongratulationsScreen.h"
#include "game/levelscreens/EndOfLevelScreen.h"
#include "game/levelscreens/LostLifeScreen.h"
#include "game/player/PlayerCharacter.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/TopScoresScreen.h"

namespace e2e {
namespace {

using namespace fennicks::game;
namespace fs = std::filesystem;
namespace sample = fennicks::datagen::sample;

// Flying straight on at its start height the rocket meets the mine (the sky's
// only hazard, at that height) with no key pressed, 8 s into play. From there
// an undisturbed rocket would pass the gate 11 s later; 20 s of waiting
// leaves no doubt.
constexpr int kWaitAfterTheHit = 20 * 60;
// Enough for the walking hero to fall from where it is put onto the thorns,
// or out of the level through the forest's pit, and for the rocket to reach the mine.
constexpr int kFramesToTheHazard = 12 * 60;

// A returning player's profile at `level` with `lives` left, two levels done
// when the level is the sky (so that winning it would finish the game).
void WriteProfile(const gametest::GameRig& rig, std::int32_t level, std::int32_t lives) {
  const fs::path file = rig.UserFolder() / "Profiles" / "Pilot.xml";
  fs::create_directories(file.parent_path());
  fixtures::WriteFileBytes(file, "<Pilot uid='4d4'><Progress difficulty='1' levelsCompleted='" + std::to_string(level) +
                                     "' level='" + std::to_string(level) + "' score='0' lives='" +
                                     std::to_string(lives) + "'/></Pilot>");
}

// From the main menu into the level of the profile: Continue, or New game at
// the first level (which has nothing to continue).
void EnterProfileLevel(GameDriver& game, std::int32_t level) {
  ASSERT_NO_FATAL_FAILURE(PassIntro(game));
  auto* menu = game.WaitShown<MainMenuScreen>("the main menu");
  ASSERT_NE(menu, nullptr);
  game.Click(menu->Button(level == 0 ? MainMenuScreen::kItemNewGame : MainMenuScreen::kItemContinue));
  game.CentrePointer();  // where the rocket's steering gives no push
  ASSERT_NE(EnterLevel(game, level), nullptr);
}

// Every frame of a wait after the hit: the level goes on under the lost-life
// screen, but nothing ends it as won.
void ExpectNeverCompleted(const PlayerProfile& profile, std::int32_t levelsCompleted) {
  ASSERT_EQ(GameDriver::Find<EndOfLevelScreen>(), nullptr) << "the level was completed; hero at " << HeroX();
  ASSERT_EQ(GameDriver::Find<CongratulationsScreen>(), nullptr);
  ASSERT_EQ(profile.levelsCompleted, levelsCompleted);
}

struct HazardCase {
  const char* what;
  const sample::Level* level;
  // Where the walking hero is put, in the air, to fall onto the hazard; the
  // rocket is left to fly into its mine.
  bool placed;
  sample::Point at;
};

// Each hazard of each sample level costs one life; the hero stays where it
// died while the lost-life screen waits; the key respawns it at the start
// with the level still to be won.
TEST(LostLife, EveryHazardOfEveryLevelCostsALifeAndEndsInARespawn) {
  const HazardCase cases[] = {
      {"the meadow's thorns", &sample::kMeadow, true, {sample::kMeadowHazards[0].at.x, 100.0f}},
      {"the forest's thorns", &sample::kForest, true, {sample::kForestHazards[0].at.x, 100.0f}},
      // Between the two grounds; the rope hangs far above the hero's hands.
      {"the forest's pit", &sample::kForest, true, {1600.0f, 0.0f}},
      {"the sky's mine, no key pressed", &sample::kSky, false, {}},
  };
  for (const HazardCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int32_t level = c.level->index;
    gametest::GameRig rig;
    GameDriver game(rig);
    WriteProfile(rig, level, 2);
    ASSERT_TRUE(rig.Start()) << rig.Log();
    ASSERT_TRUE(SampleLevelsPresent()) << "the generated level list is not the sample levels' list";
    DrawEveryNthLevelFrame(kLevelDrawInterval);
    ASSERT_NO_FATAL_FAILURE(EnterProfileLevel(game, level));
    const PlayerProfile& profile = *currentProfile;
    const std::int32_t lives = Hero()->Lifes();
    if (c.placed) {
      auto* walker = dynamic_cast<ClassPlayerCharacter*>(Hero());
      ASSERT_NE(walker, nullptr);
      walker->PlaceWalker(c.at.x, c.at.y);
    }
    ASSERT_TRUE(game.WaitUntil([] { return GameDriver::Find<LostLifeScreen>() != nullptr; }, "a life lost",
                               kFramesToTheHazard));
    EXPECT_EQ(Hero()->Lifes(), lives - 1);
    EXPECT_EQ(gameState, kLevelOver);
    EXPECT_FALSE(IsGameOver());
    if (level == sample::kSky.index) {
      const sample::Hazard& mine = sample::kSkyHazards[0];
      EXPECT_GE(HeroX() + sample::kRocketBox.maxX, mine.at.x + mine.box.minX);
      EXPECT_FLOAT_EQ(HeroY(), c.level->heroStart.y);
    }
    const float diedAt = HeroX();
    const int wait = level == sample::kSky.index ? kWaitAfterTheHit : 4 * 60;
    for (int i = 0; i < wait; ++i) {
      game.Step();
      ASSERT_NO_FATAL_FAILURE(ExpectNeverCompleted(profile, level));
    }
    EXPECT_EQ(gameState, kLevelOver);
    EXPECT_FALSE(worldFrozen) << "the world runs on under the lost-life screen";
    // Stopped where it was hurt; the rocket's last speed carried it a few units at most.
    EXPECT_NEAR(HeroX(), diedAt, 10.0f);
    auto* lost = GameDriver::Find<LostLifeScreen>();
    ASSERT_NE(lost, nullptr) << "the lost-life screen closed by itself";
    EXPECT_EQ(lost->State(), kShown);

    game.Key(kKeySpace);
    ASSERT_TRUE(game.WaitGone<LostLifeScreen>("the lost-life screen"));
    EXPECT_EQ(gameState, kPlaying);
    EXPECT_FLOAT_EQ(HeroX(), c.level->heroStart.x);
    EXPECT_EQ(Hero()->Lifes(), lives - 1);
    EXPECT_EQ(GameDriver::Find<EndOfLevelScreen>(), nullptr);
    EXPECT_EQ(profile.levelsCompleted, level);
    EXPECT_EQ(profile.level, level);
    const std::string log = rig.Log();
    EXPECT_NE(log.find("Level " + std::to_string(level) + ": the hero lost a life; " + std::to_string(lives - 1) +
                       " left."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Level " + std::to_string(level) + " complete"), std::string::npos) << log;
  }
}

// The last life lost to the mine of the last level: game over, then the top
// scores; never the end-of-level page or the congratulations, and the
// profile has not finished the game.
TEST(LostLife, TheLastLifeLostInTheSkyEndsInGameOverWithoutCongratulations) {
  gametest::GameRig rig;
  GameDriver game(rig);
  const std::int32_t sky = sample::kSky.index;
  WriteProfile(rig, sky, 0);
  ASSERT_TRUE(rig.Start()) << rig.Log();
  ASSERT_TRUE(SampleLevelsPresent()) << "the generated level list is not the sample levels' list";
  DrawEveryNthLevelFrame(kLevelDrawInterval);
  ASSERT_NO_FATAL_FAILURE(EnterProfileLevel(game, sky));
  const PlayerProfile& profile = *currentProfile;
  ASSERT_EQ(Hero()->Lifes(), 0);
  ASSERT_TRUE(game.WaitUntil([] { return GameDriver::Find<LostLifeScreen>() != nullptr; }, "the last life lost",
                             kFramesToTheHazard));
  EXPECT_TRUE(IsGameOver());
  for (int i = 0; i < kWaitAfterTheHit; ++i) {
    game.Step();
    ASSERT_NO_FATAL_FAILURE(ExpectNeverCompleted(profile, sky));
  }
  ASSERT_NE(GameDriver::Find<LostLifeScreen>(), nullptr);
  game.Key(kKeySpace);
  TopScoresScreen* scores = nullptr;
  ASSERT_TRUE(game.WaitUntil(
      [&] {
        EXPECT_EQ(GameDriver::Find<EndOfLevelScreen>(), nullptr);
        EXPECT_EQ(GameDriver::Find<CongratulationsScreen>(), nullptr);
        scores = GameDriver::Find<TopScoresScreen>();
        return scores != nullptr && scores->State() == kShown;
      },
      "the top scores after game over"));
  // Nothing of the level is left over the top scores.
  EXPECT_EQ(GameDriver::Find<LostLifeScreen>(), nullptr);
  EXPECT_EQ(gameState, kNotInLevel);
  EXPECT_EQ(profile.levelsCompleted, sky);
  EXPECT_FALSE(profile.secondGame);
  EXPECT_EQ(profile.lives, 3) << "ready for the next game";
  const std::string log = rig.Log();
  EXPECT_NE(log.find("Level 2: the hero lost its last life; the game is over."), std::string::npos) << log;
  EXPECT_EQ(log.find("Level 2 complete"), std::string::npos) << log;
}

}  // namespace
}  // namespace e2e
