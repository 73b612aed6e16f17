#pragma once
// The interface world with the HUD's art (atlas 256 x 256, arrow, tip frame
// 128 x 128, hint portrait, loading sketches), a guest profile, a level list
// of three levels, and the openers of the level screens recording their calls.
#include <string>
#include <vector>

#include "UiWorld.h"
#include "game/hud/HudScreen.h"
#include "game/ui/Screen.h"

namespace hud_test {

class HudWorld : public gameui_test::UiWorld {
 public:
  static constexpr float kDt = 1.0f / 16.0f;  // fades move 0.25 a frame

  void SetUp() override;
  void TearDown() override;
  // Frames until nothing fades any more.
  void Settle() { UiWorld::Settle(kDt); }
  // A HUD over a plain screen, faded in.
  fennicks::game::HudScreen* OpenHud();
  template <class T>
  T* Find() {
    for (fennicks::game::Screen* s = fennicks::game::OpenScreenList.Head(); s;
         s = fennicks::game::ScreenList::Next(s))
      if (auto* t = dynamic_cast<T*>(s)) return t;
    return nullptr;
  }

  fennicks::game::Screen* base = nullptr;  // the opener the HUD returns to
  std::vector<std::string> opened;
};

}  // namespace hud_test
