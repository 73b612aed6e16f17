/*
 * Checks the rules that choose a hero prefab, finish a level and put the hero back into play.
 * CompleteLevel takes its input from the session, the level list and the game state, and its
 * results are spread over the profile, the record table, the count of opened quick game levels,
 * the overlay and the frozen flag. CompleteLevelTest therefore saves or clears those globals
 * around each test and counts the calls to the end screen hook. Tests that complete levels in a
 * loop reset the state for each pass, because a level that is already over is not completed again.
 */
#include <string>

#include "HeroWorld.h"
#include "fixtures/fs/PakWriter.h"
#include "game/ui/GameUiRoot.h"

namespace leveltest {
namespace {

using namespace fennicks::game;

TEST(HeroPrefab, ByCharacterAndLevelIndex) {
  struct Case {
    std::int32_t character, level;
    const char* want;
  };
  // Character 3 has two prefabs. The pairs 11 and 12, and 21 and 22, fix both ends of the range:
  // levels 12 to 21 use Rudy, and the levels just outside it use the other. Characters below 0 or
  // above 4 give null.
  const Case cases[] = {
      {0, 0, "Hollis"},  {1, 5, "Marigold"},         {2, 30, "Tamsin"},
      {3, 11, "Rudy_NoAqualang"}, {3, 12, "Rudy"}, {3, 21, "Rudy"},
      {3, 22, "Rudy_NoAqualang"}, {4, 12, "Rocket"}, {5, 0, nullptr}, {-1, 0, nullptr},
  };
  for (const Case& c : cases) {
    const char* got = HeroPrefabName(c.character, c.level);
    if (c.want == nullptr)
      EXPECT_EQ(got, nullptr) << c.character;
    else
      EXPECT_STREQ(got, c.want) << c.character << " " << c.level;
  }
}

class CompleteLevelTest : public HeroWorld {
 public:
  void SetUp() override {
    HeroWorld::SetUp();
    profile.uid = 77;
    profile.name = KEngine::KUString(u"Wren");
    currentProfile = &profile;
    savedRecords = levelRecords;
    savedOpened = quickGameLevelsOpened;
    quickGameLevelsOpened = 0;
    // Six entries make the valid level indexes 0 to 5; the tests below rely on this when they run
    // past the end.
    levelList.assign(6, LevelEntry{});
    levelHooks().openLevelEnd = [this] { ++levelEndsOpened; };
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture, so it must be gone before the fixture is.
    levelHooks() = {};
    levelRecords = savedRecords;
    quickGameLevelsOpened = savedOpened;
    levelList.clear();
    gameState = kNotInLevel;
    worldFrozen = false;
    HeroWorld::TearDown();
  }

