#pragma once
// The interface world of the UI tests with the GUI started, a guest profile
// current, an empty profile list, a level list of three levels, the openers
// of later screens recording their calls, and helpers that drive the root
// with real input at a fixed time step.

#include <string>
#include <vector>

#include "UiWorld.h"
#include "game/core/Profiles.h"
#include "game/ui/Screen.h"
#include "kengine/gui/GuiItem.h"

namespace screens_test {

class ScreenWorld : public gameui_test::UiWorld {
 public:
  static constexpr float kDt = 1.0f / 16.0f;  // fades move 0.25 a frame

  void SetUp() override;
  void TearDown() override;

  // Frames until nothing fades any more (at most a few seconds).
  void Settle() { UiWorld::Settle(kDt); }
  // A left click at the centre of the widget, one frame per event.
  void Click(const KEngine::GuiItem& item);
  void Type(std::u16string_view text);
  void PressKey(std::uint32_t key);
  template <class T>
  T* Find() {
    for (fennicks::game::Screen* s = fennicks::game::OpenScreenList.Head(); s;
         s = fennicks::game::ScreenList::Next(s))
      if (auto* t = dynamic_cast<T*>(s)) return t;
    return nullptr;
  }

  std::vector<std::string> opened;  // what the openers were asked for
};

}  // namespace screens_test
