/*
 * Walks the opening pages with posted input, waiting after each hand-over for the screen that
 * should follow. The checks are fatal only to the function they stand in, so callers wrap these
 * calls in ASSERT_NO_FATAL_FAILURE to stop as well.
 */
#include "FrontEnd.h"

#include <gtest/gtest.h>

#include <string>

#include "game/core/Profiles.h"
#include "game/screens/IntroScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/NewProfileScreen.h"

namespace e2e {

using namespace fennicks::game;

void PassIntro(GameDriver& game) {
  ASSERT_NE(GameDriver::Find<IntroScreen>(), nullptr) << GameDriver::OpenScreens();
  // Seventy frames at 1/60 s are about 1.17 s, just past the first second; the key that follows is
  // the space bar.
  game.Step(70);
  game.Key(0x20);
  ASSERT_TRUE(game.WaitGone<IntroScreen>("the intro"));
}

void CreateFirstProfile(GameDriver& game, std::u16string_view name, int nextCharacter, std::int32_t difficulty) {
  auto* dialog = game.WaitShown<NewProfileScreen>("the first-run profile dialog");
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(GameDriver::Find<MainMenuScreen>(), nullptr);
  game.Type(name);
  for (int i = 0; i < nextCharacter; ++i) game.Click(dialog->Arrow(1));
  // The button steps through the difficulties, so the loop gives up after three clicks and the
  // assertion below reports a value never reached.
  for (int i = 0; i < 3 && dialog->Difficulty() != difficulty; ++i) game.Click(dialog->DifficultyButton());
  ASSERT_EQ(dialog->Difficulty(), difficulty);
  game.Click(dialog->OkButton());
  ASSERT_TRUE(game.WaitGone<NewProfileScreen>("the profile dialog"));
  ASSERT_NE(game.WaitShown<MainMenuScreen>("the main menu"), nullptr);
  ASSERT_NE(currentProfile, nullptr);
  EXPECT_FALSE(currentProfile->guest);
  EXPECT_EQ(std::u16string(currentProfile->name.View()), name);
  EXPECT_EQ(currentProfile->favouriteCharacter, nextCharacter);
  EXPECT_EQ(currentProfile->difficulty, difficulty);
}

}  // namespace e2e
