// The one place where the game's modules are joined: every hook table that a
// lower module reads is filled here, at start-up, so that nothing is left to
// do nothing silently.
#include "fennicks/app/HookWiring.h"

#include "fennicks/app/DebugKeys.h"
#include "game/core/Profiles.h"
#include "game/hud/LoadingScreen.h"
#include "game/level/Level.h"
#include "game/levelscreens/LevelScreens.h"
#include "game/player/Player.h"
#include "game/screens/ControlsScreen.h"
#include "game/screens/MenuScreenOpeners.h"
#include "game/ui/UiHooks.h"
#include "kengine/movie/MoviePlayer.h"
#include "windows.h"

namespace fennicks::game {

namespace {

ClassPlayer* LivingHero() { return hero.IsAlive() ? dynamic_cast<ClassPlayer*>(hero.Get()) : nullptr; }

}  // namespace

void WireGameHooks(HWND mainWindow) {
  InstallLevelHooks(&debugMode);
  levelHooks().resetDebugStats = [] { ResetDebugStatistics(); };
  RegisterMenuScreenOpeners();
  RegisterHudScreens();
  RegisterLevelScreens();

  uiHooks.showSystemCursor = [](bool show) { ShowCursor(show ? TRUE : FALSE); };
  uiHooks.mouseEvent = MouseEventToInput;
  uiHooks.drawDebugOverlay = [](KEngine::RenderCanvas* canvas) { DrawDebugOverlay(canvas); };

  heroCheatHooks.alive = [] { return LivingHero() != nullptr; };
  heroCheatHooks.godModeCheatUsed = [] {
    const ClassPlayer* p = LivingHero();
    return p != nullptr && p->godModeCheatUsed;
  };
  heroCheatHooks.toggleGodMode = [] {
    if (ClassPlayer* p = LivingHero()) {
      p->ToggleGodMode();
      p->godModeCheatUsed = true;
    }
  };

  // The controls screen closing over a paused level: the hero takes the new keys at once.
  rebindHeroControls = [] {
    if (ClassPlayer* p = LivingHero()) p->BindControls();
  };

  // Movies play their sound at the player's effects volume.
  KEngine::movieHost.mainWindow = mainWindow;
  KEngine::movieHost.effectsVolume = [] { return currentProfile != nullptr ? currentProfile->volumeFx : 1.0f; };
}

}  // namespace fennicks::game
