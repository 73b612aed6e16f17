// The profile store: records in memory, their files and the shared score tables.
#include "game/core/Profiles.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crt/codepage.h"
#include "crt/rand.h"
#include "game/core/GameState.h"
#include "game/core/Paths.h"
#include "kengine/core/Log.h"
#include "kengine/fs/Pak.h"

#include <windows.h>

#include "win32/fileapi.h"

namespace fennicks::game {

ProfileList profileList;
PlayerProfile* currentProfile = nullptr;
std::array<ScoreRecord, kTopScoreCount> topScores;
std::array<ScoreRecord, kLevelRecordCount> levelRecords;
std::int32_t quickGameLevelsOpened = 0;

namespace {

using Utility::XmlNode;

// Guest records live outside profileList; normally there is at most one.
std::list<PlayerProfile> guestRecords;
// The file each listed record was read from or last saved to, so that a save
// under another name removes the old file instead of leaving a second copy.
std::map<const PlayerProfile*, std::string> storedFiles;
// A save failed and the player has not been told yet.
bool saveFailed = false;
// Characters 0-3 can be a favourite; the rocket (4) is no character of the menus.
constexpr std::int32_t kPlayableCharacters = 4;

bool Saved(bool ok) {
  if (!ok) saveFailed = true;
  return ok;
}

// The twelve key codes in file order: six pairs, first key then second.
constexpr std::pair<const char*, std::int32_t PlayerProfile::*> kKeyFields[] = {
    {"left1", &PlayerProfile::left1},     {"left2", &PlayerProfile::left2},     {"right1", &PlayerProfile::right1},
    {"right2", &PlayerProfile::right2},   {"up1", &PlayerProfile::up1},         {"up2", &PlayerProfile::up2},
    {"down1", &PlayerProfile::down1},     {"down2", &PlayerProfile::down2},     {"attack1", &PlayerProfile::attack1},
    {"attack2", &PlayerProfile::attack2}, {"jump1", &PlayerProfile::jump1},     {"jump2", &PlayerProfile::jump2}};

std::string Narrow(const KEngine::KUString& text) { return crt::WideToCodePage(text.View()); }
KEngine::KUString Wide(std::string_view text) { return KEngine::KUString(crt::CodePageToWide(text)); }

std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(crt::CodePageToLower(static_cast<unsigned char>(c)));
  return out;
}

std::string ProfilesFolder() { return JoinPath(appDataFolder, "Profiles\\"); }

// A path of a file directly in the profiles folder: the folder, then a name
// with no separator and no "..".
bool IsInProfilesFolder(std::string_view path) {
  const std::string folder = ProfilesFolder();
  if (folder.empty() || path.size() <= folder.size()) return false;
  if (Folded(path.substr(0, folder.size())) != Folded(folder)) return false;
  const std::string_view name = path.substr(folder.size());
  return name.find_first_of("\\/:") == std::string_view::npos && name != "." && name != "..";
}

void ForgetStoredFile(const PlayerProfile* record) { storedFiles.erase(record); }

void DeleteStoredFile(const std::string& path) {
  if (IsInProfilesFolder(path)) DeleteFileA(path.c_str());
}

// Moves a file to the first free name of "<path>.damaged", "<path>.damaged.2",
// "<path>.damaged.3", ...: a copy moved aside before is never replaced. None of
// these names ends in ".xml", so no listing of profiles reads them.
bool MoveAside(const std::string& path, std::string& aside) {
  for (std::uint64_t copy = 1;; ++copy) {
    aside = path + ".damaged";
    if (copy > 1) aside += "." + std::to_string(copy);
    if (MoveFileExA(path.c_str(), aside.c_str(), 0)) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
}

// Reads a profile document. A file that is there but does not parse would be
// overwritten by the next save (the player's name is free again), so it is
// moved aside first: what is left of it stays for the player to mend.
bool LoadProfileDocument(Utility::XmlRoot& root, const std::string& path) {
  if (LoadXmlFile(root, KEngine::KString(path.c_str()))) return true;
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  std::string aside;
  const std::string shown = win32::HostPathToShow(path);
  if (MoveAside(path, aside))
    KEngine::Log("The profile file '%s' is damaged; it was moved to '%s'.\n", shown.c_str(),
                 win32::HostPathToShow(aside).c_str());
  else
    KEngine::Log("The profile file '%s' is damaged and could not be moved aside.\n", shown.c_str());
  return false;
}

// Why a file's root name cannot be a listed profile's name.
std::string WhyNotListed(const KEngine::KUString& name) {
  if (name.View().size() > kMaxProfileNameLength)
    return "its player name is longer than " + std::to_string(kMaxProfileNameLength) + " characters";
  if (ProfileNameInUse(name)) return "another file holds a profile of that name";
  return "its player name is not one the game can use or store";
}

std::uint32_t NewUid() {
  const std::uint32_t high = static_cast<std::uint32_t>(crt::rand());
  const std::uint32_t low = static_cast<std::uint32_t>(crt::rand());
  return (high << 16) | low;
}

bool IsWideLetter(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  const char narrow = crt::WideToCodePage(c);
  return narrow != '?' && IsXmlNameLetter(static_cast<unsigned char>(narrow));
}

std::uint32_t ReadHex(const char* text) { return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 16)); }

