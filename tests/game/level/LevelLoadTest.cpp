/*
 * Runs StartLevel, UnloadLevel and SwitchCharacter on small level files written into the scratch
 * folder. LevelLoad replaces the base fixture's program with one that also knows the level's
 * marker classes, and loads a prefab file with coins and two heroes, so what a level can build
 * depends on both. A test writes a file, starts the level, and then reads the globals, the entity
 * list or the hero's script variables by byte offset. Cases that start levels in a loop unload one
 * before starting the next.
 */
#include <fstream>
#include <iterator>
#include <string>

#include "HeroWorld.h"
#include "fixture/TextObjectWriter.h"
#include "game/core/Settings.h"
#include "game/level/WorldFrame.h"
#include "kengine/collision/CollisionWorld.h"
#include "kengine/object/KObject.h"
#include "kengine/sprite/Sprite.h"
#include "game/player/Player.h"
#include "kengine/script/Thread.h"
#include "kengine/script/Variable.h"
#include "support/script/ProgramBuilder.h"

namespace leveltest {
namespace {

using namespace fennicks::game;
using fixture::TextObject;
using fixture::VecText;
using fixture::player::playerVars;
using fixture::script::ClassDesc;
using fixture::script::ProgramBuilder;
using fixture::script::VarDesc;

// When no class has the name, the test is marked failed with that name and 0 is returned, so the
// program is still built, with class 0 as the base.
std::uint32_t IndexOf(const ProgramBuilder& b, const char* name) {
  for (std::uint32_t i = 0; i < b.classes.size(); ++i)
    if (b.classes[i].name == name) return i;
  ADD_FAILURE() << name;
  return 0;
}

std::uint32_t levelMinAt = 0, levelMaxAt = 0;

// The hero program plus the level's marker classes.
ProgramBuilder LevelProgram() {
  ProgramBuilder b = fixture::player::MakePlayerProgram();
  const std::uint32_t entity = IndexOf(b, "ClassEntity");
  const std::uint32_t sprite = IndexOf(b, "ClassSprite");
  // A derived class starts from its base's data size and slot counts, because its instances
  // contain the inherited variables, functions and states. Counting from zero would lay new
  // members over the inherited ones.
  auto derived = [&](const char* name, std::uint32_t base) {
    ClassDesc c;
    c.name = name;
    c.base = base;
    c.dataSize = b.Class(base).dataSize;
    c.functionSlots = b.Class(base).functionSlots;
    c.stateSlots = b.Class(base).stateSlots;
    return c;
  };
  ClassDesc info = derived("ClassLevelInfo", entity);
  VarDesc v;
  v.type = fixture::script::TVec2;
  v.saved = true;
  v.name = "Min";
  levelMinAt = info.AddVar(v);
  // The same description is used again, so Max takes the type and the saved flag set for Min and
  // differs in its name.
  v.name = "Max";
  levelMaxAt = info.AddVar(v);
  b.AddClass(info);
  for (const char* name : {"ClassBackground", "ClassArtefact", "ClassSecrete", "ClassCoin"})
    b.AddClass(derived(name, sprite));
  b.AddClass(derived("ClassInfo_RocketHeightLimit", entity));
  return b;
}

class LevelLoad : public HeroWorld {
 public:
  void SetUp() override {
    KEngine::StartLog((folder.Path() / "test.log").c_str());
    HeroWorld::SetUp();
    // The hero program again, with the level's classes.
    fixture::player::UnloadPlayerScripts();
    ASSERT_TRUE(fixture::player::LoadPlayerScripts(folder.Path(), LevelProgram()));
    // Heroes are present for characters 1 and 0 alone. A level started with another character,
    // such as 4, finds no prefab and comes up without a hero.
    fixture::WriteDataFile(
        folder.Path(), "Data\\Prefabs\\level.pfb",
        fixture::PrefabFile({{{}, TextObject::OfClass("ClassCoin", "Jungle.Items.Mirror")},
                             {{}, TextObject::OfClass("ClassCoin", "Island.Items.Ring_gold")},
                             {{}, TextObject::OfClass("ClassCoin", "Desert.Items.Souvenir")},
                             {{}, TextObject::OfClass("ClassPlayerCharacter", "Marigold")},
                             {{}, TextObject::OfClass("ClassPlayerCharacter", "Hollis")}}));
    ASSERT_TRUE(KEngine::KObject::LoadPrefabs());
    savedSettings = gameSettings;
  }
  void TearDown() override {
    // The level goes first, while its prefabs and script classes are still loaded. This also runs
    // when a test has unloaded its level already, never started one, or left early through an
    // ASSERT, so UnloadLevel must accept being called with no level.
    UnloadLevel();
    KEngine::KObject::FreePrefabs();
    gameSettings = savedSettings;
    gameState = kNotInLevel;
    HeroWorld::TearDown();
  }

