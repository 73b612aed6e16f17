// The sample levels played in the real application: each loads without an
// error with all its objects, the hero standing at its start; the walking hero
// collects the first coin after the frames the layout gives; touching the
// goal, a hazard, an artefact or a secret does what the run record expects;
// the rocket flies in its band.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "GameRig.h"
#include "bass/loopback.h"
#include "fennicks/datagen/SampleLevels.h"
#include "fixtures/sound/SoundFileWriter.h"
#include "game/core/GameState.h"
#include "game/level/Level.h"
#include "game/level/WorldFrame.h"
#include "game/player/Player.h"
#include "game/player/PlayerCharacter.h"
#include "kengine/input/KInput.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "kengine/script/Variable.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/world/EntityList.h"
#include "kengine/particles/GuiParticleSystem.h"
#include "kengine/sound/Music.h"
#include "kengine/sound/SoundChannel.h"
#include "kengine/sprite/Sprite.h"

namespace {

using namespace fennicks::datagen::sample;
namespace game = fennicks::game;
namespace sample = fennicks::datagen::sample;
using KEngine::KEntity;

constexpr float kDt = 1.0f / 60.0f;
// The first joystick's stick, bound to the directions for every profile.
constexpr std::uint32_t kStickRight = 262, kStickUp = 263;

// A script variable of an object, by name through its class's bases.
template <class T>
T& VarOf(KEngine::KObject& o, const char* name) {
  KEngine::Script::KThread* t = o.Instance().Alive();
  EXPECT_NE(t, nullptr);
  const KEngine::Script::KVariable* v = t->cls->FindVariable(name);
  EXPECT_NE(v, nullptr) << name;
  return *reinterpret_cast<T*>(t->instance + v->offset);
}

bool IsA(const KEngine::KObject& o, const char* cls) {
  for (const KEngine::Script::KClass* c = o.Class(); c != nullptr; c = c->base)
    if (std::strcmp(c->name.c_str(), cls) == 0) return true;
  return false;
}

std::map<std::string, int> CountByClass() {
  std::map<std::string, int> counts;
  for (KEngine::KEntityPtr e = KEngine::KEntityList.Head(); KEntity* entity = e.Alive(); e = entity->listLink.next)
    if (!entity->destroyed) ++counts[entity->Class()->name.c_str()];
  return counts;
}

KEntity* FirstOf(const char* cls) {
  for (KEngine::KEntityPtr e = KEngine::KEntityList.Head(); KEntity* entity = e.Alive(); e = entity->listLink.next)
    if (!entity->destroyed && IsA(*entity, cls)) return entity;
  return nullptr;
}

class SampleLevels : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.Start()); }
  void TearDown() override {
    KEngine::input.ClearKeys();
    game::UnloadLevel();
    game::gameState = 0;
    game::worldFrozen = false;
  }

  // Starts the level as the loading screen would (normal difficulty unless
  // given) and lets it be played.
  void Play(const Level& level, std::int32_t difficulty = 1) {
    game::gameSession = {};
    game::gameSession.character = level.character;
    game::gameSession.difficulty = difficulty;
    game::gameSession.level = level.index;
    logBefore = rig.Log().size();
    ASSERT_TRUE(game::StartLevel(level.file, level.character, -1, nullptr));
    game::gameState = 1;
    game::worldFrozen = false;
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) game::UpdateWorld(kDt);
  }
  KEntity& Hero() { return *game::hero.Get(); }
  float* HeroAt() { return Hero().Position(); }
  // Moves an object onto the hero's feet.
  static void MoveOnto(KEntity& e, const float* at, float dy = 0) {
    e.Position()[0] = at[0];
    e.Position()[1] = at[1] + dy;
  }
  std::string NewLog() const { return rig.Log().substr(logBefore); }

  gametest::GameRig rig;
  std::size_t logBefore = 0;
};