// Decimal text of a count of points. The unsigned conversion takes "-1" as
// 2^64 - 1, which the next point would wrap to 0: a count below 0 is 0, and
// one past 64 bits is the largest, each logged.
std::uint64_t ReadTotalScore(const char* text, const std::string& name) {
  errno = 0;
  const std::uint64_t value = std::strtoull(text, nullptr, 10);
  const bool tooLarge = errno == ERANGE;
  const char* digits = text;
  while (*digits == ' ' || (*digits >= '\t' && *digits <= '\r')) ++digits;
  const bool negative = *digits == '-' && value != 0;
  if (!negative && !tooLarge) return value;
  const std::uint64_t used = negative ? 0 : UINT64_MAX;
  KEngine::Log("Profile '%s': totalScore %.40s is out of range 0-%" PRIu64 "; %" PRIu64 " is used.\n", name.c_str(), text,
               std::uint64_t{UINT64_MAX}, used);
  return used;
}

void ReadInt(const XmlNode& node, const char* name, std::int32_t& field) { field = node.GetAttributeInt(name, field); }
void ReadFloat(const XmlNode& node, const char* name, float& field) { field = node.GetAttributeFloat(name, field); }
void ReadBool(const XmlNode& node, const char* name, bool& field) {
  field = node.GetAttributeInt(name, field ? 1 : 0) != 0;
}

void WriteHex(XmlNode& node, const char* name, std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%" PRIx32, value);
  node.SetAttribute(name, text);
}

// "%f" of any double: at most 309 integer digits, a point and six decimals.
void WriteDouble(XmlNode& node, const char* name, double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%f", value);
  node.SetAttribute(name, text);
}

void WriteScoreRecord(XmlNode& record, const ScoreRecord& entry) {
  WriteHex(record, "playerUid", entry.playerUid);
  record.SetAttribute("playerName", Narrow(entry.playerName).c_str());
  record.SetAttributeInt("score", entry.score);
}

// A stored record is used only with both texts and a score above 0.
bool ReadScoreRecord(const XmlNode& node, ScoreRecord& entry) {
  const char* uid = node.GetAttribute("playerUid", nullptr);
  const char* name = node.GetAttribute("playerName", nullptr);
  const std::int32_t score = node.GetAttributeInt("score", -1);
  if (uid == nullptr || name == nullptr || score <= 0) return false;
  entry = {ReadHex(uid), Wide(name), score};
  return true;
}

