// The whole game on the generated data, driven like a player through window
// messages at a fixed step: the studio logo (sped up by a key), the first-run
// profile dialog (a name typed, a character picked, Enter), the main menu,
// and out through the quit question; the new profile is on disk afterwards.
// The main menu's hints, read off the drawn frames at every listed mode. A
// click the pointer leaves within one frame, judged where it was made.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "GameRig.h"
#include "game/core/Profiles.h"
#include "game/core/Video.h"
#include "game/hud/LoadingScreen.h"
#include "game/screens/IntroScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/NewProfileScreen.h"
#include "game/screens/QuitQuestionScreen.h"
#include "game/ui/GameUiRoot.h"
#include "game/ui/Screen.h"
#include "kengine/app/KApplication.h"
#include "win32/fileapi.h"
#include "win32/headless.h"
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
  // The widget's centre in window pixels.
  static LPARAM At(const KEngine::GuiItem& item) {
    float x = float(item.Width()) / 2, y = float(item.Height()) / 2;
    for (const KEngine::GuiItem* i = &item; i; i = i->Parent()) x += float(i->X()), y += float(i->Y());
    return MAKELPARAM(int(x / uiRoot.ScaleX()), int(y / uiRoot.ScaleY()));
  }
  // The pointer to the widget's centre.
  LPARAM Hover(const KEngine::GuiItem& item) {
    const LPARAM at = At(item);
    Post(WM_MOUSEMOVE, 0, at);
    Step();
    return at;
  }
  // A left click at the widget's centre.
  void Click(const KEngine::GuiItem& item) {
    const LPARAM at = Hover(item);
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

// Past the studio logo and the first-run dialog, to the main menu.
MainMenuScreen* ToTheMainMenu(Player& player) {
  if (player.Find<IntroScreen>() == nullptr) return nullptr;
  player.Step(20);
  player.Key(' ');
  for (int i = 0; i < 200 && player.Find<IntroScreen>() != nullptr; ++i) player.Step();
  if (player.Find<NewProfileScreen>() == nullptr) return nullptr;
  player.Settle();
  player.Type(u"Ann");
  player.Key(0x0D);
  player.Settle();
  return player.Find<NewProfileScreen>() == nullptr ? player.Find<MainMenuScreen>() : nullptr;
}

// The hint box lies on the bubble's white body wherever the game runs: at
// every mode the device lists, in a window and full screen on a wide desktop
// (a wider GUI), beside each favourite character's portrait and for each
// menu item. Read off the drawn frame: inside the box only the bubble's white
// and the black text's greys, and a ring of white around it; the backdrop and
// the portraits are coloured.
TEST(Flow, EveryHintOfTheMainMenuLiesOnItsSpeechBubbleAtEveryListedMode) {
  GameRig rig;
  headless::SetScreenSize(1920, 1200);  // the rig's destructor puts the default back
  ASSERT_TRUE(rig.Start()) << rig.Log();
  Player player(rig);
  MainMenuScreen* menu = ToTheMainMenu(player);
  ASSERT_NE(menu, nullptr);
  // Every item shown and enabled: a run under way, a level open for a quick game.
  currentProfile->level = 1;
  quickGameLevelsOpened = 1;
  std::set<std::pair<std::uint32_t, std::uint32_t>> modes;
  for (const VideoMode& m : videoModes) modes.insert({m.width, m.height});
  ASSERT_GE(modes.size(), 4u);
  GameRig::Journal().keepFrames = true;
  for (bool fullscreen : {false, true})
    for (auto [width, height] : modes) {
      ASSERT_TRUE(SetVideoMode(std::int32_t(width), std::int32_t(height), fullscreen, 32));
      player.Step(2);  // the GUI takes its size, the menu its layout
      for (int c = 0; c < 4; ++c) {
        currentProfile->favouriteCharacter = c;
        for (int item = 0; item < MainMenuScreen::kItems; ++item) {
          SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + (fullscreen ? " full screen" : "") +
                       ", character " + std::to_string(c) + ", item " + std::to_string(item));
          player.Hover(menu->Button(item));
          for (int i = 0; i < 40 && (menu->HoveredItem() != item || menu->HintFade() < 1.0f); ++i) player.Step();
          ASSERT_EQ(menu->HoveredItem(), item);
          ASSERT_GE(menu->HintFade(), 1.0f);
          const prismel::Journal& frame = GameRig::Journal();
          const float kx = uiRoot.ScaleX(), ky = uiRoot.ScaleY();
          const TextBox& box = menu->HintBox();
          ASSERT_GT(box.Width(), 0);
          // The frame's pixels the box touches (the renderer may round a
          // glyph's edge to either pixel), and a ring of two more around them.
          const int left = int(std::floor(float(box.X()) / kx)), top = int(std::floor(float(box.Y()) / ky));
          const int right = int(std::ceil(float(box.X() + box.Width()) / kx));
          const int bottom = int(std::ceil(float(box.Y() + box.Height()) / ky));
          int off = 0, dark = 0, ringOff = 0;
          for (int y = top - 2; y < bottom + 2; ++y)
            for (int x = left - 2; x < right + 2; ++x) {
              const std::uint32_t p = frame.Pixel(x, y);
              const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
              const bool inBox = x >= left && x < right && y >= top && y < bottom;
              if (!inBox) {
                ringOff += std::min({r, g, b}) < 0xF0;
              } else {
                off += std::abs(r - g) > 8 || std::abs(g - b) > 8;
                dark += r < 0x80;
              }
            }
          EXPECT_EQ(off, 0) << "pixels of the box that are neither the bubble's white nor the text's grey";
          EXPECT_EQ(ringOff, 0) << "pixels round the box that are not the bubble's white";
          EXPECT_GT(dark, 0) << "no text drawn";
        }
      }
    }
  GameRig::Journal().keepFrames = false;
}

// The main menu clicked through window messages that one frame takes in
// together, as a slow frame does: press and release on New game and at once a
// move onto Quit. The click is judged where the pointer was as the button went
// down and up: New game starts the game, and Quit asks nothing.
TEST(Flow, AClickThatThePointerLeavesWithinTheFrameLandsOnTheItemClicked) {
  GameRig rig;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  Player player(rig);
  player.Step(20);
  player.Key(' ');
  for (int i = 0; i < 200 && player.Find<IntroScreen>() != nullptr; ++i) player.Step();
  ASSERT_NE(player.Find<NewProfileScreen>(), nullptr);
  player.Settle();
  player.Type(u"Ann");
  player.Key(0x0D);
  player.Settle();
  ASSERT_EQ(player.Find<NewProfileScreen>(), nullptr);
  auto* menu = player.Find<MainMenuScreen>();
  ASSERT_NE(menu, nullptr);
  const LPARAM newGame = player.Hover(menu->Button(MainMenuScreen::kItemNewGame));
  player.Post(WM_LBUTTONDOWN, 1, newGame);
  player.Post(WM_LBUTTONUP, 0, newGame);
  player.Post(WM_MOUSEMOVE, 0, Player::At(menu->Button(MainMenuScreen::kItemQuit)));
  player.Step(4);
  EXPECT_NE(player.Find<LoadingScreen>(), nullptr) << "New game was not clicked";
  EXPECT_EQ(player.Find<QuitQuestionScreen>(), nullptr) << "the click went to where the pointer went";
}

}  // namespace