TEST_F(SampleLevels, EachLoadsWithEveryObjectAndTheHeroAtItsStart) {
  for (const Level* level : kLevels) {
    SCOPED_TRACE(level->file);
    Play(*level);
    const std::string log = NewLog();
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
    EXPECT_EQ(log.find("not found"), std::string::npos) << log;

    std::map<std::string, int> counts = CountByClass();
    EXPECT_EQ(counts["ClassCoin"], int(level->coins.size()));
    EXPECT_EQ(counts["ClassArtefact"], int(level->artefacts.size()));
    EXPECT_EQ(counts["ClassSecrete"], int(level->secrets.size()));
    EXPECT_EQ(counts["ClassHazard"], int(level->hazards.size()));
    EXPECT_EQ(counts["ClassHint"], int(level->hints.size()));
    EXPECT_EQ(counts["ClassVertLadder"], int(level->ladders.size()));
    EXPECT_EQ(counts["ClassHorizontalRope"], int(level->ropes.size()));
    EXPECT_EQ(counts["ClassRopeLadder"], int(level->ropeLadders.size()));
    EXPECT_EQ(counts["ClassFlora"], int(level->flora.size()));
    EXPECT_EQ(counts["ClassStripe"], int(level->stripes.size()));
    EXPECT_EQ(counts["ClassStoryScript"], int(level->stories.size()));
    // The ground, the platforms and the sky.
    EXPECT_EQ(counts["ClassLand"], int(level->ground.size() + level->platforms.size()) + 1);
    EXPECT_EQ(counts["ClassLevelGoal"], 1);
    // The height markers are used up by the level start.
    EXPECT_EQ(counts["ClassInfo_RocketHeightLimit"], 0);
    EXPECT_EQ(game::gameSession.artefactsTotal, int(level->artefacts.size()));
    EXPECT_EQ(game::gameSession.secretsTotal, int(level->secrets.size()));
    EXPECT_EQ(game::worldMin.x, level->bounds.minX);
    EXPECT_EQ(game::worldMax.y, level->bounds.maxY);

    ASSERT_TRUE(game::hero.IsAlive());
    EXPECT_TRUE(IsA(Hero(), level->character == kRocket ? "ClassPlayerRocket" : "ClassPlayerCharacter"));
    EXPECT_EQ(HeroAt()[0], level->heroStart.x);
    EXPECT_EQ(HeroAt()[1], level->heroStart.y);
    if (level->character != kRocket) EXPECT_EQ(VarOf<std::int32_t>(Hero(), "bWalker"), 1);
    EXPECT_EQ(VarOf<std::int32_t>(Hero(), "Lifes"), kHeroLives);
    // A second of standing still keeps it there.
    Step(60);
    if (level->character != kRocket) {
      EXPECT_EQ(HeroAt()[0], level->heroStart.x);
      EXPECT_EQ(HeroAt()[1], level->heroStart.y);
    }
    game::UnloadLevel();
  }
}

TEST_F(SampleLevels, TheLevelListNamesTheLevelsInOrderWithTheirCharactersAndCutScenes) {
  ASSERT_EQ(game::levelList.size(), std::size(kLevels));
  for (const Level* level : kLevels) {
    const game::LevelEntry& e = game::levelList[std::size_t(level->index)];
    EXPECT_EQ(e.file, level->file);
    EXPECT_EQ(e.character, level->character);
  }
  EXPECT_EQ(game::levelList[0].cutscenesAtBegin, std::vector<std::string>{kIntroMovie});
  EXPECT_EQ(game::levelList[2].cutscenesAtEnd, std::vector<std::string>{kOutroMovie});
  EXPECT_EQ(game::levelList[2].flightSpeedMultiplier, kSkyFlightSpeedMultiplier);
}