void CopyOptions(const PlayerProfile& source, PlayerProfile& record) {
  record.favouriteCharacter = source.favouriteCharacter;
  record.fullscreen = source.fullscreen;
  record.width = source.width;
  record.height = source.height;
  record.colorDepth = source.colorDepth;
  record.brightness = source.brightness;
  record.volumeMusic = source.volumeMusic;
  record.volumeFx = source.volumeFx;
  for (const auto& [name, field] : kKeyFields) record.*field = source.*field;
}

bool IsGuestRecord(const PlayerProfile* record) {
  return std::any_of(guestRecords.begin(), guestRecords.end(), [&](const PlayerProfile& g) { return &g == record; });
}

}  // namespace

void DefaultProfile(PlayerProfile& record) {
  record = PlayerProfile{};
  record.uid = NewUid();
}

PlayerProfile* NewProfile(const PlayerProfile* source, bool guest) {
  std::list<PlayerProfile>& owner = guest ? guestRecords : profileList;
  PlayerProfile& record = owner.emplace_back();
  DefaultProfile(record);
  record.guest = guest;
  if (source != nullptr) CopyOptions(*source, record);
  // Guests nobody uses any more go, so that at most one stays.
  if (guest)
    guestRecords.remove_if([&](const PlayerProfile& g) { return &g != &record && &g != currentProfile; });
  return &record;
}

void SelectProfile(PlayerProfile* record) {
  PlayerProfile* previous = currentProfile;
  currentProfile = record;
  if (previous != record && IsGuestRecord(previous)) FreeProfileRecord(previous);
}

void FreeProfileRecord(PlayerProfile* record) {
  if (!IsGuestRecord(record)) return;
  if (currentProfile == record) currentProfile = nullptr;
  guestRecords.remove_if([&](const PlayerProfile& g) { return &g == record; });
}

void RemoveProfile(PlayerProfile* record) {
  const auto it = std::find_if(profileList.begin(), profileList.end(), [&](const PlayerProfile& p) { return &p == record; });
  if (it == profileList.end()) return;
  if (currentProfile == record) currentProfile = nullptr;
  ForgetStoredFile(record);
  profileList.erase(it);
}

void ClearProfiles() {
  if (currentProfile != nullptr && !IsGuestRecord(currentProfile)) currentProfile = nullptr;
  storedFiles.clear();
  profileList.clear();
}

void DeleteProfile(PlayerProfile* record) {
  const auto it = std::find_if(profileList.begin(), profileList.end(), [&](const PlayerProfile& p) { return &p == record; });
  if (it == profileList.end()) return;
  if (currentProfile == record) SelectProfile(NewProfile(record, true));
  if (const auto stored = storedFiles.find(record); stored != storedFiles.end()) DeleteStoredFile(stored->second);
  // Another profile whose name differs only in case has that very file.
  if (const std::string path = ProfileFilePath(record->name); !path.empty() && !ProfileNameInUse(record->name, record))
    DeleteStoredFile(path);
  RemoveProfile(record);
}

bool IsValidProfileName(const KEngine::KUString& name) {
  const std::u16string_view text = name.View();
  if (text.empty() || text.size() > kMaxProfileNameLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool ok = c == u'_' || IsWideLetter(c) || (i > 0 && c >= u'0' && c <= u'9');
    if (!ok) return false;
  }
  // The file path must fit whole.
  return !JoinPath(ProfilesFolder(), Narrow(name) + ".xml").empty();
}

bool ProfileNameInUse(const KEngine::KUString& name, const PlayerProfile* except) {
  const std::string folded = Folded(Narrow(name));
  return std::any_of(profileList.begin(), profileList.end(),
                     [&](const PlayerProfile& p) { return &p != except && Folded(Narrow(p.name)) == folded; });
}

std::string ProfileFilePath(const KEngine::KUString& name) {
  if (!IsValidProfileName(name)) return {};
  return JoinPath(ProfilesFolder(), Narrow(name) + ".xml");
}

