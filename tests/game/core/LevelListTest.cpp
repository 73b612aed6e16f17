/*
 * Writes small level lists into the scratch folder, loads them and checks the entries, overrides
 * and log text that result. The results land in the shared levelList and levelOverrides, so a test
 * that loads more than once clears them in between. The effective entry also depends on the
 * selected profile.
 */
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "game/core/GameState.h"
#include "kengine/xml/Xml.h"

namespace {

using namespace fennicks::game;

class LevelListTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // An entry whose file cannot be found is dropped, so the levels named by the lists must exist.
    // Loading the list succeeds with this dummy text in them.
    for (const char* level : {"Data/Levels/A.lvl", "Data/Levels/B.lvl", "Data/Levels/C.lvl"}) Write(level, "level");
  }
  // Reads the text as the shipped level list.
  bool Load(const std::string& xml) {
    Write("Data/Levels.xml", xml);
    return LoadLevelList();
  }
};

// Character and item set names match whatever their case, but a trailing space makes "Hollis "
// unknown, which gives -1 just as a missing attribute does. The two attributes accept different
// names: "rocket" is character 4, yet no item set. Flags are true for nonzero numbers, so "7" and
// "-1" count as set and "no" does not.
TEST_F(LevelListTest, AttributesTakeTheirDefaultsAndNamedValues) {
  const struct {
    const char* attributes;
    std::int32_t character, itemsSet;
    float flight;
    bool secondGame, worldBegin, worldEnd;
    const char* music;
  } cases[] = {
      {"", -1, -1, 1.0f, false, false, false, ""},
      {"character=\"rocket\" itemsSet=\"Rocket\"", 4, -1, 1.0f, false, false, false, ""},
      {"character=\"MARIGOLD\" itemsSet=\"rudy\"", 1, 3, 1.0f, false, false, false, ""},
      {"character=\"Hollis \" itemsSet=\"\"", -1, -1, 1.0f, false, false, false, ""},
      {"flightSpeedMultiplier=\"1.5\" secondGame=\"7\" isWorldBegin=\"1\" isWorldEnd=\"0\" music=\"Data\\Music\\x.ogg\"",
       -1, -1, 1.5f, true, true, false, "Data\\Music\\x.ogg"},
      {"secondGame=\"no\" isWorldEnd=\"-1\"", -1, -1, 1.0f, false, false, true, ""},
  };
  for (const auto& c : cases) {
    // Empties the list left by the previous case, so that the size check counts this case's entry
    // alone.
    ClearLevelList();
    ASSERT_TRUE(Load(std::string("<Levels><Level file=\"Data\\Levels\\A.lvl\" ") + c.attributes + "/></Levels>"))
        << c.attributes;
    ASSERT_EQ(levelList.size(), 1u);
    const LevelEntry& e = levelList[0];
    EXPECT_EQ(e.file, "Data\\Levels\\A.lvl");
    EXPECT_EQ(e.character, c.character) << c.attributes;
    EXPECT_EQ(e.itemsSet, c.itemsSet) << c.attributes;
    EXPECT_EQ(e.flightSpeedMultiplier, c.flight) << c.attributes;
    EXPECT_EQ(e.secondGame, c.secondGame) << c.attributes;
    EXPECT_EQ(e.isWorldBegin, c.worldBegin) << c.attributes;
    EXPECT_EQ(e.isWorldEnd, c.worldEnd) << c.attributes;
    EXPECT_EQ(e.music, c.music) << c.attributes;
    EXPECT_EQ(e.firstGameOverride, -1);
  }
}

