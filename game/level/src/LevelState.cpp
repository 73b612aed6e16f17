/*
 * Holds the globals the level code shares: the scene tree, the hero and background pointers, the
 * world bounds, the render settings, the update flag and the hook table.
 */
#include <algorithm>
#include <iterator>
#include "game/level/Level.h"
#include "game/level/WorldFrame.h"

namespace fennicks::game {

std::unique_ptr<KEngine::KSceneTree> levelRoot;
KEngine::KEntityPtr hero;
KEngine::KEntityPtr background;
KEngine::KVec2 worldMin{-kDefaultWorldExtent, -kDefaultWorldExtent};
KEngine::KVec2 worldMax{kDefaultWorldExtent, kDefaultWorldExtent};
KEngine::RenderSettings renderSettings;

void SetGameRenderSettings() {
  renderSettings = {};
  renderSettings.fog = false;
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  std::copy(std::begin(black), std::end(black), renderSettings.clearColor);
}
bool inWorldUpdate = false;

// Built on the first call, so it exists however early a caller asks.
LevelHooks& levelHooks() {
  static LevelHooks hooks;
  return hooks;
}

}  // namespace fennicks::game
