#include "game/core/Profiles.h"

namespace fennicks::game {

ProfileList profileList;
PlayerProfile* currentProfile = nullptr;
std::array<ScoreRecord, kTopScoreCount> topScores;
std::array<ScoreRecord, kLevelRecordCount> levelRecords;
std::int32_t quickGameLevelsOpened = 0;

void DefaultProfile(PlayerProfile& record) { record = PlayerProfile{}; }
PlayerProfile* NewProfile(const PlayerProfile*, bool) { return nullptr; }
void SelectProfile(PlayerProfile* record) { currentProfile = record; }
void FreeProfileRecord(PlayerProfile*) {}
void RemoveProfile(PlayerProfile*) {}
void ClearProfiles() { profileList.clear(); }
void DeleteProfile(PlayerProfile*) {}
bool IsValidProfileName(const KEngine::KUString&) { return false; }
void LoadProfiles() {}
void SaveProfiles() {}
std::int32_t UpdateTopScores() { return -1; }
ScoreRecord* LevelRecord(std::int32_t) { return nullptr; }
void ReadProfile(const Utility::XmlNode&, PlayerProfile&) {}
void ReadProfilesFile(const Utility::XmlNode&) {}
Utility::XmlRoot WriteProfile(const PlayerProfile&) { return {}; }
Utility::XmlRoot WriteProfilesFile() { return {}; }
std::string ProfileFilePath(const KEngine::KUString&) { return {}; }

}  // namespace fennicks::game
