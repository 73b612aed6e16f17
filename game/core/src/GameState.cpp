// The state word, the run record and the level list read at start-up.
#include "game/core/GameState.h"

#include <array>
#include <string_view>

#include "crt/string.h"
#include "game/core/Profiles.h"
#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
#include "kengine/xml/Xml.h"

namespace fennicks::game {

// Holds the shared game state and turns a level list document into two vectors: levelList for the
// levels and levelOverrides for their first-game variants. A level refers to its override by
// index, and EffectiveLevelEntry follows that link according to the current profile. Loading
// appends to both vectors, so ClearLevelList has to run first when a list is to be replaced.
// Profiles must be read before LoadLevelList, which ends by checking them against the new list.
std::int32_t gameState = kNotInLevel;
bool worldFrozen = false;
GameSession gameSession;
std::vector<LevelEntry> levelList;
std::vector<LevelEntry> levelOverrides;

namespace {

// The position in this array is the number stored in a level entry. "Rocket" must stay last: the
// item set search stops one name earlier, so itemsSet="Rocket" gives -1.
constexpr std::array<const char*, kCharacterCount> kCharacterNames = {"Hollis", "Marigold", "Tamsin", "Rudy", "Rocket"};

// The index of the first name equal to the text ignoring case, among the first
// `count`; -1 for none or a missing attribute.
std::int32_t NameIndex(const char* text, std::size_t count) {
  if (text == nullptr) return -1;
  for (std::size_t i = 0; i < count; ++i)
    if (crt::_stricmp(text, kCharacterNames[i]) == 0) return static_cast<std::int32_t>(i);
  return -1;
}

// Tests by opening for reading and closing again; the contents are not looked at.
bool CanOpen(const char* path) {
  KEngine::KTextFile file{KEngine::KString(path)};
  if (!file.OpenRead()) return false;
  file.Close();
  return true;
}

std::string Attribute(const Utility::XmlNode& node, const char* name) { return node.GetAttribute(name, ""); }

}  // namespace

std::int32_t ParseLevelEntry(const Utility::XmlNode& element, bool isOverride) {
  const char* file = element.GetAttribute("file", nullptr);
  if (file == nullptr) return -1;
  // A level whose file cannot be opened is dropped, not kept as a gap. With three levels listed
  // and the second one missing, the third takes index 1.
  if (!CanOpen(file)) {
    KEngine::Log("\nError: level file '%s' not found.\n", file);
    return -1;
  }
  std::vector<LevelEntry>& records = isOverride ? levelOverrides : levelList;
  records.emplace_back();
  // An override read below appends to levelOverrides and may move its records:
  // the new record is reached through its index, never a held reference.
  const std::size_t index = records.size() - 1;
  {
    LevelEntry& entry = records[index];
    entry.secondGame = element.GetAttributeInt("secondGame", 0) != 0;
    entry.file = file;
    entry.firstGameOverride = -1;
    entry.character = NameIndex(element.GetAttribute("character", nullptr), kCharacterCount);
    entry.itemsSet = NameIndex(element.GetAttribute("itemsSet", nullptr), kCharacterCount - 1);
    entry.flightSpeedMultiplier = element.GetAttributeFloat("flightSpeedMultiplier", 1.0f);
    entry.isWorldBegin = element.GetAttributeInt("isWorldBegin", 0) != 0;
    entry.isWorldEnd = element.GetAttributeInt("isWorldEnd", 0) != 0;
    entry.music = Attribute(element, "music");
  }
  for (const Utility::XmlNode* child = element.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    const std::string_view name = child->GetName();
    if (name == "CutsceneAtBegin") {
      records[index].cutscenesAtBegin.push_back(Attribute(*child, "file"));
    } else if (name == "CutsceneAtEnd") {
      records[index].cutscenesAtEnd.push_back(Attribute(*child, "file"));
    } else if (name == "Info") {
      records[index].info.push_back({Attribute(*child, "textId"), Attribute(*child, "image")});
    } else if (name == "FirstGameOverride") {
      // An override that could not be added yields -1, and the level then plays with its own
      // entry. If an element holds several overrides, the last one decides, even when it failed.
      const std::int32_t overrideIndex = ParseLevelEntry(*child, true);
      records[index].firstGameOverride = overrideIndex;
    }
  }
  return isOverride ? static_cast<std::int32_t>(index) : -1;
}

namespace {

// Succeeds once the root name fits, even if no level was added; LoadLevelList makes the check for
// an empty list itself.
bool ReadLevelDocument(const Utility::XmlNode& root, const char* path) {
  if (std::string_view(root.GetName()) != "Levels") {
    KEngine::Log("\nError: level list '%s' has the root element '%s', not 'Levels'.\n", path, root.GetName());
    return false;
  }
  for (const Utility::XmlNode* child = root.GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    if (std::string_view(child->GetName()) == "Level") ParseLevelEntry(*child, false);
  return true;
}

void LogMissingList(const char* path) { KEngine::Log("\nError: level list '%s' is missing or unreadable.\n", path); }

}  // namespace

bool LoadLevelListFile(const char* path) {
  Utility::XmlRoot root;
  if (!LoadXmlFile(root, KEngine::KString(path))) {
    LogMissingList(path);
    return false;
  }
  return ReadLevelDocument(*root, path);
}

bool LoadLevelList(const char** tried) {
  // The debug list replaces the shipped one whenever it loads.
  Utility::XmlRoot root;
  const char* unused = nullptr;
  // A reference to the caller's pointer, or to the local one when none was given, so each
  // assignment below reports the file being tried at once, on failure too.
  const char*& path = tried != nullptr ? *tried : unused;
  path = "Data\\Levels_debug.xml";
  // Only a failed load leads to the second file. A debug list that loads but has the wrong root
  // ends the whole call with false.
  if (!LoadXmlFile(root, KEngine::KString(path))) {
    path = "Data\\Levels.xml";
    if (!LoadXmlFile(root, KEngine::KString(path))) {
      LogMissingList(path);
      return false;
    }
  }
  if (!ReadLevelDocument(*root, path)) return false;
  if (levelList.empty()) {
    KEngine::Log("\nCritical error: no levels available to play.\n");
    return false;
  }
  // Profiles are read first; their level indices are checked against this list.
  ClampLoadedProfiles();
  return true;
}

// Both vectors go together, since firstGameOverride is an index into the second. Pointers obtained
// from EffectiveLevelEntry are invalid afterwards.
void ClearLevelList() {
  levelList.clear();
  levelOverrides.clear();
}

// No current profile counts as a first game. For a level with firstGameOverride 2, a profile with
// secondGame false gets levelOverrides[2], and one with it true gets the level's own entry. The
// pointer refers into the vectors, so it must not be kept across a load.
const LevelEntry* EffectiveLevelEntry(std::int32_t level) {
  if (level < 0 || static_cast<std::size_t>(level) >= levelList.size()) return nullptr;
  const LevelEntry& entry = levelList[static_cast<std::size_t>(level)];
  const bool firstGame = currentProfile == nullptr || !currentProfile->secondGame;
  if (firstGame && entry.firstGameOverride >= 0 &&
      static_cast<std::size_t>(entry.firstGameOverride) < levelOverrides.size())
    return &levelOverrides[static_cast<std::size_t>(entry.firstGameOverride)];
  return &entry;
}

}  // namespace fennicks::game
