// The player base: the extra life every 50000 points, the key bindings from
// the profile, the script speeches and god mode, and the hero's health.
#include <cmath>
#include <limits>

#include "PlayerWorld.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/core/Settings.h"
#include "game/player/PlayerClasses.h"
#include "kengine/object/Factory.h"
#include "kengine/script/Program.h"

namespace playertest {
namespace {

using fixture::script::ClassDesc;
using fixture::script::ProgramBuilder;

// The player program and "Mute", a sprite class without any hero member.
class PlayerTest : public PlayerWorld {
 protected:
  ProgramBuilder Program() override {
    ProgramBuilder b = fixture::player::MakePlayerProgram();
    for (std::uint32_t i = 0; i < b.classes.size(); ++i) {
      if (b.classes[i].name != "ClassSprite") continue;
      ClassDesc mute = b.classes[i];
      mute.name = "Mute";
      mute.base = i;
      mute.vars.clear();
      b.AddClass(mute);
      break;
    }
    return b;
  }
  void TearDown() override {
    currentProfile = nullptr;
    levelList.clear();
    levelOverrides.clear();
    gameSession = {};
    gameSettings = {};
    PlayerWorld::TearDown();
  }
};

TEST_F(PlayerTest, OneExtraLifePerUpdateThatPassesAMultipleOf50000) {
  struct Case {
    std::vector<std::int32_t> scores;  // the score before each update
    std::int32_t lifesGiven;
  };
  const Case cases[] = {
      {{0, 49999, 50000}, 1},
      {{0, 50001}, 1},
      {{0, 100000}, 1},  // two multiples in one update: still one life
      {{60000}, 0},      // the first update only records the score
      {{60000, 60000, 99999}, 0},
      {{40000, 60000, 30000, 55000}, 2},  // a drop gives nothing; rising past 50000 again does
      {{120000, 149999, 150000, 150000}, 1},
  };
  for (const Case& c : cases) {
    auto hero = Make<ClassPlayer>("ClassPlayer", "hero");
    ASSERT_TRUE(hero);
    const std::int32_t lifes = hero->Lifes();
    EXPECT_EQ(lifes, 3);
    for (std::int32_t s : c.scores) {
      hero->score = s;
      hero->Update(kDt);
    }
    EXPECT_EQ(hero->Lifes() - lifes, c.lifesGiven) << "scores from " << c.scores.front() << " to " << c.scores.back();
    Destroy(hero.Get());
  }
}

bool ActiveAfterTwoUpdates(ClassPlayer& hero, std::int32_t action) {
  hero.actionMap.Update();
  hero.actionMap.Update();
  return hero.actionMap.IsActive(action);
}

TEST_F(PlayerTest, ProfileKeysBindActionsAndEscapeMeansNoKey) {
  PlayerProfile profile;
  profile.left1 = 'J';
  profile.left2 = kNoKey;
  profile.jump1 = kNoKey;
  profile.jump2 = kNoKey;
  currentProfile = &profile;
  auto hero = Make<ClassPlayer>("ClassPlayer", "hero");

  struct Case {
    std::uint32_t key;
    std::int32_t action;
    bool active;
  };
  const Case cases[] = {
      {'J', kActionLeft, true},     {37, kActionLeft, false},   // the default left1 is not bound now
      {kNoKey, kActionLeft, false}, {68, kActionRight, true},   // right2 keeps its default D
      {32, kActionJump, false},     {256, kActionJump, true},   // Jump stays on the left mouse button
      {257, kActionAttack, true},   {17, kActionAttack, true},  // and Attack on the right one
      {261, kActionLeft, true},     {268, kActionLeft, true},   {301, kActionLeft, true}, {308, kActionLeft, true},
      {266, kActionRight, true},    {265, kActionUp, true},     {267, kActionDown, true}, {307, kActionDown, true},
      {269, kActionJump, false},    // joystick buttons are not bound
  };
  for (const Case& c : cases) {
    Press(c.key);
    EXPECT_EQ(ActiveAfterTwoUpdates(*hero, c.action), c.active) << "key " << c.key << " action " << c.action;
    Release(c.key);
    hero->actionMap.Update();
  }
}

TEST_F(PlayerTest, DebugKeysAreBoundOnlyUnderDebug) {
  auto plain = Make<ClassPlayer>("ClassPlayer", "plain");
  EXPECT_EQ(plain->actionMap.FindAction(kToggleSpectatorKey), nullptr);
  EXPECT_EQ(plain->actionMap.FindAction(kFirstDebugDigit), nullptr);

  debug = true;
  plain->BindControls();
  // Pressed mode: active in the update that sees the key go down.
  const std::pair<std::uint32_t, std::int32_t> keys[] = {
      {'S', kToggleSpectatorKey}, {'I', kToggleGodModeKey}, {'1', 128}, {'9', 32768}, {'0', 65536}};
  for (auto [key, action] : keys) {
    plain->actionMap.Update();
    Press(key);
    plain->actionMap.Update();
    EXPECT_TRUE(plain->actionMap.IsActive(action)) << key;
    plain->actionMap.Update();
    EXPECT_FALSE(plain->actionMap.IsActive(action)) << key;
    Release(key);
  }
}

TEST_F(PlayerTest, ScriptFunctionsRunWhenTheClassHasThem) {
  auto hero = Make<ClassPlayer>("ClassPlayer", "hero");
  hero->ToggleGodMode();
  hero->ToggleGodMode();
  hero->Sfx_SpeechAtBegin();
  hero->Sfx_SpeechAtEnd();
  EXPECT_EQ(Int(*hero, playerVars.godModeToggles), 2);
  EXPECT_EQ(Int(*hero, playerVars.speechesAtBegin), 1);
  EXPECT_EQ(Int(*hero, playerVars.speechesAtEnd), 1);

  // A class without the hero's members: the calls and the lives do nothing,
  // and nothing is written into its instance.
  KObjectPtr made;
  MakeNativeObject<ClassPlayer>(made, Script::KClass::Find("Mute"), "mute");
  ASSERT_TRUE(made);
  kept.push_back(made);
  auto& mute = dynamic_cast<ClassPlayer&>(*made);
  const std::uint32_t size = mute.Instance()->instanceSize;
  std::vector<std::byte> before(Data(mute), Data(mute) + size);
  mute.ToggleGodMode();
  mute.Sfx_SpeechAtEnd();
  mute.SetLifes(7);
  mute.SetActions(7);
  EXPECT_EQ(mute.Lifes(), 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), Data(mute)));
  EXPECT_NE(LogText().find("class 'Mute' have no variable named 'Lifes'"), std::string::npos);
}

