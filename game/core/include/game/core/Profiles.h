// Player profiles, the shared score tables and where they are stored.
#pragma once
#include <array>
#include <cstdint>
#include <list>
#include <string>

#include "kengine/locale/KUString.h"
#include "kengine/xml/Xml.h"

namespace fennicks::game {

// Key code 27 in a key field means that no key is bound there.
inline constexpr std::int32_t kNoKey = 27;

struct PlayerProfile {
  std::uint32_t uid = 0;
  KEngine::KUString name;
  std::int32_t favouriteCharacter = 0;
  bool guest = true;
  bool cheatUsed = false;
  bool fullscreen = true;
  std::int32_t width = 800;
  std::int32_t height = 600;
  std::int32_t colorDepth = 32;
  float brightness = 0.5f;
  float volumeMusic = 0.5f;
  float volumeFx = 1.0f;
  std::int32_t left1 = 37, left2 = 65;
  std::int32_t right1 = 39, right2 = 68;
  std::int32_t up1 = 38, up2 = 87;
  std::int32_t down1 = 40, down2 = 83;
  std::int32_t attack1 = 17, attack2 = 16;
  std::int32_t jump1 = 32, jump2 = 18;
  std::int32_t difficulty = 0;
  std::int32_t levelsCompleted = 0;
  bool secondGame = false;
  std::int32_t level = 0;
  std::int32_t score = 0;
  std::int32_t lives = 3;
  // Seconds; double so that it keeps growing past a float's 146 hours.
  double totalTime = 0.0;
  std::uint64_t totalScore = 0;
};

struct ScoreRecord {
  std::uint32_t playerUid = 0;
  KEngine::KUString playerName;
  std::int32_t score = 0;  // 0 or less: empty
};

// Every saved player, in order; records keep their address while listed.
using ProfileList = std::list<PlayerProfile>;
extern ProfileList profileList;

// The record in use: one of profileList or the guest record (guest set), which
// this module owns alone. Never null after LoadProfiles; at most one guest exists.
extern PlayerProfile* currentProfile;

inline constexpr int kTopScoreCount = 10;
inline constexpr int kLevelRecordCount = 100;
extern std::array<ScoreRecord, kTopScoreCount> topScores;
// Indexed by level; levels from kLevelRecordCount on keep no best record (the
// stored file only holds levels 0-99).
extern std::array<ScoreRecord, kLevelRecordCount> levelRecords;
extern std::int32_t quickGameLevelsOpened;

// Defaults and a new random uid; the name is emptied.
void DefaultProfile(PlayerProfile& record);
// A new record from the defaults, taking the source's favourite character,
// video, sound and key options. guest: a record outside the list (it becomes the
// one guest record, replacing any earlier one that is not current); otherwise
// appended to profileList. Name, difficulty and progress are the caller's.
PlayerProfile* NewProfile(const PlayerProfile* source, bool guest);
// Makes the record current; a guest record it replaces is freed.
void SelectProfile(PlayerProfile* record);
// Frees the guest record (current becomes null when it was current); nothing for others.
void FreeProfileRecord(PlayerProfile* record);
// Unlinks and frees a listed record; null or unlisted does nothing.
void RemoveProfile(PlayerProfile* record);
void ClearProfiles();
// The profile screen's delete: a current profile is first replaced by a new
// guest with its options, then its file is deleted and the record removed.
void DeleteProfile(PlayerProfile* record);

// The longest name the new-profile screen takes, in characters.
inline constexpr std::size_t kMaxProfileNameLength = 12;
// The new-profile rule: 1 to kMaxProfileNameLength characters, a letter or "_"
// first, then letters, digits or "_" (letters of the system code page count),
// and short enough that its file path fits. Used for names read from files too.
bool IsValidProfileName(const KEngine::KUString& name);
// A listed record other than `except` has this name, ignoring letter case: the
// file names of two such profiles would be one file.
bool ProfileNameInUse(const KEngine::KUString& name, const PlayerProfile* except = nullptr);

void LoadProfiles();
// Writes Profiles.xml and every listed profile; false when any file could not
// be written (each failure is logged with its reason, and the file it would
// have replaced is left whole). A failure also raises the notice below.
bool SaveProfiles();
// True once after a save failed since the last call: the interface tells the
// player.
bool TakeProfileSaveFailure();

// The highest score and lives count a profile keeps: the HUD counts the score
// through a float, exact to 2^24, and shows lives in a two-digit box.
inline constexpr std::int32_t kMaxProfileScore = 1 << 24;
inline constexpr std::int32_t kMaxProfileLives = 99;
// Brings hand-edited values of a loaded record into the ranges the game can
// use, logging each one changed. The level index is checked only when a level
// list is given (levelCount > 0); it may be the level count itself, which
// stands for a finished game whose second game starts next, only when
// levelsCompleted is the count too, as read.
void ClampProfileValues(PlayerProfile& record, std::size_t levelCount);
// The same for every listed record against the level list now loaded.
void ClampLoadedProfiles();
// Puts the current profile's score into topScores; the place 0-9, or -1.
std::int32_t UpdateTopScores();
// The level's best record slot, null for a level outside 0-99.
ScoreRecord* LevelRecord(std::int32_t level);

// The document layer: exposed for tests and tools.
void ReadProfile(const Utility::XmlNode& root, PlayerProfile& record);
void ReadProfilesFile(const Utility::XmlNode& root);
// Null root (no document) when the name is refused as an element name.
Utility::XmlRoot WriteProfile(const PlayerProfile& record);
Utility::XmlRoot WriteProfilesFile();

// Where a profile is stored: <appDataFolder>Profiles\<name>.xml; empty when the
// name is not a valid profile name or the path does not fit.
std::string ProfileFilePath(const KEngine::KUString& name);

}  // namespace fennicks::game
