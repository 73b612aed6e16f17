#include "LevelRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "fennicks/datagen/SampleLevels.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/hud/HudScreen.h"
#include "game/hud/LoadingScreen.h"
#include "game/level/Level.h"
#include "game/levelscreens/CongratulationsScreen.h"
#include "game/levelscreens/EndOfLevelScreen.h"
#include "game/levelscreens/MovieScreen.h"
#include "game/levelscreens/WorldMapScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/MessageDialog.h"

namespace e2e {

namespace sample = fennicks::datagen::sample;
using namespace fennicks::game;

namespace {

std::string LevelName(std::int32_t level) { return "level " + std::to_string(level); }

// The text of a label, ASCII only.
std::string Text(const KEngine::GuiLabel& label) {
  const auto view = label.Text().View();
  return std::string(view.begin(), view.end());
}

// Waits for a screen of type T to be shown, passing every cut-scene on the
// way with a key once it plays. Each cut-scene of `level`'s list (begin or
// end) must have opened its movie and been shown before T counts: a movie
// that fails to open closes unseen and fails the wait.
template <class T>
T* PastCutscenes(GameDriver& game, const std::string& what, std::int32_t level, bool end) {
  const std::vector<std::string>* list = CutsceneList(level, end);
  const std::size_t expected = list != nullptr && moviesOnDisk ? list->size() : 0;
  std::vector<std::int32_t> shown;  // indices of the cut-scenes seen playing
  const MovieScreen* opened = nullptr;
  for (int i = 0; i < GameDriver::kWaitFrames; ++i) {
    auto* found = GameDriver::Find<T>();
    if (found != nullptr && found->State() == kShown) {
      EXPECT_EQ(shown.size(), expected) << "cut-scenes shown on the way to " << what;
      for (std::size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(shown[k], std::int32_t(k)) << what;
      return found;
    }
    auto* movie = GameDriver::Find<MovieScreen>();
    if (movie != nullptr && movie != opened) {
      opened = movie;
      EXPECT_EQ(movie->EndCutscenes(), end) << what;
      EXPECT_EQ(movie->Opened(), moviesOnDisk) << "the movie '" << movie->MovieFile() << "' on the way to " << what;
    }
    const bool fresh = movie != nullptr && (shown.empty() || shown.back() != movie->Index());
    if (fresh && movie->State() == kShown && movie->Opened()) {
      shown.push_back(movie->Index());
      game.Key(kKeySpace);
    } else {
      game.Step();
    }
  }
  ADD_FAILURE() << "waited for " << what << "; open screens: " << GameDriver::OpenScreens();
  return nullptr;
}

}  // namespace

bool moviesOnDisk = true;

bool SampleLevelsPresent() {
  const auto& list = levelList;
  if (list.size() != std::size(sample::kLevels)) return false;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].file != sample::kLevels[i]->file) return false;
  return true;
}

ClassPlayer* Hero() { return dynamic_cast<ClassPlayer*>(hero.Get()); }
float HeroX() { return Hero() != nullptr ? Hero()->Position()[0] : NAN; }
float HeroY() { return Hero() != nullptr ? Hero()->Position()[1] : NAN; }

HudScreen* EnterLevel(GameDriver& game, std::int32_t level) {
  auto* loading = game.WaitShown<LoadingScreen>("the loading screen of " + LevelName(level));
  if (loading == nullptr) return nullptr;
  // Shown means built: the run record is filled and the level stands.
  EXPECT_EQ(loading->level, level);
  EXPECT_EQ(gameSession.level, level);
  EXPECT_TRUE(loading->pressKey.IsVisible());
  EXPECT_FALSE(loading->loading.IsVisible());
  EXPECT_NE(levelRoot, nullptr);
  EXPECT_NE(Hero(), nullptr);
  game.Key(kKeySpace);
  auto* hud = PastCutscenes<HudScreen>(game, "the HUD of " + LevelName(level), level, false);
  if (hud == nullptr) return nullptr;
  EXPECT_EQ(gameState, kPlaying);
  // The first level of a new game waits on the controls tip, the world frozen.
  if (level == 0 && !gameSession.quick) {
    EXPECT_TRUE(hud->tipShown && hud->tipModal);
    game.Step();  // the tip panel freezes the world in the HUD's next update
    EXPECT_TRUE(worldFrozen);
    game.Key(kKeyEnter);  // bound to no action of the hero
  }
  if (!game.WaitUntil([] { return !worldFrozen; }, "play to run in " + LevelName(level))) return nullptr;
  return hud;
}