TEST_F(SampleLevels, TheWorldMapHasAPinPerLevelAndThePathsBetweenThem) {
  logBefore = rig.Log().size();
  ASSERT_TRUE(game::StartLevel(kWorldMapFile, -1, -1, nullptr));
  EXPECT_EQ(NewLog().find("rror"), std::string::npos) << NewLog();
  EXPECT_FALSE(game::hero.IsAlive());
  std::map<int, int> pins;
  std::map<std::pair<int, int>, sample::Point> waypoints;
  for (KEngine::KEntityPtr e = KEngine::KEntityList.Head(); KEntity* entity = e.Alive(); e = entity->listLink.next) {
    if (IsA(*entity, "ClassWorldMapPin")) ++pins[VarOf<std::int32_t>(*entity, "levelNumber")];
    if (IsA(*entity, "ClassWorldMapWaypoint"))
      waypoints[{VarOf<std::int32_t>(*entity, "levelNumber"), VarOf<std::int32_t>(*entity, "waypointNumber")}] = {
          entity->Position()[0], entity->Position()[1]};
  }
  EXPECT_EQ(pins, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
  ASSERT_EQ(waypoints.size(), std::size(kWorldMapPathTo2) + std::size(kWorldMapPathTo3));
  const sample::Point first = waypoints[std::pair(2, 1)], last = waypoints[std::pair(3, 3)];
  EXPECT_EQ(first.x, kWorldMapPathTo2[0].x);
  EXPECT_EQ(last.y, kWorldMapPathTo3[2].y);
}

// The scene tree spans only the level's bounds and refuses an object wider
// than half of it: such an object is never drawn, with nothing logged.
TEST_F(SampleLevels, EveryObjectOfEachLevelAndTheMapFindsItsPlaceInTheSceneTree) {
  std::vector<const char*> files;
  for (const Level* level : kLevels) files.push_back(level->file);
  files.push_back(kWorldMapFile);
  for (const char* file : files) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(game::StartLevel(file, -1, -1, nullptr));
    int placed = 0;
    for (KEngine::KEntityPtr e = KEngine::KEntityList.Head(); KEntity* entity = e.Alive(); e = entity->listLink.next) {
      if (entity->destroyed || entity->sceneTree == nullptr) continue;
      EXPECT_NE(entity->cell, nullptr) << entity->Name().c_str() << " is in no cell of the scene tree";
      ++placed;
    }
    EXPECT_GT(placed, 0);
    game::UnloadLevel();
  }
}

TEST_F(SampleLevels, TheRocketsBandComesFromItsHeightMarkers) {
  Play(kSky);
  EXPECT_EQ(game::gameSession.bandMin, kSkyHeightMarkers[0]);
  EXPECT_EQ(game::gameSession.bandMax, kSkyHeightMarkers[1]);
  // The rocket's own bounds are the band.
  EXPECT_EQ(VarOf<KEngine::KVec2>(Hero(), "LevelMin").y, kSkyHeightMarkers[0]);
  EXPECT_EQ(VarOf<KEngine::KVec2>(Hero(), "LevelMax").y, kSkyHeightMarkers[1]);
  // Flying on its own: 100 x the multiplier units per second, less what the
  // camera offset takes back (none while it stays at its start).
  const float x0 = HeroAt()[0];
  Step(30);
  EXPECT_NEAR(HeroAt()[0] - x0, 100.0f * kSkyFlightSpeedMultiplier * 30 * kDt, 0.5f);
}

TEST_F(SampleLevels, WalkingRightCollectsTheFirstCoinWhenTheBoxesMeet) {
  // Hard: every point counts twice.
  Play(kMeadow, 2);
  const Coin& first = kMeadowCoins[0];
  ASSERT_FALSE(first.big);
  // Right moves kWalkSpeed x dt a frame; the box's right edge meets the
  // coin's circle at x = coin x - radius - box max x.
  const float meet = first.at.x - kCoinRadius - kHeroBox.maxX;
  const int steps = int(std::ceil((meet - kMeadow.heroStart.x) / (kWalkSpeed * kDt)));
  ASSERT_EQ(steps, 41);
  // A held key acts from the second frame it is down (the action map wants
  // it down in the frame before too): steps + 1 frames reach the coin.
  KEngine::input.OnKeyDown(kStickRight);
  Step(steps);
  EXPECT_NEAR(HeroAt()[0], kMeadow.heroStart.x + (steps - 1) * kWalkSpeed * kDt, 0.01f);
  EXPECT_EQ(HeroAt()[1], 0.0f);
  EXPECT_EQ(static_cast<game::ClassPlayer&>(Hero()).score, 0);
  // The edges meet exactly at steps + 1 frames; one more frame of margin for
  // the rounding of the steps.
  Step(2);
  EXPECT_EQ(static_cast<game::ClassPlayer&>(Hero()).score, int(kSmallCoin.points * kDifficultyFactors[2]));
  EXPECT_EQ(game::gameSession.itemsCollected, 1);
  EXPECT_EQ(game::gameSession.itemsTotal, int(kMeadow.coins.size()));
  // The coin is the first entity destroyed: the engine looked its class up for
  // "OnDestroy", which every entity class has.
  EXPECT_EQ(rig.Log().find(" have no "), std::string::npos) << rig.Log();
}