  // Entities marked destroyed are passed over: an exchanged coin and its replacement share one
  // name, and the search must not return the old one. A name that no remaining entity has gives
  // null.
  static KEngine::KEntity* Named(const char* name) {
    for (KEngine::KEntityPtr it = KEngine::KEntityList.head; it.IsAlive(); KEngine::KEntityListType::Advance(it))
      if (it->destroyed == 0 && it->Name().EqualsCString(name)) return it.Get();
    return nullptr;
  }

  GameSettings savedSettings;
};

// The parameter is the height of the single rocket limit marker. The first information object has
// bounds of 9 as a decoy: a test that then sees 2000 and 1000 knows that the last object won. One
// artefact and one secret make the totals 1.
std::string LevelFile(float markerY) {
  return fixture::ObjectFile({
      TextObject::OfClass("ClassLevelInfo", "first").Set("Min", VecText(-9, -9)).Set("Max", VecText(9, 9)),
      TextObject::OfClass("ClassLevelInfo", "info").Set("Min", VecText(-2000, -1000)).Set("Max", VecText(2000, 1000)),
      TextObject::FromPrefab("Jungle.Items.Mirror", "coin1").Set("Position", VecText(10, 20, 1)),
      TextObject::FromPrefab("Island.Items.Ring_gold", "coin2").Set("Position", VecText(30, 40, 1)),
      TextObject::OfClass("ClassArtefact", "relic"),
      TextObject::OfClass("ClassSecrete", "hideout"),
      TextObject::OfClass("ClassInfo_RocketHeightLimit", "limit").Set("Position", VecText(0, markerY, 1)),
  });
}

TEST_F(LevelLoad, StartBuildsTheWorldExchangesCoinsAndPlacesTheHero) {
  fixture::WriteDataFile(folder.Path(), "one.lvl", LevelFile(250));
  gameSession.difficulty = 2;
  gameSettings.hardFactor = 2.0f;
  gameSession.level = 3;
  ASSERT_TRUE(StartLevel("one.lvl", 1, -1, nullptr));

  // The last level-information object gives the bounds.
  EXPECT_FLOAT_EQ(worldMin.x, -2000.0f);
  EXPECT_FLOAT_EQ(worldMax.y, 1000.0f);
  EXPECT_EQ(gameSession.artefactsTotal, 1);
  EXPECT_EQ(gameSession.secretsTotal, 1);
  // One marker at 250: the band is [250, 250].
  EXPECT_FLOAT_EQ(gameSession.bandMin, 250.0f);
  EXPECT_FLOAT_EQ(gameSession.bandMax, 250.0f);
  ASSERT_TRUE(levelRoot);
  EXPECT_EQ(KEngine::levelRoot, levelRoot.get());
  // The scene tree has one half size for both axes, taken from the larger extent: bounds of 2000
  // by 1000 to each side give 2000.
  EXPECT_FLOAT_EQ(levelRoot->half, 2000.0f);

  // Item set 1 (the character's): the mirror becomes the golden ring, under
  // the coin's own name and at its place; a coin of the run's set stays.
  KEngine::KEntity* coin = Named("coin1");
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(coin->BasePrefab().View(), "Island.Items.Ring_gold");
  EXPECT_FLOAT_EQ(coin->Position()[0], 10.0f);
  EXPECT_FLOAT_EQ(coin->Position()[1], 20.0f);
  ASSERT_NE(Named("coin2"), nullptr);
  EXPECT_EQ(Named("coin2")->BasePrefab().View(), "Island.Items.Ring_gold");

  KEngine::KEntity* h = hero.Alive();
  ASSERT_NE(h, nullptr);
  // The prefab chosen for character 1 is called Marigold, but the entity made from it bears the
  // name MainHero.
  EXPECT_TRUE(h->Name().EqualsCString("MainHero"));
  EXPECT_EQ(KEngine::TouchPlayer.Get(), h);
  const std::byte* data = h->Instance()->instance;
  EXPECT_FLOAT_EQ(KEngine::LoadWord<float>(data + playerVars.maxHealth), 50.0f);
  EXPECT_EQ(KEngine::LoadWord<std::int32_t>(data + playerVars.totalArtefacts), 1);
  EXPECT_FLOAT_EQ(KEngine::LoadWord<float>(data + playerVars.levelMin), -2000.0f);
  // A script vector is two 4-byte floats, so the variable's offset is x and the offset plus 4 is
  // y, here the upper bound of 1000.
  EXPECT_FLOAT_EQ(KEngine::LoadWord<float>(data + playerVars.levelMax + 4), 1000.0f);
  EXPECT_EQ(KEngine::LoadWord<std::int32_t>(data + playerVars.respawns), 1);
  EXPECT_FLOAT_EQ(h->Position()[2], 1.055f);
  EXPECT_EQ(camera.projection, KEngine::Camera::kOrthographic);
  EXPECT_FLOAT_EQ(camera.forward.z, -1.0f);

  UnloadLevel();
  EXPECT_FALSE(hero);
  EXPECT_FALSE(levelRoot);
  // The engine holds a plain pointer to the tree that the game's levelRoot owns. It has to be
  // cleared together with the owner, or it would point at freed memory.
  EXPECT_EQ(KEngine::levelRoot, nullptr);
  EXPECT_FALSE(KEngine::TouchPlayer);
  EXPECT_EQ(KEngine::KEntityList.Count(), 0u);
}

// The world runs from -1000 to 1000 in y, so the limits are -900 and 900. The lower edge is the
// larger of the marker and -900, the upper edge the smaller of the marker and 900. A marker at
// -995 gives -900 and -995, so the minimum may lie above the maximum, and code that reads the band
// must expect that.
TEST_F(LevelLoad, RocketBandIsKeptAHundredInsideTheWorld) {
  struct Case {
    float marker;
    float wantMin, wantMax;
  };
  // Each edge is limited on its own side only: a marker at 990 gives a band
  // maximum of 900 while the minimum stays at 990, and the other way round.
  const Case cases[] = {{990, 990, 900}, {-995, -900, -995}, {0, 0, 0}};
  for (const Case& c : cases) {
    fixture::WriteDataFile(folder.Path(), "band.lvl", LevelFile(c.marker));
    // Character -1 has no hero prefab. The level still starts and returns true, which lets the
    // band be tested without a hero.
    ASSERT_TRUE(StartLevel("band.lvl", -1, -1, nullptr));
    EXPECT_FLOAT_EQ(gameSession.bandMin, c.wantMin) << c.marker;
    EXPECT_FLOAT_EQ(gameSession.bandMax, c.wantMax) << c.marker;
    EXPECT_FALSE(hero);
    UnloadLevel();
  }
}

// The band comes from the bounds in y, drawn in by 100 at each end: -1000 becomes -900 and 1000
// becomes 900. The absence of a hero does not make StartLevel fail.
TEST_F(LevelLoad, NoMarkerGivesTheWholeWorldLessAHundred) {
  fixture::WriteDataFile(folder.Path(), "none.lvl",
                         fixture::ObjectFile({TextObject::OfClass("ClassLevelInfo", "info")
                                                  .Set("Min", VecText(-1000, -1000))
                                                  .Set("Max", VecText(1000, 1000))}));
  ASSERT_TRUE(StartLevel("none.lvl", 4, -1, nullptr));  // the rocket prefab is missing: no hero
  EXPECT_FLOAT_EQ(gameSession.bandMin, -900.0f);
  EXPECT_FLOAT_EQ(gameSession.bandMax, 900.0f);
  EXPECT_FALSE(hero);
}

TEST_F(LevelLoad, MissingFileBuildsNothing) {
  EXPECT_FALSE(StartLevel("absent.lvl", 1, -1, nullptr));
  EXPECT_FALSE(levelRoot);
  EXPECT_FALSE(hero);
}

// A level file cut to nothing reads without a fault and would give a void
// with no ground; it is refused and logged like a missing one. One object is
// enough to make a level.
TEST_F(LevelLoad, LevelFileWithNoObjectIsRefused) {
  struct Case {
    const char* name;
    std::string text;
    bool loads;
  };
  const Case cases[] = {
      {"empty", "", false},
      {"blank lines", "\r\n   \r\n\t\r\n", false},
      {"one object", fixture::ObjectFile({TextObject::OfClass("ClassArtefact", "relic")}), true},
  };
  // Reads the whole log from disk at each call, so text logged since the last call is included.
  const auto logText = [this] {
    std::ifstream in(folder.Path() / "test.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::WriteDataFile(folder.Path(), "cut.lvl", c.text);
    // The length before the start marks where this case's text begins. The cases share one file
    // name and one log, so a search of the whole log would find the message of an earlier case and
    // fail the last one, which must not log it.
    const std::size_t logged = logText().size();
    EXPECT_EQ(StartLevel("cut.lvl", 1, -1, nullptr), c.loads);
    // The collision build must be closed on the refused path as well as on success; a value left
    // above zero would carry over into the next case.
    EXPECT_EQ(KEngine::CollisionWorld.building, 0);
    EXPECT_EQ(static_cast<bool>(levelRoot), c.loads);
    EXPECT_EQ(static_cast<bool>(hero), c.loads);
    const std::string added = logText().substr(logged);
    // Both sides are truth values, so this asks for the message when the level is refused and for
    // its absence when it loads.
    EXPECT_EQ(added.find("Error: level 'cut.lvl' holds no objects.") != std::string::npos, !c.loads) << added;
    UnloadLevel();
  }
}

// A damaged level file can give its bounds as 1e30, or as 1e39, which reads
// as an infinity. The scene tree, built whole over the bounds, would take
// memory without end; the level is refused, the collision build is closed,
// nothing of it stays in the world, and the bounds stay those of the level
// before. A level well within the limit loads as any other.
TEST_F(LevelLoad, LevelWithFarOrInfiniteBoundsIsRefused) {
  // The largest float is about 3.4e38. So 1e30 is still finite while 1e39 is not, and a check for
  // infinity alone would let the first one through.
  const std::string e30 = "1" + std::string(30, '0'), e39 = "1" + std::string(39, '0');
  // Joins the digits as text, so a number too large for a float reaches the file exactly as
  // written.
  auto vec = [](const std::string& x, const std::string& y) { return "( " + x + " ; " + y + " )"; };
  struct Case {
    const char* name;
    std::string min, max;
    bool loads;
  };
  // Each refused case has a single bad coordinate, and together they cover min x, min y, max x and
  // max y, so leaving out the check of one of them fails a case.
  const Case cases[] = {
      {"huge max x", vec("-1000", "-1000"), vec(e30, "1000"), false},
      {"huge negative min y", vec("-1000", "-" + e30), vec("1000", "1000"), false},
      {"infinite max x", vec("-1000", "-1000"), vec(e39, "1000"), false},
      {"negative infinite min x", vec("-" + e39, "-1000"), vec("1000", "1000"), false},
      {"just beyond the limit", vec("-1000", "-1000"), vec("1000", "100001"), false},
      {"ordinary large", vec("-60000", "-2000"), vec("60000", "2000"), true},
  };
  const auto logText = [this] {
    std::ifstream in(folder.Path() / "test.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These odd values occur in none of the files below. Set anew for each case, they show whether
    // a refused level wrote its bounds before it was turned down.
    worldMin = {-7, -8};
    worldMax = {9, 10};
    const TextObject info = TextObject::OfClass("ClassLevelInfo", "info").Set("Min", c.min).Set("Max", c.max);
    fixture::WriteDataFile(folder.Path(), "far.lvl",
                           fixture::ObjectFile({info, TextObject::OfClass("ClassArtefact", "relic")}));
    const bool started = StartLevel("far.lvl", 1, -1, nullptr);
    EXPECT_EQ(started, c.loads);
    EXPECT_EQ(KEngine::CollisionWorld.building, 0);
    if (c.loads) {
      ASSERT_TRUE(levelRoot);
      EXPECT_FLOAT_EQ(levelRoot->half, 60000.0f);
      EXPECT_FLOAT_EQ(worldMax.x, 60000.0f);
      EXPECT_TRUE(hero);
      // This world is 120000 wide, yet the grid has to stay within 1024 and not grow along with
      // the bounds.
      EXPECT_LE(KEngine::CollisionWorld.gridSize, 1024u);
    } else {
      EXPECT_FALSE(levelRoot);
      EXPECT_FALSE(hero);
      EXPECT_EQ(worldMin, (KEngine::KVec2{-7, -8}));
      EXPECT_EQ(worldMax, (KEngine::KVec2{9, 10}));
      EXPECT_NE(logText().find("Error: level 'far.lvl' has bounds"), std::string::npos);
    }
    // As the loading screen does after a refusal: whatever was read goes.
    UnloadLevel();
    EXPECT_EQ(KEngine::KEntityList.Count(), 0u);
  }
}

// Puts recognisable values into the old hero, switches to another character, and looks for them in
// the new one. The bounds and the artefact total must be there too, although the test never writes
// them itself.
TEST_F(LevelLoad, SwitchedHeroKeepsTheRunsStateAndStandsAtThePosition) {
  fixture::WriteDataFile(folder.Path(), "one.lvl", LevelFile(250));
  ASSERT_TRUE(StartLevel("one.lvl", 1, -1, nullptr));
  // The handle is used again after the switch, to see that the old entity was marked destroyed and
  // that the new hero is a different object.
  KEngine::KEntityPtr old = hero;
  ASSERT_TRUE(old);
  std::byte* od = old->Instance()->instance;
  KEngine::StoreWord<std::int32_t>(od + playerVars.lifes, 2);
  KEngine::StoreWord<std::int32_t>(od + playerVars.secretsFound, 3);
  KEngine::StoreWord<std::int32_t>(od + playerVars.actions, 5);
  KEngine::StoreWord<std::int32_t>(od + playerVars.artefactSelected, 1);
  KEngine::StoreWord<float>(od + playerVars.artefactPos, 7);
  KEngine::StoreWord<float>(od + playerVars.artefactPos + 4, 8);
  dynamic_cast<ClassPlayer*>(old.Get())->score = 1234;
  ASSERT_TRUE(KEngine::Script::ResizeScriptArray(od + playerVars.artefacts, 3, 4));
  // The variable holds a script word and not a host pointer. It is loaded and converted after the
  // resize, since it is the resize that makes the three elements; they then receive 10, 11 and 12.
  auto* elems = static_cast<std::byte*>(KEngine::ToHost(KEngine::LoadWord<KEngine::ScriptWord>(od + playerVars.artefacts)));
  for (std::int32_t k = 0; k < 3; ++k) KEngine::StoreWord<std::int32_t>(elems + 4 * k, 10 + k);

  // The rocket and a missing hero are refused.
  SwitchCharacter(4, {0, 0, 1});
  EXPECT_EQ(hero.Get(), old.Get());

  int hudCharacter = -1;
  // The hook refers to a local variable, so the hooks are emptied straight after the switch,
  // before that variable goes out of scope.
  levelHooks().setHudCharacter = [&](std::int32_t c) { hudCharacter = c; };
  SwitchCharacter(0, {50, 60, 1});
  levelHooks() = {};
  KEngine::KEntity* h = hero.Alive();
  ASSERT_NE(h, nullptr);
  EXPECT_NE(h, old.Get());
  EXPECT_TRUE(old->destroyed != 0);
  EXPECT_EQ(KEngine::TouchPlayer.Get(), h);
  EXPECT_EQ(hudCharacter, 0);
  EXPECT_FLOAT_EQ(h->Position()[0], 50.0f);
  EXPECT_FLOAT_EQ(h->Position()[1], 60.0f);
  const std::byte* nd = h->Instance()->instance;
  EXPECT_EQ(KEngine::LoadWord<std::int32_t>(nd + playerVars.lifes), 2);
  EXPECT_EQ(KEngine::LoadWord<std::int32_t>(nd + playerVars.secretsFound), 3);
  EXPECT_EQ(KEngine::LoadWord<std::int32_t>(nd + playerVars.actions), 5);
  EXPECT_EQ(KEngine::LoadWord<std::int32_t>(nd + playerVars.artefactSelected), 1);
  EXPECT_FLOAT_EQ(KEngine::LoadWord<float>(nd + playerVars.artefactPos + 4), 8.0f);
  EXPECT_FLOAT_EQ(KEngine::LoadWord<float>(nd + playerVars.levelMin), -2000.0f);
  EXPECT_EQ(KEngine::LoadWord<std::int32_t>(nd + playerVars.totalArtefacts), 1);
  // The score is a member of the C++ class and not a variable in the script data, so it has to be
  // carried over separately.
  EXPECT_EQ(dynamic_cast<ClassPlayer*>(h)->score, 1234);
  // Read through the new hero's own array word once the old hero has been destroyed: the count and
  // the elements must have come across, not just the scalar variables.
  ASSERT_EQ(KEngine::Script::ScriptArrayCount(nd + playerVars.artefacts), 3u);
  const auto* copied =
      static_cast<const std::byte*>(KEngine::ToHost(KEngine::LoadWord<KEngine::ScriptWord>(nd + playerVars.artefacts)));
  for (std::int32_t k = 0; k < 3; ++k) EXPECT_EQ(KEngine::LoadWord<std::int32_t>(copied + 4 * k), 10 + k);

  UnloadLevel();
  SwitchCharacter(1, {0, 0, 1});  // no hero: nothing happens
  EXPECT_FALSE(hero);
}

}  // namespace
}  // namespace leveltest
