// The HUD and level operations the screens call, behind replaceable functions.
// RegisterLevelScreens points them at the HUD and the level; tests point them
// at recorders. An empty hook does nothing.
#pragma once
#include <cstdint>
#include <functional>

namespace fennicks::game {

class Screen;

struct LevelScreenHooks {
  // The HUD in use, or null; and the character its portrait shows.
  std::function<Screen*()> hud;
  std::function<std::int32_t()> hudCharacter;
  // The HUD's close requests; its destructor leaves the level and opens what
  // the request names.
  std::function<void(std::int32_t topScoresPlace)> closeHudToTopScores;
  std::function<void()> closeHudToWorldMap;  // saves the profiles first
  std::function<void()> closeHudToReload;
  std::function<void(Screen* opener)> openHud;
  std::function<void(Screen* opener, bool quickGame, std::int32_t level, std::int32_t character)> openLoading;
  std::function<void()> respawnPlayer;
  // The hero's "Lifes" script variable; below 0 the game is over.
  std::function<std::int32_t()> heroLives;
  // The world map's level (character and item set -1, no progress) and its unloading.
  std::function<bool(const char* file)> startMapLevel;
  std::function<void()> unloadLevel;
};

LevelScreenHooks& levelScreenHooks();

inline Screen* CurrentHud() { return levelScreenHooks().hud ? levelScreenHooks().hud() : nullptr; }

}  // namespace fennicks::game