void FinishLevel(GameDriver& game, const RunTotals& run, bool last) {
  auto* end = game.WaitShown<EndOfLevelScreen>("the end-of-level screen");
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(gameState, kLevelOver);
  EXPECT_TRUE(worldFrozen);
  // The profile already holds the run's score so far and has moved on.
  EXPECT_EQ(Text(end->Value(0)), std::to_string(run.score));
  EXPECT_EQ(Text(end->Value(6)), std::to_string(run.levelScores.back()));
  EXPECT_EQ(currentProfile->score, run.score);
  EXPECT_EQ(currentProfile->level, run.levels);
  EXPECT_EQ(currentProfile->levelsCompleted, run.levels);
  // Keys count only after two seconds.
  game.Key(kKeySpace);
  EXPECT_EQ(GameDriver::Find<EndOfLevelScreen>(), end);
  ASSERT_TRUE(game.WaitUntil([&] { return end->Time() > 2.0f; }, "the end-of-level screen's two seconds"));
  game.Key(kKeySpace);
  ASSERT_TRUE(game.WaitGone<EndOfLevelScreen>("the end-of-level screen"));

  if (last) {
    auto* grats = PastCutscenes<CongratulationsScreen>(game, "the congratulations", run.levels - 1, true);
    ASSERT_NE(grats, nullptr);
    ASSERT_TRUE(game.WaitUntil([&] { return grats->Time() > 3.0f; }, "the congratulations' three seconds"));
    game.Key(kKeySpace);
    auto* notice = game.WaitShown<MessageDialog>("the new levels notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(currentProfile->secondGame);
    game.Click(notice->Button(0));
    ASSERT_TRUE(game.WaitGone<CongratulationsScreen>("the congratulations"));
    return;
  }
  auto* map = game.WaitShown<WorldMapScreen>("the world map after " + LevelName(run.levels - 1));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(gameState, kNotInLevel);
  EXPECT_EQ(currentHud, nullptr);
  EXPECT_FALSE(map->QuickGame());
  // The levels done and the next one are open; the next is chosen and Start
  // reads "continue".
  EXPECT_EQ(map->Selected(), run.levels);
  ASSERT_EQ(map->Pins().size(), std::size_t(run.levels + 1));
  for (const auto& pin : map->Pins()) EXPECT_TRUE(pin.sprite);
  EXPECT_EQ(map->StartButton().Text().View(), KEngine::KUString::GetLocal(KEngine::KString("WM_CONTINUE")).View());
  game.CentrePointer();
  game.Key(kKeyEnter);
  ASSERT_TRUE(game.WaitGone<WorldMapScreen>("the world map"));
}

void PlayEveryLevel(GameDriver& game, RunTotals& run) {
  ASSERT_TRUE(SampleLevelsPresent()) << "the generated level list is not the sample levels' list";
  // The cut-scenes the run must see: the meadow's at its begin, the sky's at its end.
  ASSERT_NE(CutsceneList(0, false), nullptr);
  ASSERT_EQ(CutsceneList(0, false)->size(), 1u);
  ASSERT_EQ(CutsceneList(2, true)->size(), 1u);
  auto* menu = GameDriver::Find<MainMenuScreen>();
  ASSERT_NE(menu, nullptr);
  game.Click(menu->Button(MainMenuScreen::kItemNewGame));
  ASSERT_NE(EnterLevel(game, 0), nullptr);
  ASSERT_NO_FATAL_FAILURE(PlayMeadow(game, run));
  ASSERT_NO_FATAL_FAILURE(FinishLevel(game, run, false));
  ASSERT_NE(EnterLevel(game, 1), nullptr);
  ASSERT_NO_FATAL_FAILURE(PlayForest(game, run));
  ASSERT_NO_FATAL_FAILURE(FinishLevel(game, run, false));
  ASSERT_NE(EnterLevel(game, 2), nullptr);
  ASSERT_NO_FATAL_FAILURE(PlaySky(game, run));
  ASSERT_NO_FATAL_FAILURE(FinishLevel(game, run, true));
}

}  // namespace e2e
