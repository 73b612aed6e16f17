// The main menu clicked through window messages that one frame takes in
// together, as a slow frame does: a click is judged where the pointer was as
// the button went down and up, not where the pointer is by the frame.
#include <gtest/gtest.h>

#include <string>

#include "GameRig.h"
#include "game/hud/LoadingScreen.h"
#include "game/screens/IntroScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/NewProfileScreen.h"
#include "game/screens/QuitQuestionScreen.h"
#include "game/ui/GameUiRoot.h"
#include "game/ui/Screen.h"
#include "windows.h"

namespace clickflow {

using namespace fennicks::game;
using gametest::GameRig;

constexpr unsigned kStepMs = 50;
constexpr WPARAM kLeftHeld = 0x1;  // the key-state flag of a held left button

class Menu {
 public:
  explicit Menu(GameRig& rig) : rig_(rig) {}

  template <class T>
  T* Find() {
    for (Screen* s = OpenScreenList.Head(); s; s = ScreenList::Next(s))
      if (auto* t = dynamic_cast<T*>(s)) return t;
    return nullptr;
  }
  void Step(int frames = 1) { rig_.Frames(frames, kStepMs); }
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
  // Past the studio logo and the first-run dialog, to the main menu.
  MainMenuScreen* Open() {
    Step(20);
    Post(WM_KEYDOWN, ' ');
    Step();
    Post(WM_KEYUP, ' ');
    Step();
    for (int i = 0; i < 200 && Find<IntroScreen>() != nullptr; ++i) Step();
    if (Find<NewProfileScreen>() == nullptr) return nullptr;
    Settle();
    for (char16_t c : std::u16string(u"Ann")) Post(WM_CHAR, c);
    Step();
    Post(WM_KEYDOWN, 0x0D);
    Step();
    Post(WM_KEYUP, 0x0D);
    Step();
    Settle();
    return Find<NewProfileScreen>() == nullptr ? Find<MainMenuScreen>() : nullptr;
  }
  // The widget's centre in window pixels.
  LPARAM At(const KEngine::GuiItem& item) const {
    float x = float(item.Width()) / 2, y = float(item.Height()) / 2;
    for (const KEngine::GuiItem* i = &item; i; i = i->Parent()) x += float(i->X()), y += float(i->Y());
    return MAKELPARAM(int(x / uiRoot.ScaleX()), int(y / uiRoot.ScaleY()));
  }

 private:
  GameRig& rig_;
};

// Press and release on New game and at once a move onto Quit, all before one
// frame: New game starts the game, and Quit asks nothing.
TEST(ClickFlow, AClickThatThePointerLeavesWithinTheFrameLandsOnTheItemClicked) {
  GameRig rig;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  Menu menu(rig);
  MainMenuScreen* main = menu.Open();
  ASSERT_NE(main, nullptr);
  const LPARAM newGame = menu.At(main->Button(MainMenuScreen::kItemNewGame));
  const LPARAM quit = menu.At(main->Button(MainMenuScreen::kItemQuit));
  menu.Post(WM_MOUSEMOVE, 0, newGame);
  menu.Step();
  menu.Post(WM_LBUTTONDOWN, kLeftHeld, newGame);
  menu.Post(WM_LBUTTONUP, 0, newGame);
  menu.Post(WM_MOUSEMOVE, 0, quit);
  menu.Step(4);
  EXPECT_NE(menu.Find<LoadingScreen>(), nullptr) << "New game was not clicked";
  EXPECT_EQ(menu.Find<QuitQuestionScreen>(), nullptr) << "the click went to where the pointer went";
}

}  // namespace clickflow
