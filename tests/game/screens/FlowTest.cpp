// The front end driven like a player with scripted input at a fixed step:
// the intro's picture, the first-run dialog (typing a name, picking a
// character, Enter), the main menu, and out through the quit question.
#include <string>

#include "ScreenWorld.h"
#include "game/core/Settings.h"
#include "game/screens/IntroScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/NewProfileScreen.h"
#include "game/screens/QuitQuestionScreen.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/app/KApplication.h"

namespace screens_test {
namespace {

using namespace fennicks::game;

class FlowTest : public ScreenWorld {};

TEST_F(FlowTest, FromTheIntroThroughTheFirstProfileToTheMainMenuAndOutThroughTheQuitQuestion) {
  gameSettings.intros.push_back(IntroEntry{IntroItemKind::Image, "Data\\Gfx\\Ui\\Comix_Bubble.tga"});
  OpenScreen<IntroScreen>();
  // The picture runs 5.5 s; a key press makes the rest four times as fast.
  Steps(16, kDt);
  ASSERT_NE(Find<IntroScreen>(), nullptr);
  PressKey(' ');
  int frames = 0;
  while (Find<IntroScreen>() && frames < 100) Step(kDt), ++frames;
  // Started at -0.5, 15 frames at 1/16 s, two at four times: 0.9375 s; the
  // 4.0625 s left take 17 frames at 0.25 s.
  EXPECT_EQ(frames, 17);

  auto* menu = Find<MainMenuScreen>();
  auto* dialog = Find<NewProfileScreen>();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(dialog, nullptr);
  Settle();
  EXPECT_EQ(menu->State(), kHidden);
  EXPECT_EQ(dialog->State(), kShown);

  Type(u"Ваня_7");
  Click(dialog->Arrow(1));
  EXPECT_EQ(backdropCharacter, 1);
  KEngine::input.OnKeyDown(0x0D);  // Enter in the name box
  Step(kDt);
  KEngine::input.OnKeyUp(0x0D);
  Settle();
  EXPECT_EQ(Find<NewProfileScreen>(), nullptr);
  EXPECT_EQ(menu->State(), kShown);
  EXPECT_EQ(backdropCharacter, -1);
  ASSERT_NE(currentProfile, nullptr);
  EXPECT_EQ(std::u16string(currentProfile->name.View()), u"Ваня_7");
  EXPECT_EQ(currentProfile->favouriteCharacter, 1);
  EXPECT_FALSE(currentProfile->guest);

  Click(menu->Button(MainMenuScreen::kItemQuit));
  auto* question = Find<QuitQuestionScreen>();
  ASSERT_NE(question, nullptr);
  Settle();
  Click(question->YesButton());
  for (int i = 0; i < 10 && !KEngine::quitRequested; ++i) Step(kDt);
  EXPECT_TRUE(KEngine::quitRequested);
  EXPECT_EQ(Find<QuitQuestionScreen>(), nullptr);
  EXPECT_NE(Find<MainMenuScreen>(), nullptr);  // the menu stays until shutdown
}

}  // namespace
}  // namespace screens_test
