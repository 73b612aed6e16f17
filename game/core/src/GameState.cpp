#include "game/core/GameState.h"

namespace fennicks::game {

std::int32_t gameState = kNotInLevel;
bool worldFrozen = false;
GameSession gameSession;
std::vector<LevelEntry> levelList;
std::vector<LevelEntry> levelOverrides;

std::int32_t ParseLevelEntry(const Utility::XmlNode&, bool) { return -1; }
bool LoadLevelList() { return false; }
bool LoadLevelListFile(const char*) { return false; }
void ClearLevelList() {
  levelList.clear();
  levelOverrides.clear();
}
const LevelEntry* EffectiveLevelEntry(std::int32_t) { return nullptr; }

}  // namespace fennicks::game
