#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "CoreFixture.h"
#include "crt/codepage.h"
#include "crt/rand.h"
#include "fixtures/fs/HostNames.h"
#include "game/core/Profiles.h"
#include "kengine/xml/Xml.h"

namespace {

using namespace fennicks::game;
using fixtures::ReadFileBytes;
using KEngine::KUString;
namespace fs = std::filesystem;

// A profile file as a player or an older version of the game left it.
std::string ProfileXml(const std::string& root, const std::string& body = "", const std::string& attributes = "") {
  return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<" + root + " " + attributes + ">" + body + "</" + root +
         ">";
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::u16string> ListedNames() {
  std::vector<std::u16string> names;
  for (const PlayerProfile& p : profileList) names.emplace_back(p.name.View());
  return names;
}

class ProfilesTest : public CoreTest {
 protected:
  PlayerProfile* Create(const char16_t* name) {
    PlayerProfile* p = NewProfile(currentProfile, false);
    p->name = KUString(name);
    return p;
  }
  Utility::XmlRoot Parse(const fs::path& file) {
    Utility::XmlRoot root;
    const std::string text = ReadFileBytes(file);
    EXPECT_TRUE(ParseXml(root, text.data(), static_cast<std::ptrdiff_t>(text.size()))) << file;
    return root;
  }
};

TEST_F(ProfilesTest, FirstStartMakesAGuestWithTheDefaultsAndSavesNoProfileFile) {
  LoadProfiles();
  ASSERT_NE(currentProfile, nullptr);
  EXPECT_TRUE(profileList.empty());
  const PlayerProfile& g = *currentProfile;
  EXPECT_TRUE(g.guest);
  EXPECT_TRUE(g.name.IsEmpty());
  EXPECT_TRUE(g.fullscreen);
  EXPECT_EQ(g.width, 800);
  EXPECT_EQ(g.height, 600);
  EXPECT_EQ(g.colorDepth, 32);
  EXPECT_EQ(g.brightness, 0.5f);
  EXPECT_EQ(g.volumeMusic, 0.5f);
  EXPECT_EQ(g.volumeFx, 1.0f);
  EXPECT_EQ(g.lives, 3);
  const std::int32_t keys[] = {g.left1, g.left2, g.right1, g.right2, g.up1,     g.up2,
                               g.down1, g.down2, g.attack1, g.attack2, g.jump1, g.jump2};
  const std::int32_t expected[] = {37, 65, 39, 68, 38, 87, 40, 83, 17, 16, 32, 18};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(keys[i], expected[i]) << i;

  SaveProfiles();
  Utility::XmlRoot shared = Parse("Profiles.xml");
  ASSERT_TRUE(shared);
  EXPECT_STREQ(shared->GetName(), "Profiles");
  EXPECT_EQ(shared->GetAttribute("lastProfile", nullptr), nullptr);
  ASSERT_NE(shared->FindChild("QuickGame"), nullptr);
  EXPECT_EQ(shared->FindChild("QuickGame")->GetAttributeInt("levelsOpened", -1), 0);
  EXPECT_TRUE(FilesIn("Profiles").empty());
}

// The uid is two draws of the runtime's generator: (first << 16) | second.
TEST_F(ProfilesTest, NewRecordsDrawTheirUidAndCopyTheSourcesOptions) {
  crt::srand(1);
  // x1 = 214013 + 2531011 = 2745024 -> (x >> 16) & 0x7FFF = 41;
  // x2 = 2745024 * 214013 + 2531011 mod 2^32 = 3357800067 -> 18467.
  PlayerProfile source;
  source.favouriteCharacter = 2;
  source.fullscreen = false;
  source.width = 1024;
  source.brightness = 0.75f;
  source.volumeFx = 0.1f;
  source.jump2 = kNoKey;
  source.difficulty = 2;
  source.score = 999;
  PlayerProfile* p = NewProfile(&source, false);
  EXPECT_EQ(p->uid, (41u << 16) | 18467u);
  EXPECT_FALSE(p->guest);
  EXPECT_EQ(p->favouriteCharacter, 2);
  EXPECT_FALSE(p->fullscreen);
  EXPECT_EQ(p->width, 1024);
  EXPECT_EQ(p->brightness, 0.75f);
  EXPECT_EQ(p->volumeFx, 0.1f);
  EXPECT_EQ(p->jump2, kNoKey);
  EXPECT_EQ(p->difficulty, 0);  // progress is the caller's
  EXPECT_EQ(p->score, 0);
  EXPECT_EQ(&profileList.back(), p);
}

TEST_F(ProfilesTest, CreateSelectSaveAndReload) {
  LoadProfiles();
  PlayerProfile* guest = currentProfile;
  guest->favouriteCharacter = 3;
  PlayerProfile* ann = Create(u"Ann");
  SelectProfile(ann);
  ann->difficulty = 2;
  ann->secondGame = true;
  ann->levelsCompleted = 7;
  ann->level = 6;
  ann->score = 12345;
  ann->lives = 5;
  ann->brightness = 0.3f;
  ann->up2 = kNoKey;
  ann->totalScore = 18446744073709551615ull;
  ann->uid = 0x00ab0001;
  PlayerProfile* bob = Create(u"Bob_2");
  bob->fullscreen = false;
  EXPECT_EQ(ann->favouriteCharacter, 3);  // taken over from the guest
  levelRecords[4] = {ann->uid, ann->name, 500};
  topScores[0] = {bob->uid, bob->name, 900};
  SaveProfiles();

  EXPECT_EQ(FilesIn("Profiles"), (std::vector<std::string>{"Ann.xml", "Bob_2.xml"}));
  const std::string annText = ReadFileBytes("Profiles/Ann.xml");
  // Attribute order is the file's: uid first, secondGame written only when set.
  EXPECT_LT(annText.find("uid=\"ab0001\""), annText.find("favouriteCharacter=\"3\""));
  EXPECT_NE(annText.find("brightness = \"0.300000\""), std::string::npos) << annText;
  EXPECT_NE(annText.find("totalScore=\"18446744073709551615\""), std::string::npos);
  EXPECT_NE(annText.find("secondGame = \"1\""), std::string::npos);
  EXPECT_EQ(ReadFileBytes("Profiles/Bob_2.xml").find("secondGame"), std::string::npos);
  Utility::XmlRoot shared = Parse("Profiles.xml");
  EXPECT_STREQ(shared->GetAttribute("lastProfile", ""), "Ann");
  const Utility::XmlNode* record = shared->FindChild("LevelRecords")->FindChild("Record");
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->GetAttribute("level", ""), "4");
  EXPECT_STREQ(record->GetAttribute("playerUid", ""), "ab0001");
  EXPECT_STREQ(record->GetAttribute("playerName", ""), "Ann");
  EXPECT_STREQ(record->GetAttribute("score", ""), "500");

  SelectProfile(nullptr);
  ClearProfiles();
  for (ScoreRecord& r : levelRecords) r = {};
  LoadProfiles();
  EXPECT_EQ(ListedNames(), (std::vector<std::u16string>{u"Ann", u"Bob_2"}));
  ASSERT_NE(currentProfile, nullptr);
  const PlayerProfile& a = *currentProfile;
  EXPECT_EQ(a.name.View(), u"Ann");
  EXPECT_FALSE(a.guest);
  EXPECT_EQ(a.uid, 0x00ab0001u);
  EXPECT_EQ(a.favouriteCharacter, 3);
  EXPECT_EQ(a.difficulty, 2);
  EXPECT_TRUE(a.secondGame);
  EXPECT_EQ(a.levelsCompleted, 7);
  EXPECT_EQ(a.level, 6);
  EXPECT_EQ(a.score, 12345);
  EXPECT_EQ(a.lives, 5);
  EXPECT_EQ(a.brightness, 0.3f);
  EXPECT_EQ(a.up2, kNoKey);
  EXPECT_EQ(a.totalScore, 18446744073709551615ull);
  EXPECT_FALSE(profileList.back().fullscreen);
  EXPECT_EQ(levelRecords[4].score, 500);
  EXPECT_EQ(levelRecords[4].playerName.View(), u"Ann");
  EXPECT_EQ(topScores[0].playerName.View(), u"Bob_2");
  EXPECT_EQ(quickGameLevelsOpened, 7);  // raised to the largest levelsCompleted
}

// A float stops counting frames at 2^19 s (about 146 hours): 1/60 s is then
// below half its step of 1/16 s.
TEST_F(ProfilesTest, TotalTimeKeepsGrowingPastAFloatsReach) {
  LoadProfiles();
  PlayerProfile* p = Create(u"Marathon");
  p->totalTime = 600000.0;
  for (int frame = 0; frame < 60; ++frame) p->totalTime += 1.0 / 60.0;
  SaveProfiles();
  EXPECT_NE(ReadFileBytes("Profiles/Marathon.xml").find("totalTime=\"600001.000000\""), std::string::npos);
  Utility::XmlRoot root = Parse("Profiles/Marathon.xml");
  PlayerProfile read;
  ReadProfile(*root, read);
  EXPECT_DOUBLE_EQ(read.totalTime, 600001.0);
  // The old file form with six decimals reads back to the microsecond.
  Write("Profiles/Marathon.xml", ProfileXml("Marathon", "<Statistics totalTime=\"1000000.000001\"/>"));
  root = Parse("Profiles/Marathon.xml");
  ReadProfile(*root, read);
  EXPECT_DOUBLE_EQ(read.totalTime, 1000000.000001);
}

TEST_F(ProfilesTest, MissingValuesKeepTheDefaultsButSecondGameReadsFalse) {
  Utility::XmlRoot root;
  ASSERT_TRUE(ParseXml(root,
                       "<Dee uid='zz' favouriteCharacter='x'><VideoOptions width='1280'/><Progress level='4'/>"
                       "<Statistics totalScore='12'/></Dee>",
                       0));
  PlayerProfile p;
  DefaultProfile(p);
  p.secondGame = true;
  ReadProfile(*root, p);
  EXPECT_EQ(p.name.View(), u"Dee");
  EXPECT_EQ(p.uid, 0u);                   // text that is no number reads as 0
  EXPECT_EQ(p.favouriteCharacter, 0);
  EXPECT_EQ(p.width, 1280);
  EXPECT_EQ(p.height, 600);
  EXPECT_FALSE(p.secondGame);
  EXPECT_EQ(p.level, 4);
  EXPECT_EQ(p.lives, 3);
  EXPECT_EQ(p.totalScore, 12u);
  EXPECT_EQ(p.totalTime, 0.0);
}

TEST_F(ProfilesTest, TheSharedFileFillsTheTablesAndPicksTheProfile) {
  Write("Profiles/a.xml", ProfileXml("Zed", "<Progress levelsCompleted='3'/>"));
  Write("Profiles/b.xml", ProfileXml("Amy", "<Progress levelsCompleted='9'/>"));
  Write("Profiles.xml",
        "<Profiles lastProfile='Nobody'>"
        "<LevelRecords>"
        "<Record level='0' playerUid='ff' playerName='Amy' score='10'/>"
        "<Record level='0' playerUid='1' playerName='Zed' score='20'/>"
        "<Record level='99' playerUid='2' playerName='Amy' score='30'/>"
        "<Record level='100' playerUid='2' playerName='Amy' score='30'/>"
        "<Record level='-1' playerUid='2' playerName='Amy' score='30'/>"
        "<Record level='5' playerName='Amy' score='30'/>"
        "<Record level='6' playerUid='2' playerName='Amy' score='0'/>"
        "</LevelRecords>"
        "<TopScores>"
        "<Record playerUid='1' playerName='A' score='10'/>"
        "<Record playerUid='2' playerName='B' score='50'/>"
        "<Record playerUid='3' playerName='C' score='30'/>"
        "<Other playerUid='9' playerName='X' score='99'/>"
        "<Record playerUid='4' playerName='D' score='50'/>"
        "<Record playerUid='5' playerName='E' score='20'/>"
        "<Record playerUid='6' playerName='F' score='0'/>"
        "</TopScores>"
        "<QuickGame levelsOpened='-4'/>"
        "</Profiles>");
  LoadProfiles();
  // Listed by file name, and "lastProfile" named nobody: the first one is current.
  EXPECT_EQ(ListedNames(), (std::vector<std::u16string>{u"Zed", u"Amy"}));
  EXPECT_EQ(currentProfile, &profileList.front());
  EXPECT_EQ(levelRecords[0].playerName.View(), u"Zed");
  EXPECT_EQ(levelRecords[0].score, 20);
  EXPECT_EQ(levelRecords[99].playerUid, 2u);
  EXPECT_EQ(levelRecords[5].score, 0);
  EXPECT_EQ(levelRecords[6].score, 0);
  // The exchange sort by hand: 10 50 30 50' 20 -> 50 50' 30 20 10.
  const char16_t* order[] = {u"B", u"D", u"C", u"E", u"A"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(topScores[static_cast<std::size_t>(i)].playerName.View(), order[i]) << i;
  EXPECT_EQ(topScores[5].score, 0);
  EXPECT_EQ(quickGameLevelsOpened, 9);  // -4 became 0, then Amy's 9 levels

  // "lastProfile" matching a name selects it.
  Write("Profiles.xml", "<Profiles lastProfile='Amy'/>");
  LoadProfiles();
  EXPECT_EQ(currentProfile->name.View(), u"Amy");
  // Another root: nothing is read from it.
  Write("Profiles.xml", "<Profile lastProfile='Amy'><QuickGame levelsOpened='50'/></Profile>");
  LoadProfiles();
  EXPECT_EQ(currentProfile->name.View(), u"Zed");
  EXPECT_EQ(quickGameLevelsOpened, 9);
}

// A file cut short or garbled does not parse, and the player's name is free
// again: a new profile of that name, or the next save of the tables, would
// write over what is left of the old file. Both are moved aside first, byte
// for byte, and stay aside through later saves and loads.
TEST_F(ProfilesTest, DamagedFilesAreMovedAsideBeforeASaveCanOverwriteThem) {
  const std::string whole = ProfileXml("Tester", "<Progress levelsCompleted='7' score='1234'/>");
  const std::string cut = whole.substr(0, whole.size() / 2);
  std::string garbled = ProfileXml("Amy");
  for (std::size_t i = 2; i < 18; ++i) garbled[i] = static_cast<char>(garbled[i] ^ 0xA5);
  const std::string shared =
      "<Profiles><TopScores><Record playerUid='1' playerName='Tester' score='500'/></TopScores></Profiles>";
  const std::string sharedCut = shared.substr(0, shared.size() - 20);
  Write("Profiles/Tester.xml", cut);
  Write("Profiles/Amy.xml", garbled);
  Write("Profiles/Zed.xml", ProfileXml("Zed"));
  Write("Profiles.xml", sharedCut);

  LoadProfiles();
  EXPECT_EQ(ListedNames(), (std::vector<std::u16string>{u"Zed"}));
  EXPECT_EQ(topScores[0].score, 0);
  EXPECT_EQ(FilesIn("Profiles"), (std::vector<std::string>{"Amy.xml.damaged", "Tester.xml.damaged", "Zed.xml"}));
  const std::string log = LogText();
  // Each named as the player would paste it into a shell.
  for (const char* name : {"Profiles/Tester.xml", "Profiles/Amy.xml", "Profiles.xml"}) {
    const std::string path = (scratch_.Path() / name).string();
    EXPECT_NE(log.find("The profile file '" + path + "' is damaged; it was moved to '" + path + ".damaged'.\n"),
              std::string::npos)
        << name << "\n" << log;
  }

  // The player makes the profile again under the same name.
  SelectProfile(Create(u"Tester"));
  SaveProfiles();
  LoadProfiles();
  EXPECT_EQ(ListedNames(), (std::vector<std::u16string>{u"Tester", u"Zed"}));
  EXPECT_EQ(ReadFileBytes("Profiles/Tester.xml.damaged"), cut);
  EXPECT_EQ(ReadFileBytes("Profiles/Amy.xml.damaged"), garbled);
  EXPECT_EQ(ReadFileBytes("Profiles.xml.damaged"), sharedCut);
  EXPECT_EQ(FilesIn("Profiles"),
            (std::vector<std::string>{"Amy.xml.damaged", "Tester.xml", "Tester.xml.damaged", "Zed.xml"}));
}

// A root whose name is no name does not make its first child the profile:
// the file is damaged like any other, moved aside whole, and no save or load
// after that removes it or lists a profile made from its child.
TEST_F(ProfilesTest, ARootThatIsNoNameIsMovedAsideNotReadAsItsChild) {
  const char* roots[] = {"1abc", "9", "-Digit", ".Digit"};
  for (const char* root : roots) {
    SCOPED_TRACE(root);
    fs::remove_all("Profiles");
    const std::string text = ProfileXml(root, "<Progress levelsCompleted='2' level='2' score='500'/>", "uid='7'");
    Write("Profiles/Digit.xml", text);
    LoadProfiles();
    EXPECT_TRUE(profileList.empty()) << crt::WideToCodePage(profileList.empty() ? u"" : profileList.front().name.View());
    EXPECT_EQ(FilesIn("Profiles"), (std::vector<std::string>{"Digit.xml.damaged"}));
    EXPECT_NE(LogText().find("Profiles/Digit.xml' is damaged; it was moved to '"), std::string::npos) << LogText();
    SelectProfile(Create(u"Ann"));
    EXPECT_TRUE(SaveProfiles());
    LoadProfiles();
    EXPECT_EQ(ListedNames(), (std::vector<std::u16string>{u"Ann"}));
    EXPECT_EQ(FilesIn("Profiles"), (std::vector<std::string>{"Ann.xml", "Digit.xml.damaged"}));
    EXPECT_EQ(ReadFileBytes("Profiles/Digit.xml.damaged"), text);
  }
}

// The log is read on this host: a user folder of any name is spelt in it as
// the host has it, in UTF-8 (a byte that is no UTF-8 as U+FFFD, EF BF BD).
TEST_F(ProfilesTest, TheLogNamesADamagedFileInAFolderOfAnyNameAsTheHostSpellsIt) {
  for (const fixtures::HostName& row : fixtures::HostNames()) {
    if (!row.namesake.empty()) continue;  // the names alone matter here
    SCOPED_TRACE(row.label);
    const fs::path folder = scratch_.Path() / row.label / row.name;
    fixtures::WriteFileBytes(folder / "Profiles" / "Bad.xml", "<Bad");
    appDataFolder = crt::HostToCodePage(folder.string()) + "\\";
    const std::size_t mark = LogText().size();
    LoadProfiles();
    std::string path = (folder / "Profiles" / "Bad.xml").string();
    if (std::string_view(row.label) == "not_utf8") path.replace(path.find('\xE4'), 1, "\xEF\xBF\xBD");
    const std::string log = LogText().substr(mark);
    EXPECT_NE(log.find("The profile file '" + path + "' is damaged; it was moved to '" + path + ".damaged'.\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(fs::exists(folder / "Profiles" / "Bad.xml.damaged"));
  }
  appDataFolder = ".\\";
}

// A file damaged again while earlier copies are still aside: each copy gets a
// name of its own and the log says which. Names are matched without regard to
// case, so a copy under other capitals is taken too; a copy the player mended
// in place parses but is no profile file and is never listed.
TEST_F(ProfilesTest, EveryDamagedCopyKeepsANameOfItsOwn) {
  Write("Profiles/ALPHA.XML.DAMAGED", "first copy");
  const std::string mended = ProfileXml("Alpha", "<Progress levelsCompleted='2'/>");
  Write("Profiles/Alpha.xml.damaged.3", mended);
  const struct {
    const char* profileAside;  // in Profiles
    const char* sharedAside;   // beside Profiles.xml
  } rounds[] = {
      {"Alpha.xml.damaged.2", "Profiles.xml.damaged"},
      {"Alpha.xml.damaged.4", "Profiles.xml.damaged.2"},
      {"Alpha.xml.damaged.5", "Profiles.xml.damaged.3"},
  };
  std::map<std::string, std::string> aside = {{"Profiles/ALPHA.XML.DAMAGED", "first copy"},
                                              {"Profiles/Alpha.xml.damaged.3", mended}};
  for (const auto& r : rounds) {
    SCOPED_TRACE(r.profileAside);
    const std::string profile = "<Alpha><Progress level='" + std::string(r.profileAside) + "'";
    const std::string shared = "<Profiles lastProfile='" + std::string(r.sharedAside) + "'";
    Write("Profiles/Alpha.xml", profile);
    Write("Profiles.xml", shared);
    const std::size_t logStart = LogText().size();
    LoadProfiles();
    EXPECT_TRUE(profileList.empty());
    aside[std::string("Profiles/") + r.profileAside] = profile;
    aside[r.sharedAside] = shared;
    const std::string log = LogText().substr(logStart);
    for (const auto& [from, to] : {std::pair{"Profiles/Alpha.xml", std::string("Profiles/") + r.profileAside},
                                   std::pair{"Profiles.xml", std::string(r.sharedAside)}}) {
      const std::string path = (scratch_.Path() / from).string();
      EXPECT_NE(log.find("The profile file '" + path + "' is damaged; it was moved to '" +
                         (scratch_.Path() / to).string() + "'.\n"),
                std::string::npos)
          << log;
    }
    for (const auto& [name, bytes] : aside) EXPECT_EQ(ReadFileBytes(name), bytes) << name;
  }
  EXPECT_EQ(FilesIn("Profiles"),
            (std::vector<std::string>{"ALPHA.XML.DAMAGED", "Alpha.xml.damaged.2", "Alpha.xml.damaged.3",
                                      "Alpha.xml.damaged.4", "Alpha.xml.damaged.5"}));
}

TEST_F(ProfilesTest, TopScoresPlaces) {
  LoadProfiles();
  const auto fill = [] {
    for (int i = 0; i < kTopScoreCount; ++i)
      topScores[static_cast<std::size_t>(i)] = {static_cast<std::uint32_t>(i), KUString(u"P"), 100 - 10 * i};
  };
  const auto scores = [] {
    std::vector<int> s;
    for (const ScoreRecord& r : topScores) s.push_back(r.score);
    return s;
  };
  PlayerProfile* p = Create(u"P");
  SelectProfile(p);

  fill();
  p->uid = 77;
  p->score = 80;  // equal to place 2: ranks below it
  EXPECT_EQ(UpdateTopScores(), 3);
  EXPECT_EQ(scores(), (std::vector<int>{100, 90, 80, 80, 70, 60, 50, 40, 30, 20}));
  EXPECT_EQ(topScores[3].playerUid, 77u);

  fill();
  p->uid = 1;  // holds place 1 already
  p->score = 50;
  EXPECT_EQ(UpdateTopScores(), -1);
  EXPECT_EQ(scores(), (std::vector<int>{100, 90, 80, 70, 60, 50, 40, 30, 20, 10}));

  fill();
  p->uid = 5;  // at place 5, now worth place 2
  p->score = 85;
  EXPECT_EQ(UpdateTopScores(), 2);
  EXPECT_EQ(scores(), (std::vector<int>{100, 90, 85, 80, 70, 60, 40, 30, 20, 10}));
  EXPECT_EQ(topScores[2].playerUid, 5u);
  EXPECT_EQ(topScores[5].playerUid, 4u);

  fill();
  p->uid = 9;  // at the last place, a better score in the same place
  p->score = 15;
  EXPECT_EQ(UpdateTopScores(), 9);
  EXPECT_EQ(topScores[9].score, 15);

  fill();
  p->uid = 42;  // same name, another player: a new entry
  p->score = 5;
  EXPECT_EQ(UpdateTopScores(), -1);  // below the whole table
  p->score = 1000;
  EXPECT_EQ(UpdateTopScores(), 0);
  EXPECT_EQ(topScores[1].playerUid, 0u);

  for (ScoreRecord& r : topScores) r = {};
  p->score = 0;
  EXPECT_EQ(UpdateTopScores(), -1);
  p->score = 1;
  EXPECT_EQ(UpdateTopScores(), 0);
  EXPECT_EQ(LevelRecord(kLevelRecordCount), nullptr);
  EXPECT_EQ(LevelRecord(-1), nullptr);
  EXPECT_EQ(LevelRecord(99), &levelRecords[99]);
}

TEST_F(ProfilesTest, DeletingTheCurrentProfileLeavesAGuestWithItsOptions) {
  LoadProfiles();
  PlayerProfile* ann = Create(u"Ann");
  Create(u"Bob");
  SelectProfile(ann);  // the guest goes
  ann->favouriteCharacter = 1;
  ann->volumeMusic = 0.2f;
  ann->fullscreen = false;
  ann->score = 400;
  SaveProfiles();
  ASSERT_EQ(FilesIn("Profiles"), (std::vector<std::string>{"Ann.xml", "Bob.xml"}));

  DeleteProfile(ann);
  EXPECT_EQ(FilesIn("Profiles"), (std::vector<std::string>{"Bob.xml"}));
  EXPECT_EQ(ListedNames(), (std::vector<std::u16string>{u"Bob"}));
  ASSERT_NE(currentProfile, nullptr);
  EXPECT_TRUE(currentProfile->guest);
  EXPECT_TRUE(currentProfile->name.IsEmpty());
  EXPECT_EQ(currentProfile->favouriteCharacter, 1);
  EXPECT_EQ(currentProfile->volumeMusic, 0.2f);
  EXPECT_FALSE(currentProfile->fullscreen);
  EXPECT_EQ(currentProfile->score, 0);

  // Selecting a listed profile frees the guest; deleting a profile that is not
  // current leaves the current one alone.
  PlayerProfile* bob = &profileList.front();
  SelectProfile(bob);
  EXPECT_FALSE(currentProfile->guest);
  PlayerProfile* cat = Create(u"Cat");
  SaveProfiles();
  DeleteProfile(cat);
  EXPECT_EQ(currentProfile, bob);
  EXPECT_EQ(FilesIn("Profiles"), (std::vector<std::string>{"Bob.xml"}));
}

// The root element names the player, and so the file a profile is saved to.
TEST_F(ProfilesTest, AFileRenamedByHandIsSavedUnderItsRootNameOnce) {
  Write("Profiles/Old name.xml", ProfileXml("Carol", "<Progress level='3'/>"));
  Write("Profiles/carol2.xml", ProfileXml("Carol2", "<Progress level='4'/>"));
  LoadProfiles();
  EXPECT_EQ(ListedNames(), (std::vector<std::u16string>{u"Carol", u"Carol2"}));  // by file name
  SaveProfiles();
  // "carol2.xml" and "Carol2.xml" are one file to the game: it is written in place.
  EXPECT_EQ(FilesIn("Profiles"), (std::vector<std::string>{"Carol.xml", "carol2.xml"}));
  LoadProfiles();
  EXPECT_EQ(ListedNames(), (std::vector<std::u16string>{u"Carol", u"Carol2"}));
  EXPECT_EQ(profileList.front().level, 3);
  EXPECT_EQ(profileList.back().level, 4);
}

TEST_F(ProfilesTest, HostileNamesTouchNothingOutsideTheProfilesFolder) {
  const std::string longName(300, 'L');
  Write("Profiles/long.xml", ProfileXml(longName));
  Write("Profiles/twin1.xml", ProfileXml("Twin", "<Progress level='1'/>"));
  Write("Profiles/twin2.xml", ProfileXml("TWIN", "<Progress level='2'/>"));  // the same file name as Twin's
  Write("Profiles/bad.xml", "<9lives/>");
  Write("Profiles/notxml.txt", ProfileXml("Txt"));
  Write("Profiles.xml", "<Profiles lastProfile='..\\..\\Twin'/>");
  Write("victim.xml", "keep me");
  Write("Profiles/victim.xml", ProfileXml("Vic"));
  LoadProfiles();
  EXPECT_EQ(ListedNames(), (std::vector<std::u16string>{u"Twin", u"Vic"}));
  EXPECT_EQ(profileList.front().level, 1);

  // Names the document layer would take but a path must not: set in memory.
  PlayerProfile* vic = &profileList.back();
  for (const char16_t* hostile : {u"..\\victim", u"../victim", u"C:\\victim", u"Vic tim", u"", u"9vic"}) {
    vic->name = KUString(hostile);
    EXPECT_EQ(ProfileFilePath(vic->name), "");
    EXPECT_FALSE(IsValidProfileName(vic->name));
    SaveProfiles();
  }
  // A second "Twin" made in memory shares the file: the first one keeps it.
  Create(u"tWIN")->level = 9;
  EXPECT_TRUE(ProfileNameInUse(KUString(u"TWIN")));
  EXPECT_FALSE(ProfileNameInUse(KUString(u"Twin2")));
  SaveProfiles();
  EXPECT_NE(ReadFileBytes("Profiles/Twin.xml").find("level = \"1\""), std::string::npos);
  RemoveProfile(&profileList.back());
  EXPECT_FALSE(IsValidProfileName(KUString(std::u16string(300, u'L'))));
  EXPECT_TRUE(IsValidProfileName(KUString(u"_L9")));
  DeleteProfile(vic);
  EXPECT_EQ(ReadFileBytes("victim.xml"), "keep me");
  EXPECT_EQ(FilesIn("."), (std::vector<std::string>{"Profiles", "Profiles.xml", "game.log", "victim.xml"}));
  // Its own file was the one it came from, inside the folder: that one goes.
  // The file that did not parse was moved aside beside it.
  EXPECT_EQ(FilesIn("Profiles"),
            (std::vector<std::string>{"Twin.xml", "bad.xml.damaged", "long.xml", "notxml.txt", "twin2.xml"}));
}

// The new-profile screen takes 12 characters; a longer name written by hand
// would run out of the lists it is shown in. Such a file is not listed, the
// log says why, and it stays as it is through saves. Characters count, not
// bytes: twelve Cyrillic letters are a name.
TEST_F(ProfilesTest, ANameLongerThanTheGamesLimitIsNotListedAndItsFileKept) {
  const std::u16string cyrillic12(12, u'\u0416'), cyrillic13(13, u'\u0416');  // "Ж"
  const struct {
    std::u16string name;
    bool listed;
  } cases[] = {
      {u"Abcdefghijkl", true},
      {u"Abcdefghijklm", false},
      {u"_bcdefghijkl_", false},
      {std::u16string(40, u'W'), false},
      {cyrillic12, true},
      {cyrillic13, false},
  };
  for (const auto& c : cases) {
    const std::string name = crt::WideToCodePage(c.name);
    SCOPED_TRACE(crt::CodePageToUtf8(name));
    fs::remove_all("Profiles");
    EXPECT_EQ(IsValidProfileName(KUString(c.name)), c.listed);
    const std::string text = ProfileXml(name, "<Progress levelsCompleted='2' score='500'/>");
    Write("Profiles/Long.xml", text);
    const std::size_t logStart = LogText().size();
    LoadProfiles();
    const std::string log = LogText().substr(logStart);
    if (c.listed) {
      EXPECT_EQ(ListedNames(), (std::vector<std::u16string>{c.name}));
      EXPECT_EQ(log.find("not listed"), std::string::npos) << log;
      continue;
    }
    EXPECT_TRUE(profileList.empty());
    EXPECT_NE(log.find("The profile file '" + (scratch_.Path() / "Profiles/Long.xml").string() +
                       "' is left as it is and not listed: its player name is longer than 12 characters."),
              std::string::npos)
        << log;
    SelectProfile(Create(u"Ann"));
    EXPECT_TRUE(SaveProfiles());
    EXPECT_EQ(FilesIn("Profiles"), (std::vector<std::string>{"Ann.xml", "Long.xml"}));
    EXPECT_EQ(ReadFileBytes("Profiles/Long.xml"), text);
  }
}

TEST_F(ProfilesTest, ACyrillicNameRoundTrips) {
  LoadProfiles();
  const KUString name(u"\u0411\u043E\u0440\u0438\u0441_\u0401\u0436");  // "Борис_Ёж"
  ASSERT_TRUE(IsValidProfileName(name));
  PlayerProfile* p = Create(name.c_str());
  p->score = 77;
  SelectProfile(p);
  topScores[0] = {p->uid, p->name, 5};
  SaveProfiles();
  EXPECT_EQ(FilesIn("Profiles"), (std::vector<std::string>{"\xD0\x91\xD0\xBE\xD1\x80\xD0\xB8\xD1\x81_\xD0\x81\xD0\xB6.xml"}));
  // The file holds the name in windows-1251.
  EXPECT_NE(ReadFileBytes(fs::path("Profiles") / FilesIn("Profiles")[0]).find("<\xC1\xEE\xF0\xE8\xF1_\xA8\xE6 "),
            std::string::npos);
  SelectProfile(nullptr);
  ClearProfiles();
  LoadProfiles();
  ASSERT_EQ(profileList.size(), 1u);
  EXPECT_EQ(profileList.front().name, name);
  EXPECT_EQ(profileList.front().score, 77);
  EXPECT_EQ(currentProfile, &profileList.front());  // "lastProfile" in the code page matched
  EXPECT_EQ(topScores[0].playerName, name);
  // Letters outside the code page have no file name.
  EXPECT_FALSE(IsValidProfileName(KUString(u"\u4E2D\u6587")));
}

// Profile files whose names are of every kind the host has, namesakes beside
// each other: each file is listed under a name that reaches it, so each
// profile is loaded from its own file; damaged, each is kept apart.
TEST_F(ProfilesTest, FilesOfAnyNameAreEachLoadedAndEachKeptWhenDamaged) {
  std::vector<std::string> files;
  for (const fixtures::HostName& row : fixtures::HostNames())
    for (const std::string& name : {row.name, row.namesake})
      if (!name.empty() && std::find(files.begin(), files.end(), name) == files.end()) files.push_back(name);
  // File i holds the profile "Player<i>" at level i + 1.
  const auto root = [](std::size_t i) { return "Player" + std::to_string(i); };
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "whole");
    fs::remove_all("Profiles");
    std::vector<std::string> written;
    for (std::size_t i = 0; i < files.size(); ++i) {
      written.push_back(ProfileXml(root(i), "<Progress level='" + std::to_string(i + 1) + "'/>"));
      if (damaged) written.back().resize(written.back().size() - 3);
      Write("Profiles/" + files[i] + ".xml", written.back());
    }
    LoadProfiles();
    if (!damaged) {
      ASSERT_EQ(profileList.size(), files.size());
      for (const PlayerProfile& p : profileList) {
        const std::string name = crt::WideToCodePage(p.name.View());
        ASSERT_EQ(name.rfind("Player", 0), 0u) << name;
        const std::size_t i = std::stoul(name.substr(6));
        EXPECT_EQ(p.level, static_cast<std::int32_t>(i + 1)) << crt::CodePageToUtf8(crt::HostToCodePage(files[i]));
      }
      continue;
    }
    EXPECT_TRUE(profileList.empty());
    // Every damaged file is still there, under some name of its own.
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator("Profiles")) kept.push_back(ReadFileBytes(entry.path()));
    std::sort(kept.begin(), kept.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(kept, written);
  }
}

// Root names swapped by hand between files: each record's old file is another
// record's new one, so no file written in the save may be deleted after it.
TEST_F(ProfilesTest, FilesWithSwappedRootNamesKeepEveryProfile) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // file name, root name
  } cases[] = {
      {"swapped pair", {{"Beta", "Gamma"}, {"Gamma", "Beta"}}},
      {"chain of three", {{"Ant", "Bee"}, {"Bee", "Cow"}, {"Cow", "Ant"}}},
      {"chain into a new name", {{"Ant", "Bee"}, {"Bee", "Cow"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("Profiles");
    std::map<std::string, std::int32_t> levels;  // root name -> level written
    std::int32_t level = 1;
    for (const auto& [file, root] : c.files) {
      Write("Profiles/" + file + ".xml", ProfileXml(root, "<Progress level='" + std::to_string(level) + "'/>"));
      levels[root] = level++;
    }
    LoadProfiles();
    ASSERT_EQ(profileList.size(), c.files.size());
    EXPECT_TRUE(SaveProfiles());
    std::vector<std::string> expectedFiles;
    for (const auto& [root, lvl] : levels) expectedFiles.push_back(root + ".xml");
    EXPECT_EQ(FilesIn("Profiles"), expectedFiles);
    LoadProfiles();
    ASSERT_EQ(profileList.size(), levels.size());
    for (const PlayerProfile& p : profileList) {
      const std::string name = crt::WideToCodePage(p.name.View());
      EXPECT_EQ(p.level, levels[name]) << name;
    }
  }
}

// Two files naming one player: the one named after the player is read, and
// the other is left alone, or its save would replace the first. Both files
// stay as they were through a save.
TEST_F(ProfilesTest, OfTwoFilesNamingOnePlayerTheOneNamedAfterItIsReadAndBothStay) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // file name, root name; the read one last
  } cases[] = {
      {"a copy listed first", {{"A copy", "Bob"}, {"Bob", "Bob"}}},
      {"a copy listed last", {{"Zed", "Bob"}, {"Bob", "Bob"}}},
      {"the name in other letter cases", {{"A copy", "bob"}, {"Bob", "BOB"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("Profiles");
    std::map<std::string, std::string> written;
    std::int32_t level = 1;
    for (const auto& [file, root] : c.files) {
      written[file + ".xml"] = ProfileXml(root, "<Progress level='" + std::to_string(level++) + "'/>");
      Write("Profiles/" + file + ".xml", written[file + ".xml"]);
    }
    const std::size_t logStart = LogText().size();
    LoadProfiles();
    ASSERT_EQ(profileList.size(), 1u);
    EXPECT_EQ(profileList.front().level, 2);
    const std::string log = LogText().substr(logStart);
    EXPECT_NE(log.find(c.files[0].first + ".xml' is left as it is and not listed: another file holds a profile of that name."),
              std::string::npos)
        << log;
    EXPECT_TRUE(SaveProfiles());
    EXPECT_EQ(ReadFileBytes("Profiles/" + c.files[0].first + ".xml"), written[c.files[0].first + ".xml"]);
    EXPECT_NE(ReadFileBytes("Profiles/Bob.xml").find("level = \"2\""), std::string::npos);
    EXPECT_EQ(FilesIn("Profiles").size(), 2u);
  }
}

// The save tells its caller and the interface, and the log says why; files it
// could not replace stay as they were.
TEST_F(ProfilesTest, AFailedSaveIsReportedWithItsReasonAndKeepsTheOldFile) {
  TakeProfileSaveFailure();  // a notice another test left
  LoadProfiles();
  PlayerProfile* ann = Create(u"Ann");
  PlayerProfile* bob = Create(u"Bob");
  SelectProfile(ann);
  ASSERT_TRUE(SaveProfiles());
  EXPECT_FALSE(TakeProfileSaveFailure());
  const std::string oldAnn = ReadFileBytes("Profiles/Ann.xml");
  ann->score = 4242;
  bob->score = 777;
  // A name differing only in case shares Ann's file, which stays Ann's even
  // when her save fails.
  Create(u"ANN")->score = 999;

  // A folder where the temporary file would be created: nothing can be written.
  fs::create_directory("Profiles/Ann.xml.tmp");
  EXPECT_FALSE(SaveProfiles());
  EXPECT_TRUE(TakeProfileSaveFailure());
  EXPECT_FALSE(TakeProfileSaveFailure());  // told once
  EXPECT_EQ(ReadFileBytes("Profiles/Ann.xml"), oldAnn);
  EXPECT_NE(ReadFileBytes("Profiles/Bob.xml").find("777"), std::string::npos);  // the others are still written
  std::string log = LogText();
  // The files are named as the player would paste them into a shell.
  const std::string here = scratch_.Path().string();
  EXPECT_NE(log.find("can not create '" + here + "/Profiles/Ann.xml.tmp': Is a directory."), std::string::npos) << log;
  EXPECT_NE(log.find("The profile 'Ann' could not be saved."), std::string::npos) << log;
  fs::remove("Profiles/Ann.xml.tmp");

  // A folder in place of the shared file: the rename is refused.
  fs::create_directory("Profiles.xml.keep");
  fs::rename("Profiles.xml", "Profiles.xml.keep/old");
  fs::create_directory("Profiles.xml");
  EXPECT_FALSE(SaveProfiles());
  EXPECT_TRUE(TakeProfileSaveFailure());
  log = LogText();
  EXPECT_NE(log.find("can not write '" + here + "/Profiles.xml' (replace failed: Is a directory)."), std::string::npos)
      << log;
  EXPECT_NE(ReadFileBytes("Profiles/Ann.xml").find("4242"), std::string::npos);

  // A full disk (the log cannot grow either, so only the outcome is seen).
  fs::remove("Profiles.xml");
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = SaveProfiles();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(TakeProfileSaveFailure());
  EXPECT_NE(ReadFileBytes("Profiles/Ann.xml").find("4242"), std::string::npos);
}

// A profile the player made read-only is not replaced, as the system keeps
// such a file: bytes and mode stay, the log says why, the player is told, and
// the other files are still written.
TEST_F(ProfilesTest, AReadOnlyProfileIsKeptAsItIs) {
  TakeProfileSaveFailure();  // a notice another test left
  LoadProfiles();
  PlayerProfile* petr = Create(u"\u041F\u0451\u0442\u0440");  // "Пётр"
  PlayerProfile* bob = Create(u"Bob");
  SelectProfile(petr);
  ASSERT_TRUE(SaveProfiles());
  const fs::path file = fs::path("Profiles") / "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80.xml";
  const std::string before = ReadFileBytes(file);
  fs::permissions(file, fs::perms(0444));

  petr->volumeMusic = 0.25f;
  bob->score = 777;
  EXPECT_FALSE(SaveProfiles());
  EXPECT_TRUE(TakeProfileSaveFailure());
  EXPECT_EQ(ReadFileBytes(file), before);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0444));
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
  EXPECT_NE(ReadFileBytes("Profiles/Bob.xml").find("777"), std::string::npos);
  const std::string log = LogText();
  EXPECT_NE(log.find("SaveXmlFile: can not write '" + (scratch_.Path() / file).string() +
                     "' (replace failed: the file is read-only)."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("The profile '\xD0\x9F\xD1\x91\xD1\x82\xD1\x80' could not be saved."), std::string::npos) << log;

  // Writable again, the next save writes it.
  fs::permissions(file, fs::perms(0644));
  EXPECT_TRUE(SaveProfiles());
  Utility::XmlRoot written = Parse(file);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->FindChild("SoundOptions")->GetAttributeFloat("volumeMusic", 0.0f), 0.25f);
}

// Values edited by hand are brought into the ranges the game can show and use,
// each change logged; values in range are kept as written.
TEST_F(ProfilesTest, HandEditedValuesAreClampedAndLogged) {
  const struct {
    const char* attributes;  // of Progress, or of the root for the character
    bool onRoot;
    std::int32_t PlayerProfile::*field;
    std::int32_t expected;
    const char* logged;  // null: nothing logged
  } cases[] = {
      {"favouriteCharacter='99999'", true, &PlayerProfile::favouriteCharacter, 3,
       "Profile 'P': favouriteCharacter 99999 is out of range 0-3; 3 is used."},
      {"favouriteCharacter='-1'", true, &PlayerProfile::favouriteCharacter, 0, "favouriteCharacter -1"},
      {"favouriteCharacter='3'", true, &PlayerProfile::favouriteCharacter, 3, nullptr},
      {"score='2147483647'", false, &PlayerProfile::score, 16777216,
       "Profile 'P': score 2147483647 is out of range 0-16777216; 16777216 is used."},
      {"score='-5'", false, &PlayerProfile::score, 0, "score -5"},
      {"score='16777216'", false, &PlayerProfile::score, 16777216, nullptr},
      {"lives='1000000'", false, &PlayerProfile::lives, 99, "lives 1000000 is out of range 0-99; 99 is used."},
      {"lives='99'", false, &PlayerProfile::lives, 99, nullptr},
      {"difficulty='7'", false, &PlayerProfile::difficulty, 2, "difficulty 7"},
      // Without a level list the index cannot be judged yet.
      {"level='1000000'", false, &PlayerProfile::level, 1000000, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    fs::remove_all("Profiles");
    const std::size_t logStart = LogText().size();
    Write("Profiles/P.xml", c.onRoot ? ProfileXml("P", "", c.attributes)
                                     : ProfileXml("P", std::string("<Progress ") + c.attributes + "/>"));
    LoadProfiles();
    ASSERT_EQ(profileList.size(), 1u);
    EXPECT_EQ(profileList.front().*c.field, c.expected);
    const std::string log = LogText().substr(logStart);
    if (c.logged != nullptr)
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    else
      EXPECT_EQ(log.find("out of range"), std::string::npos) << log;
  }
}

// The lifetime totals edited by hand: a count of points or seconds below 0,
// or no number at all, is brought into range and logged, and what is saved
// back is the value in range.
TEST_F(ProfilesTest, TotalsEditedByHandAreClampedAndLogged) {
  const struct {
    const char* attributes;  // of Statistics
    std::uint64_t score;
    double time;
    const char* logged;  // null: nothing logged
  } cases[] = {
      {"totalScore='-1'", 0, 0.0, "Profile 'P': totalScore -1 is out of range 0-18446744073709551615; 0 is used."},
      {"totalScore=' -5'", 0, 0.0, "totalScore  -5 is out of range"},
      {"totalScore='-0'", 0, 0.0, nullptr},
      {"totalScore='18446744073709551615'", 18446744073709551615ull, 0.0, nullptr},
      {"totalScore='18446744073709551616'", 18446744073709551615ull, 0.0,
       "totalScore 18446744073709551616 is out of range 0-18446744073709551615; 18446744073709551615 is used."},
      {"totalScore='12'", 12, 0.0, nullptr},
      {"totalTime='-50'", 0, 0.0, "Profile 'P': totalTime -50 is out of range 0-1.79769e+308; 0 is used."},
      {"totalTime='nan'", 0, 0.0, "totalTime nan is out of range"},
      {"totalTime='inf'", 0, 1.7976931348623157e308, "totalTime inf is out of range 0-1.79769e+308; 1.79769e+308 is used."},
      {"totalTime='3600.5'", 0, 3600.5, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    fs::remove_all("Profiles");
    const std::size_t logStart = LogText().size();
    Write("Profiles/P.xml", ProfileXml("P", std::string("<Statistics ") + c.attributes + "/>"));
    LoadProfiles();
    ASSERT_EQ(profileList.size(), 1u);
    EXPECT_EQ(profileList.front().totalScore, c.score);
    EXPECT_EQ(profileList.front().totalTime, c.time);
    const std::string log = LogText().substr(logStart);
    if (c.logged != nullptr)
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    else
      EXPECT_EQ(log.find("out of range"), std::string::npos) << log;
  }
  // Saved back in range: no negative count returns from the file.
  Write("Profiles/P.xml", ProfileXml("P", "<Statistics totalScore='-1' totalTime='-50'/>"));
  LoadProfiles();
  ASSERT_TRUE(SaveProfiles());
  Utility::XmlRoot saved = Parse("Profiles/P.xml");
  ASSERT_TRUE(saved);
  const Utility::XmlNode* statistics = saved->FindChild("Statistics");
  ASSERT_NE(statistics, nullptr);
  EXPECT_STREQ(statistics->GetAttribute("totalTime", ""), "0.000000");
  EXPECT_STREQ(statistics->GetAttribute("totalScore", ""), "0");
}

// The level a profile continues with must be one of the list's, or the count
// itself when every level is done (the world map starts the second game):
// checked when the list is loaded after the profiles, and when the profiles
// load after the list.
TEST_F(ProfilesTest, TheLevelIndexIsClampedToTheLevelList) {
  for (const char* level : {"Data/Levels/A.lvl", "Data/Levels/B.lvl", "Data/Levels/C.lvl"}) Write(level, "level");
  Write("Data/Levels.xml",
        "<Levels><Level file='Data\\Levels\\A.lvl'/><Level file='Data\\Levels\\B.lvl'/>"
        "<Level file='Data\\Levels\\C.lvl'/></Levels>");
  Write("Profiles/Done.xml", ProfileXml("Done", "<Progress level='3' levelsCompleted='3'/>"));
  Write("Profiles/Far.xml", ProfileXml("Far", "<Progress level='4' levelsCompleted='50'/>"));
  Write("Profiles/Low.xml", ProfileXml("Low", "<Progress level='-3' levelsCompleted='2'/>"));
  Write("Profiles/Ok.xml", ProfileXml("Ok", "<Progress level='2' levelsCompleted='3'/>"));
  // Left after the third level of a longer list, one level short of done.
  Write("Profiles/Short.xml", ProfileXml("Short", "<Progress level='3' levelsCompleted='1' score='900' lives='2'/>"));
  Write("Profiles.xml", "<Profiles><QuickGame levelsOpened='40'/></Profiles>");

  const auto check = [&](std::size_t logStart) {
    ASSERT_EQ(profileList.size(), 5u);
    auto it = profileList.begin();
    EXPECT_EQ(it->level, 3);  // Done: past the last of three, as the game leaves it
    EXPECT_EQ(it->levelsCompleted, 3);
    ++it;
    EXPECT_EQ(it->level, 2);  // Far: left by a longer list, back to the last level
    EXPECT_EQ(it->levelsCompleted, 3);
    ++it;
    EXPECT_EQ(it->level, 0);  // Low
    EXPECT_EQ(it->levelsCompleted, 2);
    ++it;
    EXPECT_EQ(it->level, 2);  // Ok, as written
    EXPECT_EQ(it->levelsCompleted, 3);
    ++it;
    EXPECT_EQ(it->level, 2);  // Short: the last level, the run kept
    EXPECT_EQ(it->levelsCompleted, 1);
    EXPECT_EQ(it->score, 900);
    EXPECT_EQ(it->lives, 2);
    EXPECT_EQ(quickGameLevelsOpened, 3);
    const std::string log = LogText().substr(logStart);
    EXPECT_NE(log.find("Profile 'Far': level 4 is out of range 0-2; 2 is used."), std::string::npos) << log;
    EXPECT_NE(log.find("Profile 'Low': level -3 is out of range 0-2; 0 is used."), std::string::npos) << log;
    EXPECT_EQ(log.find("Profile 'Ok'"), std::string::npos) << log;
    EXPECT_NE(log.find("Profile 'Short': level 3 is out of range 0-2; 2 is used."), std::string::npos) << log;
    EXPECT_EQ(log.find("Profile 'Done'"), std::string::npos) << log;
  };
  // Start-up order: profiles first, then the list.
  LoadProfiles();
  EXPECT_EQ(std::next(profileList.begin())->level, 4);
  ASSERT_TRUE(LoadLevelList());
  check(0);
  // And the other way round.
  const std::size_t mark = LogText().size();
  LoadProfiles();
  check(mark);
}

// Past the list, level == count means every level of this list done (the world
// map starts the second game from it) only with levelsCompleted == count as
// read. A game in progress, left past a list that has since grown shorter or
// edited there by hand, comes back to the last level and keeps its run; a
// second game keeps levelsCompleted at its first game's count, so that count
// alone does not say the game is done.
TEST_F(ProfilesTest, ALevelPastTheListIsTheFinishedGameOnlyWithEveryLevelCompleted) {
  const struct {
    std::int32_t level, completed;  // as read, with three levels listed
    std::int32_t keptLevel, keptCompleted;
    const char* logged;  // null: nothing logged
  } cases[] = {
      {3, 3, 3, 3, nullptr},
      {3, 2, 2, 2, "Profile 'P': level 3 is out of range 0-2; 2 is used."},
      {3, 0, 2, 0, "level 3 is out of range 0-2; 2 is used."},
      {1000000, 1, 2, 1, "level 1000000 is out of range 0-2; 2 is used."},
      {7, 3, 2, 3, "level 7 is out of range 0-2; 2 is used."},
      // More completed than listed: a longer list left it, its run goes on.
      {3, 50, 2, 3, "levelsCompleted 50 is out of range 0-3; 3 is used."},
      {3, 50, 2, 3, "level 3 is out of range 0-2; 2 is used."},
      {4, 4, 2, 3, "level 4 is out of range 0-2; 2 is used."},
      {5, -1, 2, 0, "level 5 is out of range 0-2; 2 is used."},
      {2, 0, 2, 0, nullptr},
      {-3, 3, 0, 3, "level -3 is out of range 0-2; 0 is used."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << ", levelsCompleted " << c.completed);
    const std::size_t logStart = LogText().size();
    PlayerProfile p;
    p.name = KUString(u"P");
    p.level = c.level;
    p.levelsCompleted = c.completed;
    ClampProfileValues(p, 3);
    EXPECT_EQ(p.level, c.keptLevel);
    EXPECT_EQ(p.levelsCompleted, c.keptCompleted);
    const std::string log = LogText().substr(logStart);
    if (c.logged != nullptr)
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    else
      EXPECT_EQ(log.find("out of range"), std::string::npos) << log;
  }
}

// Paths hold 259 characters and a terminator; a longer one is refused whole.
TEST(PathsTest, JoinedPathsFitOrAreRefused) {
  const std::string folder(250, 'f');
  EXPECT_EQ(JoinPath(folder, "123456789"), folder + "123456789");  // 259
  EXPECT_EQ(JoinPath(folder, "1234567890"), "");                   // 260
  EXPECT_EQ(JoinPath(std::string(260, 'f'), ""), "");
  EXPECT_EQ(JoinPath("", std::string(259, 'n')), std::string(259, 'n'));
  EXPECT_EQ(JoinPath(".\\", "Profiles.xml"), ".\\Profiles.xml");
}

// A full disk at every 17th byte of the new files: the old files stay whole and no
// temporary file is left behind.
TEST_F(ProfilesTest, AWriteInterruptedAtAnyPointLeavesTheOldFilesWhole) {
  LoadProfiles();
  PlayerProfile* ann = Create(u"Ann");
  SelectProfile(ann);
  SaveProfiles();
  const std::string oldProfile = ReadFileBytes("Profiles/Ann.xml");
  const std::string oldShared = ReadFileBytes("Profiles.xml");

  ann->score = 123456;
  ann->totalTime = 98765.5;
  topScores[0] = {ann->uid, ann->name, 123456};
  const Utility::XmlRoot newProfile = WriteProfile(*ann);
  ASSERT_TRUE(SaveXmlFile("expected.xml", newProfile.get()));
  const std::string expectedProfile = ReadFileBytes("expected.xml");
  fs::remove("expected.xml");
  ASSERT_NE(expectedProfile, oldProfile);

  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  for (rlim_t limit = 0; limit < expectedProfile.size(); limit += 17) {
    rlimit small = saved;
    small.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    SaveProfiles();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    const std::string profile = ReadFileBytes("Profiles/Ann.xml");
    const std::string shared = ReadFileBytes("Profiles.xml");
    ASSERT_EQ(profile, oldProfile) << "limit " << limit;
    ASSERT_TRUE(shared == oldShared || ReadFileBytes("Profiles.xml").find("123456") != std::string::npos) << limit;
    ASSERT_EQ(FilesIn("Profiles"), (std::vector<std::string>{"Ann.xml"})) << limit;
    for (const std::string& f : FilesIn(".")) ASSERT_EQ(f.find(".tmp"), std::string::npos) << f;
  }
  SaveProfiles();
  EXPECT_EQ(ReadFileBytes("Profiles/Ann.xml"), expectedProfile);
}

}  // namespace
