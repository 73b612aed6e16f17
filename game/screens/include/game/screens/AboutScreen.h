// One full-screen billboard with a pulsing "press any key" line; any key
// pressed once it is shown closes it.
#pragma once
#include <cstdint>

#include "game/ui/Screen.h"
#include "kengine/locale/KUString.h"
#include "kengine/material/KMaterial.h"

namespace KEngine {
class KFont;
}

namespace fennicks::game {

class AboutScreen : public Screen {
 public:
  struct Rect {
    float x = 0, y = 0, w = 0, h = 0, u = 0, v = 0, du = 0, dv = 0;
  };

  explicit AboutScreen(Screen* opener);
  ~AboutScreen() override;

  void Close() override;
  void OnKey(const KEngine::KeyEvent& event) override;
  void Update(float dt) override;
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;

  const Rect& Billboard() const { return quad; }
  float ShownTime() const { return shownTime; }

 private:
  KEngine::KUnknownPtr<KEngine::RenderMaterial> billboard;
  Rect quad;
  KEngine::KUString keyLine;
  // Of the key line. Fonts go when the interface shuts down, after every
  // screen: a screen may keep one, nothing longer-lived may.
  KEngine::KFont* titleFont = nullptr;
  float shownTime = 0.0f;
};

// The largest 4:3 rectangle inside a W x H area, centred, showing the upper
// three quarters of the billboard texture.
AboutScreen::Rect FitBillboard(std::int32_t W, std::int32_t H);

}  // namespace fennicks::game
