// Dialogs inside the UI frame: a whoosh when they appear, Escape closes them
// once fully shown. Untitled, a pulsing frame widget behind the screen's
// widgets zooms in with the fade; titled, the screen draws the frame with its
// title bar. BackButtonScreen adds a centred Back button that closes it.
#pragma once
#include <cstdint>

#include "game/ui/MenuWidgets.h"
#include "game/ui/Screen.h"
#include "kengine/locale/KUString.h"

namespace fennicks::game {

class FramedScreen : public Screen {
 public:
  FramedScreen(Screen* opener, bool showsLogo);
  FramedScreen(Screen* opener, const KEngine::KUString& title, bool showsLogo);

  void SetSize(std::int32_t w, std::int32_t h) override;
  void SetAlpha(float a) override;
  void Update(float dt) override;
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;

  bool IsTitled() const { return titled; }
  const KEngine::KUString& Title() const { return title; }
  const PulsingFrame& Frame() const { return frame; }
  void SetMute(bool on) { mute = on; }

 protected:
  PulsingFrame frame;
  bool mute = false;
  float previousAlpha = 0.0f;
  bool titled = false;
  KEngine::KUString title;
};

class BackButtonScreen : public FramedScreen {
 public:
  static constexpr std::uint32_t kBackCommand = 0xCBCC4;

  BackButtonScreen(Screen* opener, const KEngine::KUString& title);

  void SetVisible(bool v) override;
  void SetEnabled(bool v) override;
  void OnNotify(std::uint32_t id, std::uint32_t code) override;
  void OnLayout() override;
  void SetAlpha(float a) override;

  // Centred at the bottom of the screen.
  void PlaceBackButton();
  MenuButton& BackButton() { return backButton; }

 protected:
  MenuButton backButton;
};

}  // namespace fennicks::game
