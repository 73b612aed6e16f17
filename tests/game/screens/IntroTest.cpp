// The intro plays the settings' items in order, skips what cannot start,
// speeds up on key presses, and hands over to the main menu (and the
// new-profile dialog when there is no profile) when it ends.
#include <string>
#include <vector>

#include "ScreenWorld.h"
#include "game/core/Music.h"
#include "game/core/Settings.h"
#include "game/screens/IntroScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/NewProfileScreen.h"
#include "game/ui/GameUiRoot.h"
#include "game/ui/UiCursor.h"

namespace screens_test {
namespace {

using namespace fennicks::game;

class IntroTest : public ScreenWorld {
 protected:
  void SetUp() override {
    ScreenWorld::SetUp();
  }
  // Entries have to be added before the intro screen is opened, because it builds its items from
  // the settings at that point.
  void Add(IntroItemKind kind, std::string name) { gameSettings.intros.push_back(IntroEntry{kind, std::move(name)}); }
};

TEST_F(IntroTest, ItemsAreMadeInTheListedOrderAndAForeignBuiltInIsIgnored) {
  Add(IntroItemKind::Image, "Data\\Gfx\\Ui\\Comix_Bubble.tga");
  Add(IntroItemKind::BuiltIn, "Somebody");
  Add(IntroItemKind::Flash, "Data\\Movies\\Intro.ogv");
  Add(IntroItemKind::BuiltIn, "KestrumGames");
  auto* intro = OpenScreen<IntroScreen>();
  // Four entries give three items: the unknown built-in is dropped while the list is built, so the
  // movie follows the picture directly at index 1.
  ASSERT_EQ(intro->Items().size(), 3u);
  EXPECT_NE(dynamic_cast<IntroImage*>(intro->Items()[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<IntroVideo*>(intro->Items()[1].get()), nullptr);
  EXPECT_NE(dynamic_cast<IntroStudioLogo*>(intro->Items()[2].get()), nullptr);
  EXPECT_FALSE(uiCursor->visible);
  EXPECT_TRUE(intro->IsVisible());  // no fade-in of its own
}

TEST_F(IntroTest, KeyPressesSpeedThePictureUpAndTheFactorResetsForTheNextItem) {
  Add(IntroItemKind::Image, "Data\\Gfx\\Ui\\Comix_Bubble.tga");
  Add(IntroItemKind::Image, "Data\\Gfx\\Ui\\ArrowRight.tga");
  auto* intro = OpenScreen<IntroScreen>();
  Step(kDt);
  ASSERT_EQ(intro->Current(), 0);
  auto* picture = static_cast<IntroImage*>(intro->Items()[0].get());
  // The first step only starts the item. Its clock still stands at its starting value of -0.5.
  EXPECT_FLOAT_EQ(picture->time, -0.5f);
  PressKey(27);  // pressed in the first step, released in the second
  EXPECT_EQ(intro->Speed(), 4.0f);
  // The factor already counts in the step of the press: two steps of 1/16 s at four times the
  // speed add 0.5 and bring the clock to 0.
  EXPECT_FLOAT_EQ(picture->time, -0.5f + 2 * kDt * 4);
  PressKey(32);
  // Factors multiply, 4 * 4 = 16, so each step now adds a whole second.
  EXPECT_EQ(intro->Speed(), 16.0f);
  // 5.5 s of picture at 16 times speed: 0.34 s.
  Steps(5, kDt);
  EXPECT_EQ(intro->Current(), 1);
  // The second press brought the clock to 2, so three of these five steps reach the end at 5. The
  // next picture then starts at normal speed and is still running.
  EXPECT_EQ(intro->Speed(), 1.0f);
}

TEST_F(IntroTest, AnItemThatCannotStartIsPassedOverInTheSameFrame) {
  Add(IntroItemKind::Image, "Data\\Gfx\\Ui\\NoSuchPicture.tga");
  Add(IntroItemKind::Image, "Data\\Gfx\\Ui\\ArrowRight.tga");
  auto* intro = OpenScreen<IntroScreen>();
  // One step is enough to reach index 1, so a picture that is missing costs no frame.
  Step(kDt);
  EXPECT_EQ(intro->Current(), 1);
}

TEST_F(IntroTest, AMovieThatCannotOpenShowsOneWhiteFrameAndEnds) {
  Add(IntroItemKind::Flash, "Data\\Movies\\Missing.ogv");
  auto* intro = OpenScreen<IntroScreen>();
  Step(kDt);
  auto canvas = Render();
  const auto fills = canvas.Of("FillRect");
  ASSERT_GE(fills.size(), 2u);
  // Position, size and colour of the last fill: opaque white over the whole 800 x 600 screen, on
  // top of the fills drawn earlier.
  EXPECT_EQ(fills.back().args, (std::vector<float>{0, 0, 800, 600, 1, 1, 1, 1}));
  // Unlike a missing picture, a missing movie does start, so the intro is still open after the
  // first step and closes in the second.
  ASSERT_EQ(Find<IntroScreen>(), intro);
  Step(kDt);
  EXPECT_EQ(Find<IntroScreen>(), nullptr);
  EXPECT_NE(Find<MainMenuScreen>(), nullptr);
}

TEST_F(IntroTest, WithoutProfilesTheEndOpensTheNewProfileDialogOverTheMainMenu) {
  gameSettings.noMusic = true;
  // No entries were added, so the list is empty and the intro ends in its first step.
  OpenScreen<IntroScreen>();
  Step(kDt);
  auto* menu = Find<MainMenuScreen>();
  auto* dialog = Find<NewProfileScreen>();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Opener(), menu);
  // There is no profile to go back to, so the dialog's back button offers to quit instead.
  EXPECT_EQ(std::u16string(dialog->BackButton().Text().View()), u"Quit");
  EXPECT_TRUE(uiCursor->visible);
}

TEST_F(IntroTest, WithAProfileOnlyTheMainMenuOpens) {
  PlayerProfile* p = NewProfile(currentProfile, false);
  p->name = KEngine::KUString(u"Tamsin");
  // The profile has to be in place before the intro ends, as that is when the dialog is opened or
  // left out.
  SelectProfile(p);
  OpenScreen<IntroScreen>();
  Step(kDt);
  EXPECT_NE(Find<MainMenuScreen>(), nullptr);
  EXPECT_EQ(Find<NewProfileScreen>(), nullptr);
}

}  // namespace
}  // namespace screens_test
