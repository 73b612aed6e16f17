// The pause menu's commands and questions, and the lost-life decision, with
// the hand-overs made in the destructors.
#include <gtest/gtest.h>

#include "LevelScreenWorld.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/levelscreens/EndOfLevelScreen.h"
#include "game/levelscreens/LostLifeScreen.h"
#include "game/levelscreens/PauseMenuScreen.h"
#include "game/screens/MessageDialog.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/app/KApplication.h"
#include "kengine/input/KInput.h"

namespace levelscreens_test {
namespace {

using namespace fennicks::game;
using PauseTest = LevelScreenWorld;
using LostLifeTest = LevelScreenWorld;

// Freezes the world by hand, since no running level does it here. The tests then watch whether
// closing the menu clears the flag.
PauseMenuScreen* OpenPause(LevelScreenWorld& w) {
  worldFrozen = true;
  auto* menu = OpenScreen<PauseMenuScreen>(w.hud);
  w.Settle();
  return menu;
}

TEST_F(PauseTest, ButtonsCentredInTheWindowAndTheLevelDimmedBeneath) {
  PauseMenuScreen* menu = OpenPause(*this);
  EXPECT_EQ(menu->Width(), 260);
  EXPECT_EQ(menu->Height(), 240);
  // The buttons stand at 50, 85, 120 and 155, and their command ids count up from kResume in the
  // same order.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(menu->Button(i).X(), (260 - menu->Button(i).Width()) / 2);
    EXPECT_EQ(menu->Button(i).Y(), 50 + 35 * i);
    EXPECT_EQ(menu->Button(i).CommandId(), PauseMenuScreen::kResume + std::uint32_t(i));
  }
  EXPECT_EQ(overlayKind, kOverlayDim);
  EXPECT_EQ(overlayDirection, kOverlayCover);
  EXPECT_EQ(overlayLayer, 0);
}

TEST_F(PauseTest, ResumeAndEscapeUnfreezeAndHandOverNothing) {
  // Both ways out must leave the same state, so they share all the checks below.
  for (bool escape : {false, true}) {
    PauseMenuScreen* menu = OpenPause(*this);
    if (escape) Key(27);
    else Click(menu->Button(0));
    Settle();
    EXPECT_EQ(Find<PauseMenuScreen>(), nullptr) << escape;
    EXPECT_FALSE(worldFrozen);
    EXPECT_EQ(overlayDirection, kOverlayUncover);
    EXPECT_EQ(overlayLayer, 0);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(hud->State(), kShown);
  }
}

// Button 1 restarts and button 3 quits. Each asks first, and a case says which answer is clicked
// and what must be recorded, with a null event for nothing.
TEST_F(PauseTest, QuestionsActOnlyOnYes) {
  struct Case {
    int button;
    bool yes;
    bool cheated;
    const char* event;
  } cases[] = {
      {1, false, false, nullptr},      {1, true, false, "reload"},
      {3, false, false, nullptr},      {3, true, false, "top scores 0"},
      {3, true, true, "top scores -1"},  // cheats keep the score out of the table
  };
  for (const Case& c : cases) {
    events.clear();
    currentProfile->cheatUsed = c.cheated;
    currentProfile->score = 500;
    // An empty table guarantees place 0 for the score of 500 and lets the check at the end notice
    // a score entered by mistake.
    std::fill(std::begin(topScores), std::end(topScores), ScoreRecord{});
    PauseMenuScreen* menu = OpenPause(*this);
    Click(menu->Button(c.button));
    Settle();
    auto* dialog = Find<MessageDialog>();
    ASSERT_NE(dialog, nullptr);
    // In the dialog, button 0 is Yes and button 1 is No.
    Click(dialog->Button(c.yes ? 0 : 1));
    Settle();
    if (c.event == nullptr) {
      ASSERT_EQ(Find<PauseMenuScreen>(), menu) << "No leaves the menu open";
      EXPECT_TRUE(events.empty());
      EXPECT_TRUE(worldFrozen);
      // The menu is still open after No, so it is closed here to let the next case start with a
      // fresh one.
      CloseAndSettle(menu);
      continue;
    }
    EXPECT_EQ(Find<PauseMenuScreen>(), nullptr);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], c.event);
    // Only quitting without cheats enters the score. A restart leaves the table empty, whatever
    // the answer.
    EXPECT_EQ(topScores[0].score, c.button == 3 && !c.cheated ? 500 : 0);
  }
}

