/*
 * Runs the interface for the screen tests and feeds it mouse and keyboard input. Set-up starts
 * from a guest profile, fresh settings and three levels, and replaces the screen openers with ones
 * that append a name to a list, so a test sees which page was asked for. The input helpers change
 * the global input state and then step frames, as screens react only during a step.
 */
#include "ScreenWorld.h"

#include "game/core/GameState.h"
#include "game/core/Music.h"
#include "game/core/Settings.h"
#include "game/screens/ScreenOpeners.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/app/KApplication.h"
#include "kengine/input/KInput.h"

namespace screens_test {

using namespace fennicks::game;

void ScreenWorld::SetUp() {
  UiWorld::SetUp();
  ClearProfiles();
  SelectProfile(NewProfile(nullptr, true));
  gameState = kNotInLevel;
  quickGameLevelsOpened = 0;
  gameSettings = GameSettings{};
  levelList.assign(3, LevelEntry{});
  screenOpeners.worldMap = [this](Screen*, bool quick) { opened.push_back(quick ? "world map quick" : "world map"); };
  screenOpeners.loading = [this](Screen*, bool, std::int32_t level, std::int32_t) {
    opened.push_back("loading " + std::to_string(level));
  };
  screenOpeners.options = [this](Screen*) { opened.push_back("options"); };
  screenOpeners.topScores = [this](Screen*, std::int32_t rank) { opened.push_back("top " + std::to_string(rank)); };
  screenOpeners.about = [this](Screen*) { opened.push_back("about"); };
  screenOpeners.profiles = [this](Screen*) { opened.push_back("profiles"); };
  StartGui();
}

void ScreenWorld::TearDown() {
  KEngine::quitRequested = true;  // as at the end of a run: no successors
  ShutdownGui();
  // The openers hold this fixture's pointer, so they are dropped before it goes away.
  screenOpeners = ScreenOpeners{};
  backdropCharacter = -1;
  ClearProfiles();
  FreeProfileRecord(currentProfile);
  levelList.clear();
  gameSettings = GameSettings{};
  UiWorld::TearDown();
}

void ScreenWorld::Click(const KEngine::GuiItem& item) {
  std::int32_t x = item.Width() / 2, y = item.Height() / 2;
  // Positions are relative to the parent, so the centre is summed up through all ancestors: an
  // item at 20 in a page at 100 starts at 120.
  for (const KEngine::GuiItem* i = &item; i; i = i->Parent()) x += i->X(), y += i->Y();
  KEngine::input.SetMousePosition(x, y);
  // Hover, press and release each get a frame of their own, so none is lost between updates.
  Step(kDt);
  KEngine::input.OnKeyDown(KEngine::kKeyMouseLeft);
  Step(kDt);
  KEngine::input.OnKeyUp(KEngine::kKeyMouseLeft);
  Step(kDt);
}

void ScreenWorld::Type(std::u16string_view text) {
  for (char16_t c : text) KEngine::input.OnChar(c);
  Step(kDt);
}

void ScreenWorld::PressKey(std::uint32_t key) {
  KEngine::input.OnKeyDown(key);
  Step(kDt);
  KEngine::input.OnKeyUp(key);
  Step(kDt);
}

}  // namespace screens_test
