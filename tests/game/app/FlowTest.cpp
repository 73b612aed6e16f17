// The whole game on the generated data, driven like a player through window
// messages at a fixed step: the studio logo (sped up by a key), the first-run
// profile dialog (a name typed, a character picked, Enter), the main menu,
// and out through the quit question; the new profile is on disk afterwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "GameRig.h"
#include "game/core/Profiles.h"
#include "game/screens/IntroScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/NewProfileScreen.h"
#include "game/screens/QuitQuestionScreen.h"
#include "game/ui/GameUiRoot.h"
#include "game/ui/Screen.h"
#include "kengine/app/KApplication.h"
#include "win32/fileapi.h"
#include "windows.h"

namespace {

using namespace fennicks::game;
using gametest::GameRig;

constexpr unsigned kStepMs = 50;

class Player {
 public:
  explicit Player(GameRig& rig) : rig_(rig) {}

  template <class T>
  T* Find() {
    for (Screen* s = OpenScreenList.Head(); s; s = ScreenList::Next(s))
      if (auto* t = dynamic_cast<T*>(s)) return t;
    return nullptr;
  }
  void Step(int frames = 1) { rig_.Frames(frames, kStepMs); }
  // Frames until no screen fades.
  void Settle() {
    for (int i = 0; i < 100; ++i) {
      bool fading = false;
      for (Screen* s = OpenScreenList.Head(); s; s = ScreenList::Next(s))
        fading |= s->State() != kShown && s->State() != kHidden;
      if (!fading) return;
      Step();
    }
  }
  void Post(UINT message, WPARAM w, LPARAM l = 0) { PostMessageA(rig_.Window(), message, w, l); }
  void Key(WPARAM key) {
    Post(WM_KEYDOWN, key);
    Step();
    Post(WM_KEYUP, key);
    Step();
  }
  void Type(std::u16string_view text) {
    for (char16_t c : text) Post(WM_CHAR, c);
    Step();
  }
  // A left click at the widget's centre, in window pixels.
  void Click(const KEngine::GuiItem& item) {
    float x = float(item.Width()) / 2, y = float(item.Height()) / 2;
    for (const KEngine::GuiItem* i = &item; i; i = i->Parent()) x += float(i->X()), y += float(i->Y());
    const LPARAM at = MAKELPARAM(int(x / uiRoot.ScaleX()), int(y / uiRoot.ScaleY()));
    Post(WM_MOUSEMOVE, 0, at);
    Step();
    Post(WM_LBUTTONDOWN, 1, at);
    Step();
    Post(WM_LBUTTONUP, 0, at);
    Step();
  }

 private:
  GameRig& rig_;
};

TEST(Flow, FromTheIntroThroughTheFirstProfileToTheMainMenuAndOutThroughTheQuitQuestion) {
  GameRig rig;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  Player player(rig);
  ASSERT_NE(player.Find<IntroScreen>(), nullptr);
  // The logo runs 7.5 s; after one second a key makes the rest four times as fast.
  player.Step(20);
  ASSERT_NE(player.Find<IntroScreen>(), nullptr);
  player.Key(' ');
  int frames = 0;
  while (player.Find<IntroScreen>() != nullptr && frames < 200) player.Step(), ++frames;
  // 1.1 s at speed 1 (two of them with the key), 6.4 s left at 0.2 s a frame.
  EXPECT_LE(frames, 34);
  auto* menu = player.Find<MainMenuScreen>();
  auto* dialog = player.Find<NewProfileScreen>();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(dialog, nullptr) << "no profile yet: the first-run dialog opens";
  player.Settle();
  EXPECT_EQ(dialog->State(), kShown);

  player.Type(u"Лиса_7");
  player.Click(dialog->Arrow(1));
  player.Key(0x0D);  // Enter in the name box
  player.Settle();
  EXPECT_EQ(player.Find<NewProfileScreen>(), nullptr);
  EXPECT_EQ(menu->State(), kShown);
  ASSERT_NE(currentProfile, nullptr);
  EXPECT_EQ(std::u16string(currentProfile->name.View()), u"Лиса_7");
  EXPECT_EQ(currentProfile->favouriteCharacter, 1);
  EXPECT_FALSE(currentProfile->guest);
  const std::string profileFile = ProfileFilePath(currentProfile->name);

  player.Click(menu->Button(MainMenuScreen::kItemQuit));
  auto* question = player.Find<QuitQuestionScreen>();
  ASSERT_NE(question, nullptr);
  player.Settle();
  player.Click(question->YesButton());
  for (int i = 0; i < 20 && !KEngine::quitRequested; ++i) player.Step();
  EXPECT_TRUE(KEngine::quitRequested);
  rig.Stop();
  // Shutdown saved the profile list and the new player's file.
  EXPECT_TRUE(std::filesystem::exists(rig.UserFolder() / "Profiles.xml"));
  ASSERT_FALSE(profileFile.empty());
  EXPECT_TRUE(std::filesystem::exists(win32::ResolveWindowsPath(profileFile))) << profileFile;
}

}  // namespace
