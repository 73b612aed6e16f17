// The end of a level and of a run: results, the cut-scene chain, the
// congratulations page and where each hands over.
#include <gtest/gtest.h>

#include "LevelScreenWorld.h"
#include "game/core/GameState.h"
#include "game/core/Music.h"
#include "game/core/Profiles.h"
#include "game/levelscreens/CongratulationsScreen.h"
#include "game/levelscreens/EndOfLevelScreen.h"
#include "game/levelscreens/MovieScreen.h"
#include "game/screens/MessageDialog.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/app/KApplication.h"
#include "kengine/font/KFont.h"

namespace levelscreens_test {
namespace {

using namespace fennicks::game;
using EndOfLevelTest = LevelScreenWorld;
using MovieTest = LevelScreenWorld;
using CongratulationsTest = LevelScreenWorld;

// Each 16-bit unit is cut down to a char, so the result is faithful only for ASCII text, which is
// what the expected strings here hold.
std::string Narrow(const KEngine::KUString& s) { return std::string(s.View().begin(), s.View().end()); }

// Sets every source of the eight rows to a different value, so a row that reads the wrong field
// shows up. The second half reopens the page for a quick game.
TEST_F(EndOfLevelTest, RowsShowTheRunRecord) {
  gameSession = GameSession{};
  gameSession.level = 1;
  gameSession.time = 59.2f;
  gameSession.secretsFound = 2;
  gameSession.secretsTotal = 3;
  gameSession.itemsCollected = 4;
  gameSession.itemsTotal = 5;
  gameSession.lives = 2;
  currentProfile->score = 1234;
  *LevelRecord(1) = ScoreRecord{7, KEngine::KUString(u"Ada"), 999};
  auto* screen = OpenScreen<EndOfLevelScreen>(false);
  // 59.2 seconds round up to 60 and show as 1:00. 4 of 5 items is a share of 0.8, which does not
  // pass the strict limit of 0.8, so the rank is Good and not Great. The last two rows come from
  // the record of level 1, set above.
  const char* values[8] = {"1234", "1:00", "2/3", "4/5", "2", "Good", "999", "Ada"};
  const std::int32_t ys[8] = {20, 50, 80, 110, 140, 185, 230, 260};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Narrow(screen->Value(i).Text()), values[i]) << i;
    EXPECT_EQ(screen->Value(i).X(), 210);
    EXPECT_EQ(screen->Caption(i).X(), 0);
    EXPECT_EQ(screen->Value(i).Y(), ys[i]);
  }
  EXPECT_EQ(Narrow(screen->Caption(0).Text()), "Score");
  EXPECT_EQ(screen->X(), 333);
  EXPECT_EQ(screen->Y(), 160);
  CloseAndSettle(screen);

  // A quick game shows 40 + 60 = 100. The profile's score is still 1234 here, so taking the wrong
  // source would fail.
  gameSession.quick = true;
  gameSession.score = 40;
  gameSession.quickScoreBase = 60;
  screen = OpenScreen<EndOfLevelScreen>(false);
  EXPECT_EQ(Narrow(screen->Value(0).Text()), "100") << "a quick game counts the session";
  CloseAndSettle(screen);
}

// Runs the four combinations of end cut-scenes and a finished run. The movie cases must end in the
// same two places as the cases without a movie, only one screen later.
TEST_F(EndOfLevelTest, KeyAfterTwoSecondsDecidesWhereTheRunGoes) {
  struct Case {
    bool endCutscenes;
    bool allDone;
    const char* event;  // or the screen that opens
  } cases[] = {
      {false, false, "world map"},
      {false, true, "congratulations"},
      {true, false, "movie"},
      {true, true, "movie"},
  };
  for (const Case& c : cases) {
    // Cleared in each pass because the checks below count exactly one hand-over.
    events.clear();
    gameSession = GameSession{};
    gameSession.level = 2;
    levelList[2].cutscenesAtEnd.clear();
    // The file does not exist, so the movie screen closes by itself and the chain moves on without
    // any playback.
    if (c.endCutscenes) levelList[2].cutscenesAtEnd = {"Data\\Movies\\missing.ogv"};
    auto* screen = OpenScreen<EndOfLevelScreen>(c.allDone);
    Settle();
    // Settle has already used part of the two seconds, and this key relies on that part being
    // shorter than the limit.
    Key('A');
    EXPECT_EQ(Find<EndOfLevelScreen>(), screen) << "a key in the first 2 seconds is ignored";
    // Two further seconds pass the limit however long Settle took.
    Run(2.0f);
    Key('A');
    Settle();
    EXPECT_EQ(Find<EndOfLevelScreen>(), nullptr);
    if (std::string(c.event) == "world map") {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0], "world map");
    } else if (std::string(c.event) == "congratulations") {
      auto* grats = Find<CongratulationsScreen>();
      ASSERT_NE(grats, nullptr);
      // The opener must be the HUD and not the results page, which is gone by now.
      EXPECT_EQ(grats->Opener(), hud);
      // Closing this page normally ends the run and resets the profile. The quit flag suppresses
      // that, and it is global, so it must be cleared again before the next case.
      KEngine::quitRequested = true;  // leave without handing over
      CloseAndSettle(grats);
      KEngine::quitRequested = false;
    } else {
      // The one movie cannot be opened: the chain ends at once, as the last
      // end cut-scene would.
      Settle();
      // The flag given to the results page has to survive the movie chain, since it picks the
      // screen that follows the last movie.
      if (c.allDone) {
        auto* grats = Find<CongratulationsScreen>();
        ASSERT_NE(grats, nullptr);
        KEngine::quitRequested = true;
        CloseAndSettle(grats);
        KEngine::quitRequested = false;
      } else {
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0], "world map");
      }
    }
  }
}

