#pragma once
// The screen world with the level screens' texts, a stand-in HUD screen as
// the opener, and the HUD and level operations recorded as text.

#include <string>
#include <utility>
#include <vector>

#include "ScreenWorld.h"
#include "game/ui/Screen.h"

namespace levelscreens_test {

class StandInHud : public fennicks::game::Screen {
 public:
  StandInHud() : Screen(nullptr, false) {}
};

class LevelScreenWorld : public screens_test::ScreenWorld {
 public:
  void SetUp() override;
  void TearDown() override;

  // Presses and releases a key, one frame each.
  void Key(std::uint32_t key) { PressKey(key); }
  // Frames at the fixed step until that many seconds have passed.
  void Run(float seconds);
  // Closes the screen and lets it fade out and go.
  void CloseAndSettle(fennicks::game::Screen* s);
  std::string Text(const char* id) const;

  StandInHud* hud = nullptr;
  std::int32_t heroLives = 2;
  std::vector<std::string> events;  // hand-overs asked of the HUD and the level
};

// Extra English texts the level screens read, written next to the interface's.
const std::vector<std::pair<std::string, std::u16string>>& LevelScreenTexts();

}  // namespace levelscreens_test