  PlayerProfile profile;
  decltype(levelRecords) savedRecords;
  std::int32_t savedOpened = 0;
  int levelEndsOpened = 0;
};

// After level 1 the search for the next level passes 2 and 3 and stops at 4, and that index goes
// into the profile's level, its completed count and the quick game count. The session's score is
// added, 1000 + 500 = 1500, while its lives replace the profile's.
TEST_F(CompleteLevelTest, AdvancesTheProfileFreezesTheWorldAndOpensTheEndScreen) {
  profile.level = 1;
  profile.score = 1000;
  profile.levelsCompleted = 1;
  gameSession.level = 1;
  gameSession.score = 500;
  gameSession.lives = 4;
  gameSession.quickScoreBase = 9;
  overlayFade = 0.3f;
  // Levels 2 and 3 belong to the second game only: the first game skips them.
  levelList[2].secondGame = true;
  levelList[3].secondGame = true;
  CompleteLevel();
  EXPECT_EQ(gameState, kLevelOver);
  EXPECT_TRUE(worldFrozen);
  EXPECT_EQ(gameSession.quickScoreBase, 0);
  EXPECT_EQ(profile.level, 4);
  EXPECT_EQ(profile.score, 1500);
  EXPECT_EQ(profile.lives, 4);
  EXPECT_EQ(profile.levelsCompleted, 4);
  EXPECT_EQ(quickGameLevelsOpened, 4);
  EXPECT_EQ(overlayDirection, kOverlayCover);
  EXPECT_EQ(overlayLayer, 0);
  EXPECT_EQ(overlayKind, 1);
  EXPECT_FLOAT_EQ(overlayFade, 0.3f);  // the veil grows from where it is
  EXPECT_EQ(levelEndsOpened, 1);
  EXPECT_EQ(levelRecords[1].score, 500);
  EXPECT_EQ(levelRecords[1].playerUid, 77u);
}

// Level 5 is passed over and the search ends at 6, the size of the list. The profile's level can
// thus be one past the last index, and must be checked before it is used to look up an entry.
TEST_F(CompleteLevelTest, SkippingPastTheLastLevelOpensEveryQuickGameLevel) {
  profile.level = 4;
  gameSession.level = 4;
  levelList[5].secondGame = true;
  CompleteLevel();
  EXPECT_EQ(profile.level, 6);
  EXPECT_EQ(quickGameLevelsOpened, 6);
}

TEST_F(CompleteLevelTest, BestRecordNeedsAStrictlyHigherScore) {
  struct Case {
    std::int32_t level, recordScore, score;
    bool replaced;
  };
  const Case cases[] = {{3, 500, 500, false}, {3, 500, 501, true}, {0, 0, 10, true}, {99, 10, 20, true}};
  for (const Case& c : cases) {
    // The old record belongs to player 1 and the current profile is 77, so the owner shows whether
    // the whole record was replaced. Levels 0 and 99 are the two ends of the table.
    levelRecords[static_cast<std::size_t>(c.level)] = {1, KEngine::KUString(u"Old"), c.recordScore};
    gameSession.level = c.level;
    gameSession.score = c.score;
    gameSession.quick = true;  // leaves the profile alone
    gameState = kPlaying;      // each case a level of its own, won once
    worldFrozen = false;
    CompleteLevel();
    const ScoreRecord& r = levelRecords[static_cast<std::size_t>(c.level)];
    EXPECT_EQ(r.score, c.replaced ? c.score : c.recordScore) << c.level;
    EXPECT_EQ(r.playerUid, c.replaced ? 77u : 1u) << c.level;
  }
  EXPECT_EQ(profile.level, 0);
}

// A lost life (the level over, the world running under the lost-life screen)
// ends in a respawn or game over, and a completed level (the world frozen) is
// not completed twice: whatever the hero touches then, the profile, the
// records and the screens stay as they were, and the log says why.
TEST_F(CompleteLevelTest, NeitherALostLifeNorAWonLevelIsCompletedAgain) {
  struct Case {
    const char* what;
    bool frozen;
    const char* logged;
  };
  const Case cases[] = {
      {"a life lost", false, "Level 1 is not completed: the hero has lost a life."},
      {"the level won already", true, "Level 1 is already complete; it is not completed again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The starting values are picked so that a completion would show: the score would become 1500,
    // the lives would drop from 2 to 1, and the empty record would take 500.
    profile.level = 1;
    profile.score = 1000;
    profile.levelsCompleted = 1;
    profile.lives = 2;
    levelRecords[1] = {};
    quickGameLevelsOpened = 1;
    gameSession.level = 1;
    gameSession.score = 500;
    gameSession.lives = 1;
    gameState = kLevelOver;
    worldFrozen = c.frozen;
    levelEndsOpened = 0;
    CompleteLevel();
    EXPECT_EQ(profile.level, 1);
    EXPECT_EQ(profile.score, 1000);
    EXPECT_EQ(profile.levelsCompleted, 1);
    EXPECT_EQ(profile.lives, 2);
    EXPECT_EQ(quickGameLevelsOpened, 1);
    EXPECT_EQ(levelRecords[1].score, 0);
    EXPECT_EQ(levelEndsOpened, 0);
    EXPECT_EQ(gameState, kLevelOver);
    EXPECT_EQ(worldFrozen, c.frozen);
    const std::string log = fixtures::ReadFileBytes(folder.Path() / "test.log");
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
}

TEST_F(CompleteLevelTest, LevelsBeyondTheRecordTableKeepNoRecord) {
  levelList.assign(120, LevelEntry{});
  profile.level = 110;
  gameSession.level = 110;
  gameSession.score = 5000;
  CompleteLevel();  // must not write past the 100 records
  EXPECT_EQ(profile.level, 111);
  // Looking through the whole table also catches a score stored under some other index, as it
  // would be if 110 were clamped or wrapped.
  for (const ScoreRecord& r : levelRecords) EXPECT_NE(r.score, 5000);
}

TEST_F(HeroWorld, RespawnPutsTheHeroIntoPlayAndTheCameraOnIt) {
  auto* h = MakeHero();
  h->Position()[0] = 320;
  h->Position()[1] = -40;
  h->Offset() = 7;
  gameState = kLevelOver;
  overlayFade = 0.8f;
  // A key pressed before the respawn must read as released afterwards, or it would go on steering
  // the hero in the new life.
  KEngine::input.OnKeyDown(37);
  RespawnPlayer();
  EXPECT_EQ(gameState, kPlaying);
  EXPECT_EQ(overlayDirection, kOverlayUncover);
  EXPECT_EQ(overlayLayer, 0);
  EXPECT_FLOAT_EQ(overlayFade, 0.0f);
  EXPECT_EQ(h->Offset(), 0.0f);
  EXPECT_EQ(KEngine::input.Key(37), 0);
  EXPECT_FLOAT_EQ(camera.position.x, 320.0f);
  EXPECT_FLOAT_EQ(camera.position.y, -40.0f);
  // The base fixture's TearDown does not reset the game state, so the test does it here.
  gameState = kNotInLevel;
}

}  // namespace
}  // namespace leveltest