TEST_F(PlayerTest, SteeringAPlainPlayerChangesNothing) {
  auto hero = Make<ClassPlayer>("ClassPlayer", "hero");
  const float far[2] = {1000.0f, 1000.0f};
  hero->SteerTowards(far);
  EXPECT_EQ(hero->steerX, 0);
  EXPECT_EQ(hero->steerY, 0);
}

TEST_F(PlayerTest, SpeechesFollowTheEffectiveLevelEntry) {
  PlayerProfile profile;
  currentProfile = &profile;
  auto entry = [](std::int32_t character, bool begin, bool end) {
    LevelEntry e;
    e.file = "level.txt";
    e.character = character;
    e.isWorldBegin = begin;
    e.isWorldEnd = end;
    return e;
  };
  struct Case {
    LevelEntry level;
    std::int32_t beginSpeeches, endSpeeches;
  };
  const Case cases[] = {
      {entry(4, false, false), 1, 1}, {entry(4, true, true), 0, 0},  // a rocket level that ends a world
      {entry(0, false, false), 1, 0},                                 // a walking level that does not
      {entry(2, false, true), 1, 0},  {entry(4, true, false), 0, 1},
  };
  for (const Case& c : cases) {
    levelList = {c.level};
    gameSession.level = 0;
    auto hero = Make<ClassPlayer>("ClassPlayer", "hero");
    hero->PlaySpeechAtBegin();
    hero->PlaySpeechAtEnd();
    EXPECT_EQ(Int(*hero, playerVars.speechesAtBegin), c.beginSpeeches);
    EXPECT_EQ(Int(*hero, playerVars.speechesAtEnd), c.endSpeeches);
    Destroy(hero.Get());
  }

  // The first-game override decides until the profile has finished the game.
  levelOverrides = {entry(4, false, false)};
  LevelEntry walking = entry(0, false, false);
  walking.firstGameOverride = 0;
  levelList = {walking};
  auto hero = Make<ClassPlayer>("ClassPlayer", "hero");
  hero->PlaySpeechAtEnd();
  EXPECT_EQ(Int(*hero, playerVars.speechesAtEnd), 1);
  profile.secondGame = true;
  hero->PlaySpeechAtEnd();
  EXPECT_EQ(Int(*hero, playerVars.speechesAtEnd), 1);

  // A run whose level lies outside the list has no entry: no speech.
  gameSession.level = 5;
  hero->PlaySpeechAtBegin();
  EXPECT_EQ(Int(*hero, playerVars.speechesAtBegin), 0);
}

TEST_F(PlayerTest, MaxHealthDividesByTheFactorAndNeverByZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::pair<float, float> cases[] = {
      {2.0f, 50.0f}, {0.5f, 200.0f}, {1.0f, 100.0f}, {4.0f, 25.0f}, {-2.0f, -50.0f},
      {0.0f, 100.0f}, {-0.0f, 100.0f}, {nan, 100.0f}, {inf, 100.0f}, {-inf, 100.0f},
      {1e-40f, 100.0f},  // a denormal factor would give an infinite health
  };
  for (auto [factor, health] : cases) EXPECT_EQ(MaxHealthForFactor(factor), health) << factor;

  gameSettings.hardFactor = 0.0f;
  gameSettings.easyFactor = 0.25f;
  gameSession.difficulty = 2;
  EXPECT_EQ(HeroMaxHealth(), 100.0f);
  gameSession.difficulty = 0;
  EXPECT_EQ(HeroMaxHealth(), 400.0f);
}

}  // namespace
}  // namespace playertest