void ReadProfile(const XmlNode& root, PlayerProfile& record) {
  record.name = Wide(root.GetName());
  if (const char* uid = root.GetAttribute("uid", nullptr)) record.uid = ReadHex(uid);
  ReadInt(root, "favouriteCharacter", record.favouriteCharacter);
  if (const XmlNode* video = root.FindChild("VideoOptions")) {
    ReadBool(*video, "fullscreen", record.fullscreen);
    ReadInt(*video, "width", record.width);
    ReadInt(*video, "height", record.height);
    ReadInt(*video, "colorDepth", record.colorDepth);
    ReadFloat(*video, "brightness", record.brightness);
  }
  if (const XmlNode* sound = root.FindChild("SoundOptions")) {
    ReadFloat(*sound, "volumeMusic", record.volumeMusic);
    ReadFloat(*sound, "volumeFx", record.volumeFx);
  }
  if (const XmlNode* keys = root.FindChild("Controls")) {
    for (const auto& [name, field] : kKeyFields) ReadInt(*keys, name, record.*field);
  }
  if (const XmlNode* progress = root.FindChild("Progress")) {
    ReadInt(*progress, "difficulty", record.difficulty);
    record.secondGame = progress->GetAttributeInt("secondGame", 0) != 0;
    ReadInt(*progress, "levelsCompleted", record.levelsCompleted);
    ReadInt(*progress, "level", record.level);
    ReadInt(*progress, "score", record.score);
    ReadInt(*progress, "lives", record.lives);
  }
  if (const XmlNode* statistics = root.FindChild("Statistics")) {
    // Read as double: a float stops counting seconds after about 146 hours.
    if (const char* time = statistics->GetAttribute("totalTime", nullptr)) record.totalTime = std::strtod(time, nullptr);
    if (const char* score = statistics->GetAttribute("totalScore", nullptr))
      record.totalScore = ReadTotalScore(score, Narrow(record.name));
  }
}

void ReadProfilesFile(const XmlNode& root) {
  if (std::string_view(root.GetName()) != "Profiles") return;
  if (const char* last = root.GetAttribute("lastProfile", nullptr)) {
    for (PlayerProfile& p : profileList) {
      if (Narrow(p.name) == last) {
        SelectProfile(&p);
        break;
      }
    }
  }
  if (const XmlNode* records = root.FindChild("LevelRecords")) {
    for (const XmlNode* r = records->GetFirstChild(); r != nullptr; r = r->GetNextSibling()) {
      if (std::string_view(r->GetName()) != "Record") continue;
      const std::int32_t level = r->GetAttributeInt("level", -1);
      if (level < 0 || level >= kLevelRecordCount) continue;
      ReadScoreRecord(*r, levelRecords[static_cast<std::size_t>(level)]);
    }
  }
  if (const XmlNode* scores = root.FindChild("TopScores")) {
    std::size_t filled = 0;
    for (const XmlNode* r = scores->GetFirstChild(); r != nullptr && filled < topScores.size(); r = r->GetNextSibling()) {
      if (std::string_view(r->GetName()) != "Record") continue;
      if (ReadScoreRecord(*r, topScores[filled])) ++filled;
    }
    for (std::size_t i = 0; i < filled; ++i)
      for (std::size_t j = i + 1; j < filled; ++j)
        if (topScores[j].score > topScores[i].score) std::swap(topScores[i], topScores[j]);
  }
  if (const XmlNode* quick = root.FindChild("QuickGame"))
    quickGameLevelsOpened = std::max(0, quick->GetAttributeInt("levelsOpened", quickGameLevelsOpened));
}

