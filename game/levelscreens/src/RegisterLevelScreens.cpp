// The one file that links the screens to the HUD's and the level's own
// functions; the screens themselves reach them through levelScreenHooks.
#include "game/hud/HudOpeners.h"
#include "game/hud/HudScreen.h"
#include "game/hud/LoadingScreen.h"
#include "game/level/Level.h"
#include "game/player/Player.h"
#include "game/levelscreens/CongratulationsScreen.h"
#include "game/levelscreens/EndOfLevelScreen.h"
#include "game/levelscreens/LevelScreenHooks.h"
#include "game/levelscreens/LevelScreens.h"
#include "game/levelscreens/LostLifeScreen.h"
#include "game/levelscreens/MovieScreen.h"
#include "game/levelscreens/PauseMenuScreen.h"
#include "game/levelscreens/WorldMapScreen.h"
#include "game/screens/ScreenOpeners.h"
#include "game/screens/TopScoresScreen.h"

namespace fennicks::game {

// Has to run before the first of these screens is needed: until then the hooks are empty, and
// screens that test a hook, as AfterLevelEnd does, skip that step. A second call only assigns the
// same functions again.
void RegisterLevelScreens() {
  LevelScreenHooks& hooks = levelScreenHooks();
  // The lambdas read currentHud when called, not now, so they follow the HUD as it comes and goes.
  hooks.hud = []() -> Screen* { return currentHud; };
  // Without a HUD this gives character 0, which EndOfLevelScreen shows as its first picture.
  hooks.hudCharacter = [] { return currentHud != nullptr ? currentHud->character : 0; };
  hooks.closeHudToTopScores = HudCloseToTopScores;
  hooks.closeHudToWorldMap = HudCloseToWorldMap;
  hooks.closeHudToReload = HudCloseToReload;
  hooks.openHud = [](Screen* opener) { OpenScreen<HudScreen>(opener); };
  hooks.openLoading = [](Screen* opener, bool quick, std::int32_t level, std::int32_t character) {
    OpenScreen<LoadingScreen>(opener, quick, level, character);
  };
  hooks.respawnPlayer = RespawnPlayer;
  hooks.heroLives = [] {
    // A null hero, or one that is not a ClassPlayer, yields 0 lives. IsGameOver needs a negative
    // count, so a missing hero never reads as game over.
    const auto* player = dynamic_cast<const ClassPlayer*>(hero.Get());
    return player != nullptr ? player->Lifes() : 0;
  };
  hooks.startMapLevel = [](const char* file) { return StartLevel(file, -1, -1, nullptr); };
  hooks.unloadLevel = UnloadLevel;

  hudOpeners.pauseMenu = [](HudScreen* hud) { OpenScreen<PauseMenuScreen>(hud); };
  // The HUD argument is dropped because EndOfLevelScreen takes CurrentHud() as its opener.
  hudOpeners.endOfLevel = [](HudScreen*, bool allDone) { OpenScreen<EndOfLevelScreen>(allDone); };
  hudOpeners.lostLife = [](HudScreen* hud, bool keyDelay) { OpenScreen<LostLifeScreen>(hud, keyDelay); };
  hudOpeners.movie = [](Screen* opener, std::int32_t level, bool end, bool allDone, std::int32_t index) {
    OpenScreen<MovieScreen>(opener, level, end, allDone, index);
  };
  hudOpeners.topScores = [](Screen* opener, std::int32_t place) { OpenScreen<TopScoresScreen>(opener, place); };
  RegisterWorldMapScreen();
}

// One opener serves both tables, so the menus and the HUD reach the map in the same way and differ
// only in the opener and quickGame they pass.
void RegisterWorldMapScreen() {
  const auto open = [](Screen* opener, bool quickGame) { OpenScreen<WorldMapScreen>(opener, quickGame); };
  screenOpeners.worldMap = open;
  hudOpeners.worldMap = open;
}

}  // namespace fennicks::game