TEST_F(LevelListTest, ChildrenKeepTheirOrderAndOtherElementsAreIgnored) {
  ASSERT_TRUE(Load(
      "<Levels>"
      "<World/>"
      "<Level file='Data\\Levels\\A.lvl'>"
      "  <Info textId='L1_A' image='a.tga'/><CutsceneAtEnd file='e1.ogv'/><Info textId='L1_B'/>"
      "  <CutsceneAtBegin file='b1.ogv'/><CutsceneAtBegin/><cutsceneatbegin file='x.ogv'/><Other/>"
      "</Level>"
      "<level file='Data\\Levels\\B.lvl'/>"
      "<Level/>"
      "<Level file='Data\\Levels\\B.lvl'/>"
      "</Levels>"));
  // Of the five elements under the root only two become entries: World, the lowercase level and
  // the Level without a file add nothing.
  ASSERT_EQ(levelList.size(), 2u);
  const LevelEntry& a = levelList[0];
  ASSERT_EQ(a.info.size(), 2u);
  EXPECT_EQ(a.info[0].textId, "L1_A");
  EXPECT_EQ(a.info[0].image, "a.tga");
  EXPECT_EQ(a.info[1].textId, "L1_B");
  EXPECT_EQ(a.info[1].image, "");
  // A cutscene element without a file still adds an empty name, while the lowercase element is
  // ignored, so x.ogv does not appear.
  EXPECT_EQ(a.cutscenesAtBegin, (std::vector<std::string>{"b1.ogv", ""}));
  EXPECT_EQ(a.cutscenesAtEnd, (std::vector<std::string>{"e1.ogv"}));
  EXPECT_EQ(levelList[1].file, "Data\\Levels\\B.lvl");
  EXPECT_EQ(LogText(), "");  // a Level without "file" is skipped quietly
}

TEST_F(LevelListTest, MissingLevelFilesAreLoggedAndSkipped) {
  ASSERT_TRUE(Load(
      "<Levels>"
      "<Level file='Data\\Levels\\Gone.lvl'/>"
      "<Level file='Data\\Levels\\A.lvl'><FirstGameOverride file='Data\\Levels\\Lost.lvl'/></Level>"
      "</Levels>"));
  // A missing override file costs only the override: level A stays in the list with index -1, and
  // nothing is left in levelOverrides.
  ASSERT_EQ(levelList.size(), 1u);
  EXPECT_EQ(levelList[0].firstGameOverride, -1);
  EXPECT_TRUE(levelOverrides.empty());
  EXPECT_EQ(LogText(),
            "\nError: level file 'Data\\Levels\\Gone.lvl' not found.\n"
            "\nError: level file 'Data\\Levels\\Lost.lvl' not found.\n");
}

// Overrides nest: each is read into levelOverrides, and the records of the
// outer ones must survive the appends of the inner ones.
TEST_F(LevelListTest, NestedOverridesAndTheEffectiveEntry) {
  std::string xml = "<Levels><Level file='Data\\Levels\\A.lvl' music='level.ogg'>";
  const int depth = 40;
  for (int i = 0; i < depth; ++i)
    xml += "<Info textId='T" + std::to_string(i) + "'/><FirstGameOverride file='Data\\Levels\\B.lvl' music='o" +
           std::to_string(i) + ".ogg'>";
  // Tags close from the inside out, so the names count down: the first pass closes override 39 and
  // gives it end39, the last closes override 0 with end0.
  for (int i = 0; i < depth; ++i) xml += "<CutsceneAtEnd file='end" + std::to_string(depth - 1 - i) + "'/></FirstGameOverride>";
  xml += "</Level><Level file='Data\\Levels\\C.lvl' music='plain.ogg'/></Levels>";
  ASSERT_TRUE(Load(xml));
  ASSERT_EQ(levelList.size(), 2u);
  ASSERT_EQ(levelOverrides.size(), static_cast<std::size_t>(depth));
  // An outer override takes its place before the ones nested in it, so the level points to 0,
  // override 0 to 1, and so on until override 39 ends the chain with -1.
  EXPECT_EQ(levelList[0].firstGameOverride, 0);
  for (int i = 0; i < depth; ++i) {
    const LevelEntry& o = levelOverrides[static_cast<std::size_t>(i)];
    EXPECT_EQ(o.music, "o" + std::to_string(i) + ".ogg");
    EXPECT_EQ(o.firstGameOverride, i + 1 < depth ? i + 1 : -1);
    ASSERT_EQ(o.cutscenesAtEnd.size(), 1u);
    EXPECT_EQ(o.cutscenesAtEnd[0], "end" + std::to_string(i));
    // An override's info comes from its own element: the next override's Info.
    EXPECT_EQ(o.info.size(), i + 1 < depth ? 1u : 0u);
  }

  // The effective entry is chosen by the selected profile's secondGame flag, so a profile must be
  // selected before the lookups.
  PlayerProfile* player = NewProfile(nullptr, false);
  SelectProfile(player);
  // In the first game the level's direct override replaces it; the deeper ones, from o1.ogg on,
  // are not followed. A level without an override is returned itself.
  EXPECT_EQ(EffectiveLevelEntry(0)->music, "o0.ogg");
  EXPECT_EQ(EffectiveLevelEntry(1)->music, "plain.ogg");
  player->secondGame = true;
  EXPECT_EQ(EffectiveLevelEntry(0)->music, "level.ogg");
  // Two levels are loaded, so 0 and 1 are the valid indices; either side of that range gives null.
  EXPECT_EQ(EffectiveLevelEntry(2), nullptr);
  EXPECT_EQ(EffectiveLevelEntry(-1), nullptr);
}

