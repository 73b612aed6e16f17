// The page between choosing a level and playing it. Once it has faded in it
// fills the run record, builds the level while it draws whole frames from the
// load's progress, then waits for a key; closing, it opens the level's begin
// cut-scenes or the HUD.
#pragma once
#include <cstdint>
#include <memory>

#include "game/ui/LevelInfoFrame.h"
#include "game/ui/Screen.h"
#include "kengine/gui/GuiLabel.h"
#include "kengine/locale/KUString.h"

namespace fennicks::game {

class LoadingScreen : public Screen {
 public:
  // character -1: the level's own character.
  LoadingScreen(Screen* opener, bool quickGame, std::int32_t level, std::int32_t character);
  ~LoadingScreen() override;

  void Update(float dt) override;
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;
  void OnKey(const KEngine::KeyEvent& event) override;
  void SetState(std::int32_t s) override;

  // The progress display: the loading dots and the colour picture's alpha reference.
  void ShowProgress(float p);

  bool quickGame = false;
  std::int32_t level = 0;
  std::int32_t character = 0;
  float progress = 0.0f;
  float pulseTime = 0.0f;
  float sketchLeft = 0.0f, sketchTop = 0.0f;
  std::uint32_t loadStart = 0;
  std::int32_t dots = 0;
  KEngine::KUString loadingText;
  KEngine::GuiLabel title;
  KEngine::GuiLabel pressKey;
  KEngine::GuiLabel loading;
  KEngine::KUnknownPtr<KEngine::RenderMaterial> sketch;
  KEngine::KUnknownPtr<KEngine::RenderMaterial> colour;
  std::unique_ptr<LevelInfoFrame> infoFrame;
};

// The loading screen that receives load progress; null when none.
inline LoadingScreen* activeLoadingScreen = nullptr;

// Handed to the level start: updates the active loading screen and runs one
// whole frame at time step 0 so that it is drawn during the load.
void LoadProgress(float p);

// Fills screenOpeners.loading for the main menu.
void RegisterHudScreens();

}  // namespace fennicks::game