TEST_F(EndOfLevelTest, EscapeClosesOnceShown) {
  auto* screen = OpenScreen<EndOfLevelScreen>(false);
  Settle();
  // 27 is the Escape key. No two-second wait comes before it: Escape works as soon as the page is
  // shown, and it hands over to the world map like any other key.
  Key(27);
  Settle();
  EXPECT_EQ(Find<EndOfLevelScreen>(), nullptr) << screen;
  EXPECT_EQ(events, std::vector<std::string>{"world map"});
}

TEST_F(MovieTest, BeginChainPlaysEveryEntryThenOpensTheHudWithTheMusicDuckedUntilThen) {
  levelList[0].cutscenesAtBegin = {"Data\\Movies\\a.ogv", "Data\\Movies\\b.ogv"};
  ASSERT_FALSE(KEngine::duckActive);
  // Index 0 names the level whose list was filled above, and the last 0 starts at its first entry,
  // as the file name below confirms.
  auto* first = OpenScreen<MovieScreen>(hud, 0, false, false, 0);
  EXPECT_EQ(first->MovieFile(), "Data\\Movies\\a.ogv");
  EXPECT_TRUE(KEngine::duckHeld);
  EXPECT_EQ(first->State(), kClosing) << "a movie that cannot be opened closes its screen";
  EXPECT_EQ(overlaySpeed, 5.0f);
  std::vector<std::string> files;
  // The limit of 40 frames makes a chain that never ends fail the test instead of hanging it.
  for (int i = 0; i < 40 && events.empty(); ++i) {
    if (auto* m = Find<MovieScreen>()) {
      // A screen lives for several frames, so a name is stored only when it differs from the last
      // one. Two equal entries in a row would count once, which is why the list uses different
      // names.
      if (files.empty() || files.back() != m->MovieFile()) files.push_back(m->MovieFile());
      EXPECT_TRUE(KEngine::duckActive);
    }
    Step(kDt);
  }
  EXPECT_EQ(files, (std::vector<std::string>{"Data\\Movies\\a.ogv", "Data\\Movies\\b.ogv"}));
  // The recorder writes "hud, wrong opener" for any other opener, so this also proves that the HUD
  // was passed on.
  EXPECT_EQ(events, std::vector<std::string>{"hud"});
  EXPECT_FALSE(KEngine::duckActive);
  EXPECT_EQ(overlayDirection, kOverlayUncover);
}

TEST_F(MovieTest, ScreenCoversTheGuiInBlackAndQuittingOpensNothing) {
  // Two entries, so that a chain that carried on after quitting would have a second movie to open.
  levelList[0].cutscenesAtBegin = {"x.ogv", "y.ogv"};
  auto* movie = OpenScreen<MovieScreen>(hud, 0, false, false, 0);
  EXPECT_EQ(movie->Width(), 800);
  EXPECT_EQ(movie->Height(), 600);
  fixtures::RecordingCanvas canvas;
  movie->Draw(0, 0, &canvas);
  ASSERT_FALSE(canvas.calls.empty());
  EXPECT_EQ(canvas.calls[0].op, "FillRect");
  // The numbers are x, y, width and height, then red, green, blue and alpha: opaque black over the
  // whole 800 x 600.
  EXPECT_EQ(canvas.calls[0].args, (std::vector<float>{0, 0, 800, 600, 0, 0, 0, 1}));
  KEngine::quitRequested = true;
  Settle();
  EXPECT_EQ(Find<MovieScreen>(), nullptr);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(KEngine::duckHeld) << "quitting changes no music state";
}

