// The small window over a frozen level that the HUD opens on Escape: Resume,
// Restart, Options and Quit, with a question before Restart and Quit. The
// answers only record the choice; the destructor unfreezes the world and,
// for Restart or Quit, closes the HUD, whose destructor leaves the level.
#pragma once
#include <array>
#include <cstdint>

#include "game/ui/FramedScreen.h"
#include "game/ui/MenuWidgets.h"

namespace fennicks::game {

enum PauseChoice : std::int32_t { kPauseResume = 0, kPauseQuit = 1, kPauseRestart = 2 };

class PauseMenuScreen : public FramedScreen {
 public:
  static constexpr std::uint32_t kResume = 84657, kRestart = 84658, kOptions = 84659, kQuit = 84660;
  static constexpr std::uint32_t kRestartAnswer = 84661, kQuitAnswer = 84662;

  explicit PauseMenuScreen(Screen* opener);
  ~PauseMenuScreen() override;

  void OnNotify(std::uint32_t id, std::uint32_t code) override;
  void OnLayout() override { Centre(); }
  void SetAlpha(float a) override;

  MenuButton& Button(int i) { return buttons[std::size_t(i)]; }
  std::int32_t Choice() const { return choice; }

 private:
  std::array<MenuButton, 4> buttons;
  std::int32_t choice = kPauseResume;
};

}  // namespace fennicks::game
