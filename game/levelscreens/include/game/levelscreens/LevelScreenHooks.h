// What the screens around a level need of the HUD and the level, reached
// through replaceable functions filled by whoever links both, so that this
// module does not depend on their order of arrival. Every hook may be empty:
// an empty hook does nothing and reads as "no HUD".
#pragma once
#include <cstdint>
#include <functional>

namespace fennicks::game {

class Screen;

struct LevelScreenHooks {
  // The HUD screen of the level being played, or null.
  std::function<Screen*()> hud;
  // The character the HUD shows (0-4).
  std::function<std::int32_t()> hudCharacter;
  // The HUD's close requests: its destructor unloads the level and opens
  // what the request names.
  std::function<void(std::int32_t topScoresPlace)> closeHudToTopScores;
  std::function<void()> closeHudToWorldMap;  // saves the profiles first
  std::function<void()> closeHudToReload;
  // Opens the HUD over that opener (after the begin cut-scenes).
  std::function<void(Screen* opener)> openHud;
  // Places the hero again and sets the game state back to playing.
  std::function<void()> respawnPlayer;
  // The hero's "Lifes" script variable; below 0 the game is over.
  std::function<std::int32_t()> heroLives;
  std::function<void()> resumeWorldSounds;
  // The world map's level: start (character and item set -1, no progress) and unload.
  std::function<bool(const char* path)> startMapLevel;
  std::function<void()> unloadLevel;
};

inline LevelScreenHooks levelScreenHooks;

inline Screen* CurrentHud() { return levelScreenHooks.hud ? levelScreenHooks.hud() : nullptr; }

// The run's score into the top ten unless the profile has used cheats: the
// place taken, -1 for none.
std::int32_t EnterRunScore();

}  // namespace fennicks::game