void LoadProfiles() {
  SelectProfile(nullptr);
  ClearProfiles();
  guestRecords.clear();
  for (ScoreRecord& r : levelRecords) r = {};
  for (ScoreRecord& r : topScores) r = {};
  quickGameLevelsOpened = 0;

  if (const std::string folder = ProfilesFolder(); !folder.empty()) {
    std::vector<KEngine::KString> files;
    KEngine::ListFiles(KEngine::KString(folder.c_str()), files, KEngine::KString("xml"));
    // The folder gives its own order; profiles are listed by file name.
    std::sort(files.begin(), files.end(),
              [](const KEngine::KString& a, const KEngine::KString& b) { return a.View() < b.View(); });
    struct Document {
      std::string file;
      Utility::XmlRoot root;
      KEngine::KUString name;
    };
    std::vector<Document> documents;
    for (const KEngine::KString& file : files) {
      Utility::XmlRoot root;
      if (!LoadProfileDocument(root, std::string(file.View()))) continue;
      KEngine::KUString name = Wide(root->GetName());
      documents.push_back({std::string(file.View()), std::move(root), std::move(name)});
    }
    // Hand-edited files: the root names the player and so the file it is saved
    // to. Of two files naming one player, the one already named after it is
    // read: the other one's save would replace it.
    const auto namedAfterRoot = [](const Document& d) {
      return Folded(d.file) == Folded(JoinPath(ProfilesFolder(), Narrow(d.name) + ".xml"));
    };
    const auto sameName = [](const Document& a, const Document& b) {
      return Folded(Narrow(a.name)) == Folded(Narrow(b.name));
    };
    for (const Document& d : documents) {
      // Names a new profile could not have, or that another file holds, are
      // left alone.
      const bool yields = !namedAfterRoot(d) && std::any_of(documents.begin(), documents.end(), [&](const Document& o) {
        return &o != &d && sameName(o, d) && namedAfterRoot(o);
      });
      if (!IsValidProfileName(d.name) || yields || ProfileNameInUse(d.name)) {
        const std::string why = yields ? "another file holds a profile of that name" : WhyNotListed(d.name);
        KEngine::Log("The profile file '%s' is left as it is and not listed: %s.\n", win32::HostPathToShow(d.file).c_str(),
                     why.c_str());
        continue;
      }
      PlayerProfile& record = profileList.emplace_back();
      DefaultProfile(record);
      record.guest = false;
      ReadProfile(*d.root, record);
      ClampProfileValues(record, levelList.size());
      storedFiles[&record] = d.file;
    }
  }
  if (const std::string shared = JoinPath(appDataFolder, "Profiles.xml"); !shared.empty()) {
    Utility::XmlRoot root;
    if (LoadProfileDocument(root, shared)) ReadProfilesFile(*root);
  }
  if (currentProfile == nullptr) {
    if (profileList.empty())
      SelectProfile(NewProfile(nullptr, true));
    else
      SelectProfile(&profileList.front());
  }
  for (const PlayerProfile& p : profileList) quickGameLevelsOpened = std::max(quickGameLevelsOpened, p.levelsCompleted);
  ClampLoadedProfiles();
}

Utility::XmlRoot WriteProfilesFile() {
  Utility::XmlRoot document;
  XmlNode* root = CreateXmlRoot(document, "Profiles");
  if (currentProfile != nullptr && !currentProfile->name.IsEmpty())
    root->SetAttribute("lastProfile", Narrow(currentProfile->name).c_str());
  XmlNode* records = root->AddChild("LevelRecords");
  for (std::size_t level = 0; level < levelRecords.size(); ++level) {
    const ScoreRecord& entry = levelRecords[level];
    if (entry.score <= 0 || entry.playerName.IsEmpty()) continue;
    XmlNode* r = records->AddChild("Record");
    r->SetAttributeInt("level", static_cast<int>(level));
    WriteScoreRecord(*r, entry);
  }
  XmlNode* scores = root->AddChild("TopScores");
  for (const ScoreRecord& entry : topScores)
    if (entry.score > 0) WriteScoreRecord(*scores->AddChild("Record"), entry);
  root->AddChild("QuickGame")->SetAttributeInt("levelsOpened", quickGameLevelsOpened);
  return document;
}

