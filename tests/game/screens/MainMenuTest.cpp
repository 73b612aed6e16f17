// The main menu's column for the profile's progress, its commands (what they
// open, when they ask first and what they reset), the hint bubble's timing
// and the quit question it opens instead of closing.
#include <string>
#include <vector>

#include "ScreenWorld.h"
#include "game/core/GameState.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/MessageDialog.h"
#include "game/screens/QuitQuestionScreen.h"
#include "game/ui/GameUiRoot.h"

namespace screens_test {
namespace {

using namespace fennicks::game;

class MainMenuTest : public ScreenWorld {
 protected:
  // Settles after opening, so the column is laid out and the fade-in is over before a test clicks
  // or measures.
  MainMenuScreen* Open() {
    auto* m = OpenScreen<MainMenuScreen>();
    Settle();
    return m;
  }
};

TEST_F(MainMenuTest, ANewProfileHidesContinueAndTheColumnStartsWithNewGame) {
  MainMenuScreen* m = Open();
  EXPECT_FALSE(m->Button(MainMenuScreen::kItemContinue).IsVisible());
  // Five rows 60 apart put the last at 240, and its 35 bring the height to 275. With Continue
  // shown there are six rows: 300 + 35 = 335.
  EXPECT_EQ(m->Height(), 275);
  EXPECT_EQ(m->Width(), 400);  // every text narrower than 300
  struct Row {
    int item, y;
  } rows[] = {{1, 0}, {2, 60}, {3, 120}, {4, 180}, {5, 240}};
  // Continue is hidden and takes up no row: item 1 moves up to the top of the column.
  for (const Row& r : rows) {
    EXPECT_EQ(m->Button(r.item).Y(), r.y) << r.item;
    // The 300-wide button and the 64 kept free on its left are centred together: (400 - 364) / 2 =
    // 18, and 18 + 64 = 82.
    EXPECT_EQ(m->Button(r.item).X(), (400 - 300 - 64) / 2 + 64);
  }
  // Centred beside the portrait (333, 237), then lifted to 100 above the bottom.
  EXPECT_EQ(m->X(), 333);
  // This gives 225, above the 237 that centring alone would give.
  EXPECT_EQ(m->Y(), 600 - 275 - 100);
  EXPECT_FALSE(m->Button(MainMenuScreen::kItemQuickGame).IsEnabled());
  EXPECT_EQ(m->ProfilesButton().Y(), 550);
  EXPECT_EQ(m->AboutButton().X(), 333 + 82);
}

TEST_F(MainMenuTest, AFinishedListShowsContinueWhichOpensTheWorldMap) {
  currentProfile->levelsCompleted = 3;
  quickGameLevelsOpened = 1;
  MainMenuScreen* m = Open();
  ASSERT_TRUE(m->Button(MainMenuScreen::kItemContinue).IsVisible());
  EXPECT_EQ(m->Height(), 335);
  EXPECT_EQ(m->Button(MainMenuScreen::kItemQuit).Y(), 300);
  EXPECT_TRUE(m->Button(MainMenuScreen::kItemQuickGame).IsEnabled());
  Click(m->Button(MainMenuScreen::kItemContinue));
  Click(m->Button(MainMenuScreen::kItemQuickGame));
  // Changed while the menu is open and without a new layout: Continue looks at the profile when it
  // is clicked. With the list unfinished it loads level 2 instead of opening the world map.
  currentProfile->levelsCompleted = 1;
  currentProfile->level = 2;
  Click(m->Button(MainMenuScreen::kItemContinue));
  Click(m->Button(MainMenuScreen::kItemOptions));
  Click(m->Button(MainMenuScreen::kItemTopScores));
  Click(m->AboutButton());
  Click(m->ProfilesButton());
  // The openings are recorded in the order of the clicks, so a command that opened nothing or
  // opened twice would shift the list.
  EXPECT_EQ(opened, (std::vector<std::string>{"world map", "world map quick", "loading 2", "options", "top -1",
                                              "about", "profiles"}));
}

TEST_F(MainMenuTest, NewGameStartsAtOnceWithoutProgressAndAsksFirstWithIt) {
  MainMenuScreen* m = Open();
  // A level reached, a score and a lost life do not make the menu ask; no level is completed yet,
  // so New Game resets all three at once. The question comes below, where levelsCompleted is 2.
  currentProfile->level = 1;
  currentProfile->score = 500;
  currentProfile->lives = 1;
  Click(m->Button(MainMenuScreen::kItemNewGame));
  EXPECT_EQ(opened, std::vector<std::string>{"loading 0"});
  EXPECT_EQ(currentProfile->level, 0);
  EXPECT_EQ(currentProfile->score, 0);
  EXPECT_EQ(currentProfile->lives, 3);

  // No is tried first and must leave the progress alone; Yes then has to wipe it. The progress is
  // set again in each round, and the record of openings is cleared.
  for (bool yes : {false, true}) {
    opened.clear();
    currentProfile->levelsCompleted = 2;
    currentProfile->level = 2;
    Click(m->Button(MainMenuScreen::kItemNewGame));
    MessageDialog* box = Find<MessageDialog>();
    ASSERT_NE(box, nullptr);
    // While the question is up nothing may have been started.
    EXPECT_TRUE(opened.empty());
    Settle();
    // Button 0 is Yes and button 1 is No.
    Click(box->Button(yes ? 0 : 1));
    Settle();
    EXPECT_EQ(opened, yes ? std::vector<std::string>{"loading 0"} : std::vector<std::string>{});
    EXPECT_EQ(currentProfile->levelsCompleted, yes ? 0 : 2);
    EXPECT_EQ(currentProfile->level, yes ? 0 : 2);
    // The menu is back in either case, after Yes as well as after No.
    EXPECT_EQ(m->State(), kShown);
  }
}

TEST_F(MainMenuTest, ReturningFromAPageLaysTheColumnOutForTheNewProgress) {
  MainMenuScreen* m = Open();
  ASSERT_FALSE(m->Button(MainMenuScreen::kItemContinue).IsVisible());
  Click(m->Button(MainMenuScreen::kItemQuit));
  auto* q = Find<QuitQuestionScreen>();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Opener(), m);
  Settle();
  EXPECT_EQ(m->State(), kHidden);
  // Changed while the menu is hidden behind the question. The column was laid out for a new
  // profile, so Continue can appear only if the layout is done again on the way back.
  currentProfile->level = 1;  // as after the first level
  Click(q->NoButton());
  Settle();
  EXPECT_TRUE(m->Button(MainMenuScreen::kItemContinue).IsVisible());
  EXPECT_EQ(m->Height(), 335);
}

TEST_F(MainMenuTest, TheHintBubbleWaitsAQuarterSecondAndFollowsTheHoveredButton) {
  currentProfile->favouriteCharacter = 1;
  MainMenuScreen* m = Open();
  const MenuButton& options = m->Button(MainMenuScreen::kItemOptions);
  KEngine::input.SetMousePosition(m->X() + options.X() + 10, m->Y() + options.Y() + 10);
  Step(kDt);
  EXPECT_EQ(m->HoveredItem(), MainMenuScreen::kItemOptions);
  // The text is set in the first step of hovering, before the bubble can be seen.
  EXPECT_EQ(std::u16string(m->HintBox().Lines().front().text.View()), u"Hint: OPTIONS");
  Steps(3, kDt);  // 0.25 s: the fade is back at 0, nothing shown yet
  EXPECT_NEAR(m->HintFade(), 0.0f, 1e-6f);
  EXPECT_EQ(m->HintBox().Alpha(), 0.0f);
  // Half a second more takes the hint from invisible to fully opaque.
  Steps(8, kDt);
  EXPECT_FLOAT_EQ(m->HintBox().Alpha(), 1.0f);
  const MenuButton& quit = m->Button(MainMenuScreen::kItemQuit);
  KEngine::input.SetMousePosition(m->X() + quit.X() + 10, m->Y() + quit.Y() + 10);
  Step(kDt);
  EXPECT_EQ(std::u16string(m->HintBox().Lines().front().text.View()), u"Hint: QUIT");
  // Moving straight to another button changes the text and keeps the bubble fully shown; the wait
  // is not started again.
  EXPECT_FLOAT_EQ(m->HintBox().Alpha(), 1.0f);
}

}  // namespace
}  // namespace screens_test