// Collecting an item with the HUD open starts the score-bar effect by name:
// the data set's prefab bursts all its sparks in its first update, in the
// colours its range allows, and is gone once the longest lifetime has passed.
TEST_F(SampleLevels, TheScoreBarEffectBurstsIntoGoldSparksAndGoesAway) {
  const std::size_t logStart = rig.Log().size();
  KEngine::KGuiParticleSystemPtr effect = KEngine::CreateGuiParticleSystem(kScoreBarEffect);
  ASSERT_TRUE(effect);
  EXPECT_TRUE(effect->material.Get()) << "the spark material";
  KEngine::UpdateGuiParticleSystems(kDt);
  std::int32_t stats[4];
  KEngine::GetGuiParticleStats(stats);
  EXPECT_EQ(stats[3], 14) << "a burst empties its pool of MaxParticles at once";
  for (std::uint32_t i = 0; i < effect->particles.Count(); ++i) {
    const KEngine::KGuiParticle& p = effect->particles[i];
    ASSERT_FALSE(p.dead);
    EXPECT_EQ(p.color[0], 1.0f);
    EXPECT_GE(p.color[1], 0.75f);
    EXPECT_LE(p.color[2], 0.65f);
  }
  // The longest lifetime is 0.8 s.
  for (int i = 0; i < 55; ++i) KEngine::UpdateGuiParticleSystems(kDt);
  KEngine::GetGuiParticleStats(stats);
  EXPECT_EQ(stats[0], 0) << "a finished burst without sparks leaves the list";
  EXPECT_EQ(rig.Log().find("not found", logStart), std::string::npos) << rig.Log().substr(logStart);
  EXPECT_EQ(rig.Log().find("Could not", logStart), std::string::npos) << rig.Log().substr(logStart);
}

TEST_F(SampleLevels, TouchingTheLevelObjectsDoesWhatTheRunRecordCounts) {
  struct Case {
    const char* cls;
    int score;  // at normal difficulty
  } cases[] = {{"ClassArtefact", kArtefactPoints}, {"ClassSecrete", kSecretPoints}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    Play(kMeadow);
    KEntity* e = FirstOf(c.cls);
    ASSERT_NE(e, nullptr);
    MoveOnto(*e, HeroAt(), 40);
    Step(1);
    EXPECT_TRUE(e->destroyed);
    EXPECT_EQ(static_cast<game::ClassPlayer&>(Hero()).score, c.score);
    if (std::strcmp(c.cls, "ClassSecrete") == 0) EXPECT_EQ(VarOf<std::int32_t>(Hero(), "SecretsFound"), 1);
    game::UnloadLevel();
  }
}

TEST_F(SampleLevels, AnArtefactJoinsTheHerosList) {
  Play(kForest);
  KEntity* e = FirstOf("ClassArtefact");
  ASSERT_NE(e, nullptr);
  MoveOnto(*e, HeroAt(), 40);
  Step(1);
  // The array word addresses the elements, its count before them.
  const KEngine::ScriptWord& artefacts = VarOf<KEngine::ScriptWord>(Hero(), "Artefacts");
  ASSERT_EQ(KEngine::Script::ScriptArrayCount(&artefacts), 1u);
  EXPECT_EQ(*KEngine::ToHostAs<std::int32_t>(artefacts), kForestArtefacts[0].icon);
  EXPECT_EQ(VarOf<std::int32_t>(Hero(), "SecretsFound"), 0);
  EXPECT_EQ(static_cast<game::ClassPlayer&>(Hero()).score, kArtefactPoints);
}

TEST_F(SampleLevels, AHazardCostsOneLifeAndTheGoalEndsTheLevel) {
  Play(kMeadow);
  KEntity* thorns = FirstOf("ClassHazard");
  ASSERT_NE(thorns, nullptr);
  MoveOnto(*thorns, HeroAt());
  Step(3);  // touched again and again: still one life
  EXPECT_EQ(VarOf<std::int32_t>(Hero(), "Lifes"), kHeroLives - 1);
  EXPECT_EQ(game::gameState, 3);
  // The lost-life screen puts the hero back at its start.
  thorns->Position()[0] = kMeadowHazards[0].at.x;
  game::RespawnPlayer();
  EXPECT_EQ(game::gameState, 1);
  EXPECT_EQ(HeroAt()[0], kMeadow.heroStart.x);

  KEntity* goal = FirstOf("ClassLevelGoal");
  ASSERT_NE(goal, nullptr);
  MoveOnto(*goal, HeroAt());
  Step(1);
  EXPECT_EQ(game::gameState, 3);
  EXPECT_TRUE(game::worldFrozen);
}

