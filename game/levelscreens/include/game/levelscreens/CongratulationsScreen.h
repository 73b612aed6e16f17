// The last page of a completed run: the menu backdrop returns, the credits
// scroll up through a dark band, and from 3 seconds on a key announces the
// second game's levels. Closing it enters the score, resets the profile's run
// and closes the HUD towards the top scores.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/Screen.h"

namespace KEngine {
class KFont;
}

namespace fennicks::game {

// The texts of "CR_1", "CR_2", ... up to the first without a text.
std::vector<std::u16string> LoadCreditLines();

class CongratulationsScreen : public Screen {
 public:
  explicit CongratulationsScreen(Screen* opener);
  ~CongratulationsScreen() override;

  void Update(float dt) override;
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;
  void OnKey(const KEngine::KeyEvent& event) override;

  float Time() const { return time; }
  bool ShowsHeading() const { return showHeading; }
  const std::vector<std::u16string>& Credits() const { return credits; }

 private:
  float time = 0.0f;
  KEngine::KFont* normalFont = nullptr;
  KEngine::KFont* titleFont = nullptr;
  bool showHeading = true;
  std::vector<std::u16string> credits;
};

}  // namespace fennicks::game
