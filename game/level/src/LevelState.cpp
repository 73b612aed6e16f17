#include "game/level/Level.h"
#include "game/level/WorldFrame.h"

namespace fennicks::game {

std::unique_ptr<KEngine::KSceneTree> levelRoot;
KEngine::KEntityPtr hero;
KEngine::KEntityPtr background;
KEngine::KVec2 worldMin{-kDefaultWorldExtent, -kDefaultWorldExtent};
KEngine::KVec2 worldMax{kDefaultWorldExtent, kDefaultWorldExtent};
KEngine::RenderLayers renderLayers;
bool inWorldUpdate = false;

LevelHooks& levelHooks() {
  static LevelHooks hooks;
  return hooks;
}

}  // namespace fennicks::game
