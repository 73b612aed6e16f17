// The level being played: its scene tree, its hero and background, its bounds,
// and the steps that build it, hand the world its objects, put the hero back
// into play, end it as won and unload it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "game/level/MessageArgs.h"
#include "kengine/app/KApplication.h"
#include "kengine/core/Vector.h"
#include "kengine/world/Entity.h"
#include "kengine/world/SceneTree.h"

namespace fennicks::game {

// The level's scene tree; null when no level is loaded (and while one loads).
extern std::unique_ptr<KEngine::KSceneTree> levelRoot;
// The hero "MainHero"; the engine's touch-player reference holds the same object.
extern KEngine::KEntityPtr hero;
// The level's "ClassBackground" object, or null.
extern KEngine::KEntityPtr background;
// The level's bounds from its "ClassLevelInfo" object; kept from the previous
// level when a level has none.
inline constexpr float kDefaultWorldExtent = 5000.0f;
extern KEngine::KVec2 worldMin;
extern KEngine::KVec2 worldMax;
// The farthest a level's bounds may lie from the origin. The scene tree is
// built whole and has four times the cells each time the level doubles: at
// this extent it holds a quarter of a million leaves. Bounds beyond it, or not
// finite, come from a damaged file; such a level is refused.
inline constexpr float kMaxWorldExtent = 100000.0f;

// Builds a level from its object file. character -1 (no hero) or 0-4;
// itemsSet -1 (the character's) or 0-3. progress is handed to the reader and
// may be null. False when the file could not be read, holds no object, or its
// bounds lie beyond kMaxWorldExtent.
using LevelProgress = void (*)(float fraction);
bool StartLevel(const char* file, std::int32_t character, std::int32_t itemsSet, LevelProgress progress);
// The application's object hand-over while a level file is read.
void OnObjectLoaded(KEngine::KObjectPtr object);
// Puts the hero back into play; does nothing without a hero.
void RespawnPlayer();
// Ends the level as won.
void CompleteLevel();
// Destroys the level and its cached resources.
void UnloadLevel();
// Replaces the hero by the family character index (0-3) at a world position.
void SwitchCharacter(std::int32_t index, const KEngine::KVec3& position);

// The prefab a character plays with in a level; null for no hero.
const char* HeroPrefabName(std::int32_t character, std::int32_t levelIndex);

// What the level asks of modules built over it; each may be empty.
struct LevelHooks {
  // The end-of-level screen, opened by CompleteLevel.
  std::function<void()> openLevelEnd;
  // The lost-life screen with the script's flag (native #324).
  std::function<void(bool)> openLostLife;
  // The HUD's character portrait after a switch; nothing when no HUD exists.
  std::function<void(std::int32_t character)> setHudCharacter;
  // HUD natives #310, #314-#317, #320 (see GameNatives.h for the text ownership).
  std::function<void(const char* textId, std::span<const MessageValue> arguments)> hudShowMessage;
  std::function<void(const char* textId)> hudShowModalTip;
  std::function<void(const char* textId)> hudShowTip;
  std::function<void()> hudHideTip;
  std::function<void()> restartLevel;
  std::function<void()> hudRefreshArtefacts;
  // Natives #412-#415: enemies and items counted for the loading screen.
  std::function<void()> countEnemy;
  std::function<void()> countEnemyKilled;
  std::function<void()> countItem;
  std::function<void(bool)> countItemCollected;
  // Zeroes the debug statistics at level start (under -debug).
  std::function<void()> resetDebugStats;
};
LevelHooks& levelHooks();

// Points game_player's hooks at the camera and debug flag and game_core's
// view-change hook at UpdateCamera(0.01) + FitBackground. The application
// calls it once at start-up.
void InstallLevelHooks(const bool* debugMode);

}  // namespace fennicks::game