TEST_F(CongratulationsTest, CreditsUntilTheFirstMissingIdentifier) {
  // The fixture's texts define CR_1 to CR_4, so the search stops at CR_5. The leading $ of the
  // first line is kept in the result.
  const std::vector<std::u16string> lines = LoadCreditLines();
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"$Team", u"Ada", u"Cy", u"Bo"}));
}

TEST_F(CongratulationsTest, CreditsScrollThroughTheBand) {
  auto* screen = OpenScreen<CongratulationsScreen>(hud);
  Settle();
  EXPECT_FALSE(backdropHidden);
  // The screen's clock already ran during Settle, so only the rest of the four seconds is added.
  Run(4.0f - screen->Time());  // s = 15 after 4 seconds
  fixtures::RecordingCanvas canvas;
  screen->Draw(0, 0, &canvas);
  // The band (0, 90, 800, 420) black at 0.6.
  bool band = false;
  for (const auto& c : canvas.calls)
    band |= c.op == "FillRect" && c.args == std::vector<float>{0, 90, 800, 420, 0, 0, 0, 0.6f};
  EXPECT_TRUE(band);
  // Lines from base = 510 - 35 - 15 = 460, 30 apart, while at or above 475.
  std::vector<float> lineYs;
  // The first quad of a call gives the height of its line of text. Calls without quads are skipped
  // because they have no position.
  for (const auto& c : canvas.calls)
    if (c.op == "DrawQuads" && !c.quads.empty()) lineYs.push_back(c.quads[0].y);
  // The press-key line at 555 - font height / 2, the heading at
  // (660 - font height) / 2 - 15, then the first credit line at 460; the
  // second, at 490, lies below 475 and ends the list.
  const float fh = KEngine::GetFont(KEngine::KString("Normal"))->GetHeight(KEngine::kDefaultTextStyle);
  // Exactly three: one more would mean that the credit line at 490 was drawn.
  ASSERT_EQ(lineYs.size(), 3u);
  EXPECT_FLOAT_EQ(lineYs[0], 555.0f - fh / 2.0f);
  EXPECT_FLOAT_EQ(lineYs[1], (660.0f - fh) / 2.0f - 15.0f);
  EXPECT_FLOAT_EQ(lineYs[2], 460.0f);
  KEngine::quitRequested = true;
  CloseAndSettle(screen);
}

// Plays the whole ending twice, without and with cheats. Cheating changes only the top-score
// entry: the second game still opens and the profile is still reset.
TEST_F(CongratulationsTest, KeyFromThreeSecondsAnnouncesNewLevelsAndClosingEndsTheRun) {
  for (bool cheated : {false, true}) {
    events.clear();
    // The table is global and keeps the score of the pass before. Emptied, it puts 5000 in place
    // 0.
    std::fill(std::begin(topScores), std::end(topScores), ScoreRecord{});
    currentProfile->cheatUsed = cheated;
    currentProfile->secondGame = false;
    currentProfile->score = 5000;
    currentProfile->level = 7;
    currentProfile->lives = 5;
    auto* screen = OpenScreen<CongratulationsScreen>(hud);
    Settle();
    Key('A');
    EXPECT_EQ(Find<MessageDialog>(), nullptr) << "before 3 seconds";
    // The extra frame carries the clock past three seconds even if the sum of the steps falls
    // slightly short.
    Run(3.0f - screen->Time() + kDt);
    Key('A');
    EXPECT_TRUE(currentProfile->secondGame);
    auto* notice = Find<MessageDialog>();
    ASSERT_NE(notice, nullptr);
    Settle();
    Click(notice->Button(0));
    // Closing the notice leads on to closing the page beneath it, so two rounds of settling are
    // given.
    Settle();
    Settle();
    EXPECT_EQ(Find<CongratulationsScreen>(), nullptr);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], cheated ? "top scores -1" : "top scores 0");
    EXPECT_EQ(topScores[0].score, cheated ? 0 : 5000);
    // Level, lives and score started at 7, 5 and 5000, so these values can only come from the
    // reset at the end of the run.
    EXPECT_EQ(currentProfile->level, 0);
    EXPECT_EQ(currentProfile->lives, 3);
    EXPECT_EQ(currentProfile->score, 0);
  }
}

}  // namespace
}  // namespace levelscreens_test
