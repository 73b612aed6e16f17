// The current profile's options: difficulty, brightness and the two volumes,
// each taking effect at once; Apply (shown only for a windowed profile)
// switches to fullscreen; buttons open the controls, statistics and credits.
#pragma once
#include <cstdint>
#include <functional>

#include "game/ui/FramedScreen.h"
#include "game/ui/MenuWidgets.h"
#include "kengine/gui/GuiLabel.h"

namespace fennicks::game {

// The pages the options open; an opener not filled opens nothing.
struct OptionsPages {
  std::function<void(Screen* opener)> controls, statistics, credits;
};
inline OptionsPages optionsPages;

class OptionsScreen : public BackButtonScreen {
 public:
  enum Command : std::uint32_t {
    kDifficulty = 0xB8FFC, kBrightness = 0xB8FFE, kEffects = 0xB8FFF, kMusic = 0xB9000,
    kApply = 0xB9001, kControls = 0xB9002, kStatistics = 0xB9003, kCredits = 0xB9004,
  };
  static constexpr std::int32_t kWidth = 400, kHeight = 395;

  explicit OptionsScreen(Screen* opener);
  ~OptionsScreen() override;

  void OnNotify(std::uint32_t id, std::uint32_t code) override;
  void OnLayout() override;
  void SetAlpha(float a) override;

  const KEngine::GuiLabel& Label(int i) const { return labels[i]; }
  MenuButton& DifficultyButton() { return difficultyButton; }
  Slider& BrightnessSlider() { return brightnessSlider; }
  Slider& EffectsSlider() { return effectsSlider; }
  Slider& MusicSlider() { return musicSlider; }
  MenuButton& ApplyButton() { return applyButton; }
  MenuButton& ControlsButton() { return controlsButton; }
  MenuButton& StatisticsButton() { return statsButton; }
  MenuButton& CreditsButton() { return creditsButton; }

 private:
  void ShowValues();
  void UpdateApply();
  void Apply();

  KEngine::GuiLabel labels[4];  // difficulty, brightness, effects, music
  MenuButton difficultyButton;
  Slider brightnessSlider, effectsSlider, musicSlider;
  MenuButton applyButton, controlsButton, statsButton, creditsButton;
  std::int32_t pendingWidth = 0, pendingHeight = 0, pendingDepth = 0;
  bool pendingFullscreen = true;
};

}  // namespace fennicks::game