TEST_F(PauseTest, OptionsOpenOverTheMenu) {
  PauseMenuScreen* menu = OpenPause(*this);
  Click(menu->Button(2));
  // Checked without settling first: the request is made by the click itself, not when the menu
  // goes away.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "options");
}

TEST_F(PauseTest, NoHandOverWhileQuitting) {
  PauseMenuScreen* menu = OpenPause(*this);
  Click(menu->Button(3));
  Settle();
  Click(Find<MessageDialog>()->Button(0));
  // Set after Yes was clicked but before the menu has gone. The hand-over happens at destruction,
  // so it must look at the flag then, and the world stays frozen as well.
  KEngine::quitRequested = true;
  Settle();
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(worldFrozen);
}

TEST_F(LostLifeTest, KeysCountOnlyAfterTheDelay) {
  for (bool delay : {true, false}) {
    events.clear();
    auto* screen = OpenScreen<LostLifeScreen>(hud, delay);
    Settle();
    if (delay) {
      // Brings the clock to 2.75 seconds, which leaves room for the frames of the key press before
      // the limit of 3. The half second that follows then passes it.
      Run(2.75f - screen->Time());
      Key('A');
      EXPECT_EQ(Find<LostLifeScreen>(), screen) << "ignored in the first 3 seconds";
      Run(0.5f);
    }
    // Sent straight to the screen because Key would begin with a press, and the point is that a
    // release alone is enough.
    screen->OnKey({'A', KEngine::KeyEvent::kReleased});  // any key event counts
    EXPECT_EQ(screen->State(), kClosing);
    EXPECT_EQ(overlayDirection, kOverlayCover);
    Settle();
    EXPECT_EQ(Find<LostLifeScreen>(), nullptr) << delay;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "respawn");
    // The overlay covered the view while the screen closed. It opens again only with the respawn,
    // so the player does not see the level change.
    EXPECT_EQ(overlayDirection, kOverlayUncover);
  }
}

TEST_F(LostLifeTest, GameOverEndsAtTheTopScoresUnlessCheated) {
  for (bool cheated : {false, true}) {
    events.clear();
    // Negative lives mean game over. The profile's lives start at 0 so that the refill to 3 is
    // visible, and that refill is checked before any key, as it happens on opening.
    heroLives = -1;
    currentProfile->lives = 0;
    currentProfile->score = 700;
    currentProfile->cheatUsed = cheated;
    std::fill(std::begin(topScores), std::end(topScores), ScoreRecord{});
    OpenScreen<LostLifeScreen>(hud, false);
    EXPECT_EQ(currentProfile->lives, 3) << "ready for the next game";
    Settle();
    Key('A');
    Settle();
    ASSERT_EQ(events.size(), 1u);
    // Place -1 tells the table that there is no new entry to show.
    EXPECT_EQ(events[0], cheated ? "top scores -1" : "top scores 0");
    EXPECT_EQ(topScores[0].score, cheated ? 0 : 700);
  }
}