Utility::XmlRoot WriteProfile(const PlayerProfile& record) {
  Utility::XmlRoot document;
  XmlNode* root = CreateXmlRoot(document, Narrow(record.name).c_str());
  if (root == nullptr) return document;
  WriteHex(*root, "uid", record.uid);
  root->SetAttributeInt("favouriteCharacter", record.favouriteCharacter);
  XmlNode* video = root->AddChild("VideoOptions");
  video->SetAttributeInt("fullscreen", record.fullscreen ? 1 : 0);
  video->SetAttributeInt("width", record.width);
  video->SetAttributeInt("height", record.height);
  video->SetAttributeInt("colorDepth", record.colorDepth);
  video->SetAttributeFloat("brightness", record.brightness);
  XmlNode* sound = root->AddChild("SoundOptions");
  sound->SetAttributeFloat("volumeMusic", record.volumeMusic);
  sound->SetAttributeFloat("volumeFx", record.volumeFx);
  XmlNode* keys = root->AddChild("Controls");
  for (const auto& [name, field] : kKeyFields) keys->SetAttributeInt(name, record.*field);
  XmlNode* progress = root->AddChild("Progress");
  progress->SetAttributeInt("difficulty", record.difficulty);
  if (record.secondGame) progress->SetAttributeInt("secondGame", 1);
  progress->SetAttributeInt("levelsCompleted", record.levelsCompleted);
  progress->SetAttributeInt("level", record.level);
  progress->SetAttributeInt("score", record.score);
  progress->SetAttributeInt("lives", record.lives);
  XmlNode* statistics = root->AddChild("Statistics");
  WriteDouble(*statistics, "totalTime", record.totalTime);
  const std::string totalScore = std::to_string(record.totalScore);
  statistics->SetAttribute("totalScore", totalScore.c_str());
  return document;
}

bool SaveProfiles() {
  bool saved = true;
  if (const std::string shared = JoinPath(appDataFolder, "Profiles.xml"); !shared.empty()) {
    const Utility::XmlRoot document = WriteProfilesFile();
    saved = SaveXmlFile(KEngine::KString(shared.c_str()), document.get());
  }
  const std::string folder = ProfilesFolder();
  if (folder.empty()) return Saved(saved);
  CreateDirectoryA(folder.substr(0, folder.size() - 1).c_str(), nullptr);
  // Every file a record is saved to in this save, written or not.
  std::vector<std::string> claimed;
  // Files left behind under an old name go only after every record is saved,
  // and never one that another record was saved to: with names swapped by hand,
  // one record's old file is another's new one.
  std::vector<std::string> leftBehind;
  for (const PlayerProfile& record : profileList) {
    const std::string path = ProfileFilePath(record.name);
    // Names that differ only in case share one file: the first record keeps it.
    if (path.empty() || std::find(claimed.begin(), claimed.end(), Folded(path)) != claimed.end()) continue;
    claimed.push_back(Folded(path));
    const Utility::XmlRoot document = WriteProfile(record);
    if (!document) continue;
    if (!SaveXmlFile(KEngine::KString(path.c_str()), document.get())) {
      KEngine::Log("The profile '%s' could not be saved.\n", Narrow(record.name).c_str());
      saved = false;
      continue;
    }
    // Saved under its name: a file it came from under another name goes, or it
    // would load twice. Names differing only in case are one file here.
    auto& stored = storedFiles[&record];
    if (!stored.empty() && Folded(stored) != Folded(path)) leftBehind.push_back(stored);
    stored = path;
  }
  for (const std::string& path : leftBehind)
    if (std::find(claimed.begin(), claimed.end(), Folded(path)) == claimed.end()) DeleteStoredFile(path);
  return Saved(saved);
}

bool TakeProfileSaveFailure() { return std::exchange(saveFailed, false); }