// The touch events reach the objects while their own scripts wait for the
// next frame (and the artefact's reaches the hero through its function):
// each returns to where its thread waited, so every script runs on.
TEST_F(SampleLevels, ScriptsTouchedByTheHeroRunOnAfterTheirEvents) {
  Play(kMeadow);
  KEntity* thorns = FirstOf("ClassHazard");
  ASSERT_NE(thorns, nullptr);
  MoveOnto(*thorns, HeroAt());
  Step(1);
  ASSERT_EQ(VarOf<std::int32_t>(Hero(), "Lifes"), kHeroLives - 1);
  thorns->Position()[0] = kMeadowHazards[0].at.x;
  game::RespawnPlayer();
  Step(30);
  EXPECT_FALSE(thorns->Instance()->halted);
  // Met again, the thorns cost another life.
  MoveOnto(*thorns, HeroAt());
  Step(1);
  EXPECT_EQ(VarOf<std::int32_t>(Hero(), "Lifes"), kHeroLives - 2);
  thorns->Position()[0] = kMeadowHazards[0].at.x;
  game::RespawnPlayer();

  KEntity* artefact = FirstOf("ClassArtefact");
  ASSERT_NE(artefact, nullptr);
  MoveOnto(*artefact, HeroAt(), 40);
  Step(1);
  ASSERT_TRUE(artefact->destroyed);
  // The hero walks on: Right acts from the second frame it is down.
  const float x = HeroAt()[0];
  KEngine::input.OnKeyDown(kStickRight);
  Step(11);
  EXPECT_NEAR(HeroAt()[0], x + 10 * kWalkSpeed * kDt, 0.01f);
  EXPECT_FALSE(Hero().Instance()->halted);
  EXPECT_EQ(NewLog().find("KThread::RunVM"), std::string::npos) << NewLog();
}

TEST_F(SampleLevels, UpALadderTheHeroStepsOffOntoThePlatform) {
  Play(kMeadow);
  const Ladder& ladder = kMeadowLadders[0];
  const Platform& platform = kMeadowPlatforms[0];
  ASSERT_GT(ladder.x, platform.minX);
  static_cast<game::ClassPlayerCharacter&>(Hero()).PlaceWalker(ladder.x, ladder.bottomY + 2);
  Step(10);  // falls the 2 units back onto the ground
  ASSERT_EQ(HeroAt()[1], ladder.bottomY);
  KEngine::input.OnKeyDown(kStickUp);
  // Climbing kClimbSpeed a second from the bottom to the top, with a few
  // frames for the key and the touch to take effect.
  const int frames = int(std::ceil((ladder.topY - ladder.bottomY) / (kClimbSpeed * kDt))) + 5;
  Step(frames / 2);
  EXPECT_EQ(HeroAt()[0], ladder.x);
  EXPECT_GT(HeroAt()[1], ladder.bottomY + 100);
  EXPECT_LT(HeroAt()[1], ladder.topY);
  Step(frames - frames / 2);
  KEngine::input.ClearKeys();
  Step(2);
  EXPECT_EQ(HeroAt()[1], platform.topY);
  EXPECT_EQ(VarOf<std::int32_t>(Hero(), "bWalker"), 1);
}

TEST_F(SampleLevels, FallingOntoTheRopeTheHeroHangsAndSlidesAlong) {
  Play(kForest);
  const Rope& rope = kForestRopes[0];
  const float x = (rope.from.x + rope.to.x) / 2;
  // Dropped in the air just under the rope, over the pit.
  static_cast<game::ClassPlayerCharacter&>(Hero()).PlaceWalker(x, rope.from.y - kHangOffset);
  Step(10);
  // Hanging by the hands at the hold point (the rope sags a little under it).
  EXPECT_NEAR(HeroAt()[0], x, 1.0f);
  EXPECT_NEAR(HeroAt()[1], rope.from.y - kHangOffset, 30.0f);
  EXPECT_EQ(VarOf<std::int32_t>(Hero(), "bWalker"), 0);
  KEngine::input.OnKeyDown(kStickRight);
  Step(61);  // one second of Right after the key's first frame
  EXPECT_NEAR(HeroAt()[0], x + kRopeSpeed, 8.0f);
  EXPECT_GT(HeroAt()[1], rope.from.y - kHangOffset - 30.0f);
}