// Should the end-of-level page ever open over the HUD while the lost-life
// screen is up, it replaces that screen: the lost-life text goes (it would
// otherwise stay drawn over every page that follows, taking no key), and
// decides nothing on its way out: no respawn, no game over.
TEST_F(LostLifeTest, AScreenOpenedOverTheHudReplacesItAndNothingIsDecided) {
  // With 1 life the closing screen would respawn the player, and with -1 it would end the game.
  // Either would leave an event, so both must be tried.
  for (const std::int32_t lives : {1, -1}) {
    SCOPED_TRACE(lives);
    events.clear();
    heroLives = lives;
    auto* lost = OpenScreen<LostLifeScreen>(hud, false);
    Settle();
    ASSERT_EQ(lost->State(), kShown);
    // The page is given no opener here, yet it must end up with the HUD as its opener, which is
    // what makes it replace the lost-life screen.
    auto* end = OpenScreen<EndOfLevelScreen>(false);
    ASSERT_EQ(end->Opener(), hud);
    Settle();
    EXPECT_EQ(Find<LostLifeScreen>(), nullptr) << "the lost-life screen outlived the screen that replaced it";
    EXPECT_EQ(end->State(), kShown);
    EXPECT_EQ(hud->State(), kHidden);
    // The message is evaluated only on failure, when the list has at least one entry, so front()
    // is valid.
    EXPECT_TRUE(events.empty()) << events.front();
    KEngine::quitRequested = true;  // leave without handing over
    CloseAndSettle(end);
    KEngine::quitRequested = false;
  }
}

TEST_F(LostLifeTest, HeadingAndPressKeyLineAtTheirPlaces) {
  auto* screen = OpenScreen<LostLifeScreen>(hud, true);
  Settle();
  struct Case {
    std::int32_t lives;
    float at;
    const char* heading;
    bool pressKey;
  } cases[] = {{1, 2.0f, "IG_LOSTLIFE", false}, {1, 3.5f, "IG_LOSTLIFE", true}, {-1, 4.0f, "IG_GAMEOVER", true}};
  // All cases share one screen, so their times must rise: Run cannot go back. The lives change
  // under the open screen, and the heading has to follow at the next draw.
  for (const Case& c : cases) {
    heroLives = c.lives;
    Run(c.at - screen->Time());
    fixtures::RecordingCanvas canvas;
    screen->Draw(0, 0, &canvas);
    KEngine::KFont* font = screen->SelectFont(false);
    ASSERT_NE(font, nullptr);
    // The heading's first glyph at ((cw - width) / 2, 0.2 ch) at scale 1.6.
    const KEngine::TextStyle big{1, 1, 1, 1, 1.6f, 0};
    float w = 0.0f;
    const KEngine::KUString& heading = KEngine::KUString::GetLocal(KEngine::KString(c.heading));
    // Measuring with the same style the screen uses keeps the expected position right for
    // whichever font is loaded.
    font->MeasureText(big, heading.c_str(), &w, -1);
    std::vector<const fixtures::CanvasCall*> text;
    for (const auto& call : canvas.calls)
      if (call.op == "DrawQuads" && !call.quads.empty()) text.push_back(&call);
    ASSERT_EQ(text.size(), c.pressKey ? 2u : 1u) << c.at;
    EXPECT_NEAR(text[0]->quads[0].x, (800.0f - w) / 2.0f, 0.01f);
    // 0.2 x 600 = 120.
    EXPECT_NEAR(text[0]->quads[0].y, 120.0f, 0.01f);
    if (c.pressKey) {
      const KEngine::TextStyle small{1, 1, 1, 1, 0.6f, 0};
      font->MeasureText(small, KEngine::KUString::GetLocal(KEngine::KString("IG_PRESSKEY")).c_str(), &w, -1);
      EXPECT_NEAR(text[1]->quads[0].x, (800.0f - w) / 2.0f, 0.01f);
      // 0.8 x 600 = 480.
      EXPECT_NEAR(text[1]->quads[0].y, 480.0f, 0.01f);
      // Alpha 2 x (time - 3) during the half second after the delay.
      EXPECT_NEAR(text[1]->rgba[3], std::min(2.0f * (c.at - 3.0f), 1.0f), 0.07f);
    }
  }
}

}  // namespace
}  // namespace levelscreens_test