void ClampProfileValues(PlayerProfile& record, std::size_t levelCount) {
  const std::string name = Narrow(record.name);
  const auto clamp = [&](const char* field, std::int32_t& value, std::int32_t low, std::int32_t high) {
    if (value >= low && value <= high) return;
    const std::int32_t used = std::clamp(value, low, high);
    KEngine::Log("Profile '%s': %s %" PRId32 " is out of range %" PRId32 "-%" PRId32 "; %" PRId32 " is used.\n",
                 name.c_str(), field, value, low, high, used);
    value = used;
  };
  // Brightness and volumes are shares of 0-1; NaN has no place in it and takes the default.
  const PlayerProfile defaults;
  const auto share = [&](const char* field, float& value, float fallback) {
    if (value >= 0.0f && value <= 1.0f) return;
    const float used = std::isnan(value) ? fallback : std::clamp(value, 0.0f, 1.0f);
    KEngine::Log("Profile '%s': %s %g is out of range 0-1; %g is used.\n", name.c_str(), field,
                 static_cast<double>(value), static_cast<double>(used));
    value = used;
  };
  // Seconds played: none below 0, and a number, not NaN or infinity.
  if (!(record.totalTime >= 0.0 && record.totalTime <= DBL_MAX)) {
    const double used = record.totalTime > 0.0 ? DBL_MAX : 0.0;
    KEngine::Log("Profile '%s': totalTime %g is out of range 0-%g; %g is used.\n", name.c_str(), record.totalTime, DBL_MAX,
                 used);
    record.totalTime = used;
  }
  share("brightness", record.brightness, defaults.brightness);
  share("volumeMusic", record.volumeMusic, defaults.volumeMusic);
  share("volumeFx", record.volumeFx, defaults.volumeFx);
  clamp("favouriteCharacter", record.favouriteCharacter, 0, kPlayableCharacters - 1);
  clamp("difficulty", record.difficulty, 0, 2);
  clamp("score", record.score, 0, kMaxProfileScore);
  clamp("lives", record.lives, 0, kMaxProfileLives);
  if (levelCount > 0) {
    const auto count = static_cast<std::int32_t>(std::min<std::size_t>(levelCount, INT32_MAX));
    // level == count with levelsCompleted == count is what CompleteLevel
    // leaves after the last level of this list: the world map starts the second
    // game from it, anew. Anything else past the list was left by a longer list
    // or a hand edit: a second game keeps levelsCompleted at the count of its
    // first, so that count says nothing of the run in progress. Starting anew
    // would lose the run, so it comes back to the last level.
    const bool finished = record.level == count && record.levelsCompleted == count;
    clamp("levelsCompleted", record.levelsCompleted, 0, count);
    clamp("level", record.level, 0, finished ? count : count - 1);
  }
}

void ClampLoadedProfiles() {
  if (levelList.empty()) return;
  for (PlayerProfile& p : profileList) ClampProfileValues(p, levelList.size());
  const auto count = static_cast<std::int32_t>(std::min<std::size_t>(levelList.size(), INT32_MAX));
  quickGameLevelsOpened = std::min(quickGameLevelsOpened, count);
}

std::int32_t UpdateTopScores() {
  const PlayerProfile* p = currentProfile;
  if (p == nullptr) return -1;
  std::size_t own = topScores.size();
  for (std::size_t i = 0; i < topScores.size(); ++i) {
    if (topScores[i].playerName == p->name && topScores[i].playerUid == p->uid) {
      own = i;
      break;
    }
  }
  std::size_t place = topScores.size();
  for (std::size_t i = 0; i < topScores.size(); ++i) {
    if (topScores[i].score < p->score) {
      place = i;
      break;
    }
  }
  if (place > own || place == topScores.size()) return -1;
  for (std::size_t k = std::min(own, topScores.size() - 1); k > place; --k) topScores[k] = topScores[k - 1];
  topScores[place] = {p->uid, p->name, p->score};
  return static_cast<std::int32_t>(place);
}

ScoreRecord* LevelRecord(std::int32_t level) {
  if (level < 0 || level >= kLevelRecordCount) return nullptr;
  return &levelRecords[static_cast<std::size_t>(level)];
}

}  // namespace fennicks::game
