// The game state word, the record of the run in progress and the level list.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Utility {
class XmlNode;
}

namespace fennicks::game {

// 0 not in a level, 1 playing, 3 the level is over or a life was lost (2 is unused).
enum GameStateValue : std::int32_t { kNotInLevel = 0, kPlaying = 1, kLevelOver = 3 };
extern std::int32_t gameState;
// The world and the music ducking timer stand still while set.
extern bool worldFrozen;

struct GameSession {
  bool quick = false;
  std::int32_t character = 0;
  std::int32_t difficulty = 0;
  std::int32_t level = 0;
  std::int32_t score = 0;
  std::int32_t quickScoreBase = 0;
  std::int32_t lives = 0;
  float time = 0.0f;
  std::int32_t artefactsTotal = 0;
  std::int32_t artefactsFound = 0;
  std::int32_t secretsTotal = 0;
  std::int32_t secretsFound = 0;
  std::int32_t enemiesTotal = 0;
  std::int32_t enemiesKilled = 0;
  std::int32_t itemsTotal = 0;
  std::int32_t itemsCollected = 0;
  float bandMin = 0.0f;
  float bandMax = 0.0f;
};
extern GameSession gameSession;

// Character and item-set indices: Hollis 0, Marigold 1, Tamsin 2, Rudy 3, Rocket 4.
inline constexpr std::int32_t kCharacterCount = 5;

struct LevelInfoLine {
  std::string textId;
  std::string image;
};

struct LevelEntry {
  bool secondGame = false;
  std::string file;
  std::int32_t character = -1;
  std::int32_t itemsSet = -1;
  float flightSpeedMultiplier = 1.0f;
  bool isWorldBegin = false;
  bool isWorldEnd = false;
  std::vector<std::string> cutscenesAtBegin;
  std::vector<std::string> cutscenesAtEnd;
  std::vector<LevelInfoLine> info;
  std::string music;
  std::int32_t firstGameOverride = -1;  // index in levelOverrides
};

extern std::vector<LevelEntry> levelList;
extern std::vector<LevelEntry> levelOverrides;

// Reads one "Level" (or "FirstGameOverride") element into a new record at the
// end of levelOverrides (isOverride) or levelList. Returns the override's index,
// -1 for a level or when nothing was added.
std::int32_t ParseLevelEntry(const Utility::XmlNode& element, bool isOverride);

// Reads "Data\Levels_debug.xml", else "Data\Levels.xml", into levelList. False
// (and logged) when neither loads, the root is not "Levels" or no level is left.
// `path`, when given, is set to the list read, or the last one tried.
bool LoadLevelList(const char** path = nullptr);
// Reads one level list file; false (logged) when it does not load or its root
// is not "Levels". The caller decides what an empty list means.
bool LoadLevelListFile(const char* path);
void ClearLevelList();

// The entry a level plays with: its first-game override while the current
// profile has not finished the game once, else the level itself. Null for an
// index outside levelList.
const LevelEntry* EffectiveLevelEntry(std::int32_t level);

}  // namespace fennicks::game