// The heroes' lines: the game runs "Sfx_SpeechAtBegin" when play starts and,
// on a rocket level, "Sfx_SpeechAtEnd" when it ends. Each plays its sound on
// the hero and lowers the music for as long as the sound lasts (its length as
// libsndfile decodes the data set's file).
class SampleLevelsWithSound : public SampleLevels {
 protected:
  void SetUp() override {
    bass::UseLoopback(true);
    SampleLevels::SetUp();
  }
  void TearDown() override {
    SampleLevels::TearDown();
    rig.Stop();
    bass::UseLoopback(false);
  }
};

TEST_F(SampleLevelsWithSound, EachHeroSaysItsLinesOverLoweredMusic) {
  struct Case {
    const Level* level;
    void (game::ClassPlayer::*say)();
    const char* sound;
  };
  const Case cases[] = {{&kMeadow, &game::ClassPlayer::Sfx_SpeechAtBegin, kSpeechAtBegin},
                        {&kSky, &game::ClassPlayer::Sfx_SpeechAtBegin, kSpeechAtBegin},
                        {&kSky, &game::ClassPlayer::Sfx_SpeechAtEnd, kSpeechAtEnd}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level->file) + ": " + c.sound);
    std::string path = c.sound;
    for (char& ch : path)
      if (ch == '\\') ch = '/';
    int channels = 0, rate = 0;
    const std::vector<float> samples = fixtures::ReadSoundFile(rig.Folder() / path, &channels, &rate);
    ASSERT_GT(channels * rate, 0);
    const float seconds = float(samples.size()) / float(channels * rate);
    ASSERT_GT(seconds, 0.1f);
    Play(*c.level);
    KEngine::duckTimer = 0;  // the last case's line has not run out
    KEngine::ReleaseMusicDuck();
    ASSERT_FALSE(KEngine::duckActive);
    auto& hero = static_cast<game::ClassPlayer&>(Hero());
    (hero.*c.say)();
    EXPECT_TRUE(KEngine::duckActive);
    EXPECT_NEAR(KEngine::duckTimer, seconds, 0.01f);
    bool playing = false;
    if (hero.sounds)
      for (const KEngine::KSpriteSoundSlot& slot : hero.sounds->slots)
        playing |= slot.channel != nullptr && slot.channel->IsPlaying();
    EXPECT_TRUE(playing) << "the line's sound is not playing on the hero";
    EXPECT_EQ(rig.Log().find(" have no "), std::string::npos) << rig.Log();
    game::UnloadLevel();
  }
}

// Spectator flight, the debug key S: either hero then moves freely at the
// spectator speed with the directions (Up here, the stick's), and S again
// ends it; the walker then falls back onto the ground it flew up from.
class SampleLevelsDebug : public SampleLevels {
 protected:
  SampleLevelsDebug() { rig.args = {"-debug"}; }
  void Key(std::uint32_t key) {
    KEngine::input.OnKeyDown(key);
    Step(1);
    KEngine::input.OnKeyUp(key);
    Step(1);
  }
};

TEST_F(SampleLevelsDebug, TheDebugKeySTogglesEachHerosSpectatorFlight) {
  for (const Level* level : {&kMeadow, &kSky}) {
    SCOPED_TRACE(level->file);
    Play(*level);
    const char* flag = "bSpectator";
    EXPECT_EQ(VarOf<std::int32_t>(Hero(), flag), 0);
    Key('S');
    EXPECT_EQ(VarOf<std::int32_t>(Hero(), flag), 1);
    // Up held: from its second frame on the hero rises the spectator speed's
    // share of each frame.
    KEngine::input.OnKeyDown(kStickUp);
    Step(1);
    const float y = HeroAt()[1];
    Step(30);
    KEngine::input.OnKeyUp(kStickUp);
    EXPECT_NEAR(HeroAt()[1] - y, 30 * kSpectatorSpeed * kDt, 0.5f);
    Step(1);
    Key('S');
    EXPECT_EQ(VarOf<std::int32_t>(Hero(), flag), 0);
    if (level->character != kRocket) {
      Step(120);  // two seconds of falling from about 160 units up
      EXPECT_EQ(HeroAt()[1], 0.0f);
      EXPECT_EQ(VarOf<std::int32_t>(Hero(), "bWalker"), 1);
    }
    EXPECT_EQ(rig.Log().find(" have no "), std::string::npos) << rig.Log();
    game::UnloadLevel();
  }
}

}  // namespace
