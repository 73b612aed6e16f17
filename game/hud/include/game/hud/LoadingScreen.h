// The page between choosing a level and playing it. Once it has faded in it
// fills the run record, builds the level while it draws whole frames from the
// load's progress, then waits for a key; closing, it opens the level's begin
// cut-scenes or the HUD. A level that cannot be read is logged and the screen
// closes at once towards the world map (or its opener, the main menu).
#pragma once
#include <cstdint>
#include <memory>

#include "game/hud/HudLabel.h"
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
  // The level file could not be read: the screen closes towards the world map.
  bool failed = false;
  KEngine::KUString loadingText;
  HudLabel title;
  HudLabel pressKey;
  HudLabel loading;
  KEngine::KUnknownPtr<KEngine::RenderMaterial> sketch;
  KEngine::KUnknownPtr<KEngine::RenderMaterial> colour;
  std::unique_ptr<LevelInfoFrame> infoFrame;
};

// The loading screen that receives load progress; null when none.
inline LoadingScreen* activeLoadingScreen = nullptr;

// Handed to the level start: updates the active loading screen and runs one
// whole frame at time step 0 so that it is drawn during the load.
void LoadProgress(float p);

// Fills the main menu's loading opener and the level's hooks into the HUD and
// the loading screen's counters. The application calls it once at start-up.
void RegisterHudScreens();

}  // namespace fennicks::game
