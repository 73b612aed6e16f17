// The credit lines ("CR_1", "CR_2", ... up to the first missing one) rising
// through a window; headings start with "$". They restart once all are gone.
#pragma once
#include <string>
#include <vector>

#include "game/ui/FramedScreen.h"
#include "kengine/font/KFont.h"

namespace fennicks::game {

class CreditsScreen : public BackButtonScreen {
 public:
  static constexpr std::int32_t kWidth = 440, kHeight = 400;

  explicit CreditsScreen(Screen* opener);
  ~CreditsScreen() override;

  void Update(float dt) override;
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;

  float ScrollTime() const { return scrollTime; }

 private:
  float scrollTime = 0.0f;
  KEngine::KFont* normalFont = nullptr;
  KEngine::KFont* titleFont = nullptr;
};

// The lines the open credits screen shows; empty while none is open.
const std::vector<std::u16string>& CreditLines();

}  // namespace fennicks::game