TEST_F(LevelListTest, ListFailuresAreLogged) {
  const struct {
    const char* xml;  // null: no file at all
    const char* log;
  } cases[] = {
      {nullptr, "\nError: level list 'Data\\Levels.xml' is missing or unreadable.\n"},
      {"<Level file='Data\\Levels\\A.lvl'/>",
       "\nError: level list 'Data\\Levels.xml' has the root element 'Level', not 'Levels'.\n"},
      {"<levels><Level file='Data\\Levels\\A.lvl'/></levels>",
       "\nError: level list 'Data\\Levels.xml' has the root element 'levels', not 'Levels'.\n"},
      {"<Levels><Level file='Data\\Levels\\Gone.lvl'/></Levels>",
       "\nError: level file 'Data\\Levels\\Gone.lvl' not found.\n"
       "\nCritical error: no levels available to play.\n"},
      {"<Levels/>", "\nCritical error: no levels available to play.\n"},
  };
  for (const auto& c : cases) {
    ClearLevelList();
    // The null case needs the previous list gone. On the first pass there is nothing to remove,
    // which std::filesystem::remove reports by returning false, not by throwing.
    std::filesystem::remove("Data/Levels.xml");
    // The log is deleted and started again for each case, since the comparison below takes its
    // whole text.
    std::filesystem::remove("game.log");
    KEngine::StartLog((scratch_.Path() / "game.log").c_str());
    if (c.xml != nullptr) Write("Data/Levels.xml", c.xml);
    EXPECT_FALSE(LoadLevelList());
    EXPECT_EQ(LogText(), c.log) << (c.xml ? c.xml : "no file");
    EXPECT_TRUE(levelList.empty());
  }
}

TEST_F(LevelListTest, TheDebugListWinsAndPakMembersCount) {
  // Member names are relative to the folder that holds the pak: "Levels.xml" in here answers for
  // Data\Levels.xml. Packed.lvl exists only inside the pak, while A.lvl lies on disk.
  fixtures::WritePak("Data/levels.pak", {{"Levels.xml", "<Levels><Level file='Data\\Levels\\A.lvl'/></Levels>"},
                                         {"Levels\\Packed.lvl", "level"}});
  // The pak has to be loaded before the list is read, because no Data/Levels.xml is on disk in
  // this test.
  KEngine::LoadPakFiles("Data");
  ASSERT_TRUE(LoadLevelList());
  ASSERT_EQ(levelList.size(), 1u);
  EXPECT_EQ(levelList[0].file, "Data\\Levels\\A.lvl");

  ClearLevelList();
  Write("Data/Levels_debug.xml", "<Levels><Level file='Data\\Levels\\Packed.lvl'/><Level file='Data\\Levels\\C.lvl'/></Levels>");
  ASSERT_TRUE(LoadLevelList());
  // Two entries show that the debug list was read, as the pak's list, still loaded, has only one.
  // The first also proves that a level found only in a pak counts as existing.
  ASSERT_EQ(levelList.size(), 2u);
  EXPECT_EQ(levelList[0].file, "Data\\Levels\\Packed.lvl");
}

}  // namespace
