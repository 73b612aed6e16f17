// The six player actions with their two keys each. Clicking an action's
// button captures the next named key (or middle mouse or joystick button) for
// it; Backspace clears the action, Escape ends the capture. The bindings go
// straight into the current profile; the hero and the menu take them when the
// screen goes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "game/core/Profiles.h"
#include "game/ui/FramedScreen.h"
#include "game/ui/MenuWidgets.h"
#include "kengine/gui/GuiLabel.h"

namespace fennicks::game {

// Set by the level module: binds a living hero's controls again from the
// current profile.
inline std::function<void()> rebindHeroControls;

// The two key fields of one action.
struct KeyPair {
  std::int32_t* first;
  std::int32_t* second;
};
// Action 0-5 (left, right, up, down, attack, jump) of a profile.
KeyPair ActionKeys(PlayerProfile& p, int action);

// The localised name of a key code; empty for a code that cannot be bound.
std::u16string KeyName(std::int32_t code);
// "first or second", one of them, or "???" when neither has a name.
std::u16string BindingText(std::int32_t first, std::int32_t second);

class ControlsScreen : public BackButtonScreen {
 public:
  static constexpr std::uint32_t kFirstAction = 0xA70FF;
  static constexpr int kActions = 6;
  static constexpr std::int32_t kWidth = 460, kHeight = 260;

  explicit ControlsScreen(Screen* opener);
  ~ControlsScreen() override;

  void OnNotify(std::uint32_t id, std::uint32_t code) override;
  void OnKey(const KEngine::KeyEvent& event) override;
  void Close() override;
  void SetAlpha(float a) override;

  bool Capturing() const { return captureButton != nullptr; }
  MenuButton& BindingButton(int action) { return bindingButtons[action]; }
  const KEngine::GuiLabel& ActionLabel(int action) const { return actionLabels[action]; }

 private:
  void ShowBindings();
  void StartCapture(int action);
  void CaptureKey(std::int32_t code);
  void EndCapture();
  void EnableChildren(bool on);

  KEngine::GuiLabel actionLabels[kActions];
  MenuButton bindingButtons[kActions];
  int captureAction = -1;
  MenuButton* captureButton = nullptr;
  bool swallowClose = false;
};

}  // namespace fennicks::game
