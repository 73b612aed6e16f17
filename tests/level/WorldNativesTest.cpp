// The world natives called from compiled script functions: every function
// reads its operands from the caller's variables and stores the native's
// result into them, and the stack must come back level after each call.
#include <cmath>

#include "LevelWorld.h"
#include "bass/loopback.h"
#include "fixture/sprite/SaWriter.h"
#include "fixture/sprite/SpriteProgram.h"
#include "fixtures/fs/PakWriter.h"
#include "fixtures/sound/SoundFileWriter.h"
#include "kengine/collision/CollisionWorld.h"
#include "kengine/particles/ParticleSystem.h"
#include "kengine/sound/Music.h"
#include "kengine/sound/SoundSystem.h"
#include "kengine/sprite/Sprite.h"
#include "kengine/world/EntityList.h"
#include "kengine/world/SceneTree.h"

namespace leveltest {
namespace {

using namespace fixture::level;
using fixture::sprite::spriteVars;

// Adds two things a test may ask for: a scene tree, which stays null until the test creates it,
// and a static collision world from BuildFloor. The script program is loaded for each test, so
// callers can be made at once.
class WorldNatives : public LevelWorld {
 public:
  void SetUp() override {
    LevelWorld::SetUp();
    ASSERT_TRUE(LoadLevelScripts());
  }
  void TearDown() override {
    // Entities refer to the tree through sceneTree, so they are destroyed while it still exists.
    if (scene) {
      DestroyAllEntities();
      scene.reset();
    }
    // The collision world lives outside the fixture. A build with no segments added leaves it
    // empty, so the floor of one test is not found by the next.
    BeginCollisionBuild();
    EndCollisionBuild();
    LevelWorld::TearDown();
  }
  // Null if the object was not built or is no KSprite. The plain pointer is good until TearDown,
  // which destroys what kept refers to.
  KSprite* Scripted(KVec3 at = {0, 0, 1}, const std::string& extra = "") {
    return dynamic_cast<KSprite*>(Caller("Scripted", at, extra).Get());
  }
  // A static world of one platform along y = 0 from x 100 to x -100, a
  // ceiling (a wall facing down) along y = 40, and a steep wall facing up
  // and right from (220, 10) to (200, 45), which a ray down x = 210 crosses
  // from its front at y = 27.5.
  static void BuildFloor() {
    // The order of the end points decides which way a segment faces: the floor runs right to left
    // and faces up, the ceiling left to right and faces down. Swapping the ends of one would turn
    // it over and change the expected hits.
    ASSERT_TRUE(BeginCollisionBuild());
    AddCollisionSegment({100, 0}, {-100, 0}, false);
    AddCollisionSegment({-100, 40}, {100, 40}, false);
    AddCollisionSegment({220, 10}, {200, 45}, false);
    EndCollisionBuild();
  }
  std::unique_ptr<KSceneTree> scene;
};

// Critter is built as a KSprite through its base class but keeps its own script class, so the
// native type and Class() are checked separately.
TEST_F(WorldNatives, SpawnObjectBuildsThroughTheNearestFactoryIntoTheCallersScene) {
  scene = std::make_unique<KSceneTree>(4096.0f, 300.0f);
  KSprite* s = Scripted();
  ASSERT_NE(s, nullptr);
  s->SetSceneRecursive(scene.get());
  SetString(*s, caller.name, "Critter");
  SetFloat(*s, caller.x, 5);
  SetFloat(*s, caller.y, 6);
  SetFloat(*s, caller.z, 1.5f);
  Call(*s, kSpawnObject);
  auto* spawned = dynamic_cast<KSprite*>(ObjOut(*s));
  ASSERT_NE(spawned, nullptr);
  // The name is given by the native; the caller passes just the class name and the position.
  EXPECT_STREQ(spawned->Name().c_str(), "zxc");
  EXPECT_EQ(spawned->Class(), Script::KClass::Find("Critter"));
  EXPECT_EQ(spawned->Position()[0], 5.0f);
  EXPECT_EQ(spawned->Position()[1], 6.0f);
  EXPECT_EQ(spawned->Position()[2], 1.5f);
  EXPECT_EQ(spawned->sceneTree, scene.get());
  EXPECT_EQ(Int(*spawned, spriteVars.spawns), 1);  // OnSpawn: into the scene
  EXPECT_EQ(KEntityList.Head().Get(), spawned);    // Init: into the list
  EXPECT_FALSE(spawned->GetParent());

  // An owner outside any scene gives the new entity none.
  KSprite* loner = Scripted();
  SetString(*loner, caller.name, "ClassSprite");
  Call(*loner, kSpawnObject);
  auto* second = dynamic_cast<KSprite*>(ObjOut(*loner));
  ASSERT_NE(second, nullptr);
  // With no scene to join, OnSpawn does not run and its counter stays at 0, though the object
  // itself is built and returned.
  EXPECT_EQ(second->sceneTree, nullptr);
  EXPECT_EQ(Int(*second, spriteVars.spawns), 0);
}

TEST_F(WorldNatives, SpawnObjectWithoutAFactoryGivesNull) {
  KSprite* s = Scripted();
  for (const char* name : {"NoSuchClass", "Loose", ""}) {
    SCOPED_TRACE(name);
    // A spawn that works comes first in each round, so that ObjOut holds an object and the null
    // seen later must have been written by the failing call.
    SetString(*s, caller.name, "Critter");
    Call(*s, kSpawnObject);
    ASSERT_NE(ObjOut(*s), nullptr);
    SetString(*s, caller.name, name);
    Call(*s, kSpawnObject);
    EXPECT_EQ(ObjOut(*s), nullptr);
    EXPECT_NE(LogText().find(std::string("NativeSpawnObject(): no class '") + name + "'"), std::string::npos);
  }
}

TEST_F(WorldNatives, SpawnPrefabClonesAtThePositionAndJoinsTheSceneAfterInit) {
  // LoadPrefabs takes no path, so the file has to lie in the prefab folder below the current
  // folder before the call. The scale of 2 differs from what a plain Critter would be expected to
  // show and marks the clone's values as the prefab's.
  fixture::WriteDataFile(folder.Path(), "Data\\Prefabs\\walkers.pfb",
                         fixture::PrefabFile({{{}, TextObject::OfClass("Critter", "walker").Set("Scale", "2")}}));
  ASSERT_TRUE(KObject::LoadPrefabs());
  scene = std::make_unique<KSceneTree>(4096.0f, 300.0f);
  KSprite* s = Scripted();
  s->SetSceneRecursive(scene.get());
  SetString(*s, caller.name, "walker");
  SetFloat(*s, caller.x, -3);
  SetFloat(*s, caller.y, 4);
  SetFloat(*s, caller.z, 1);
  Call(*s, kSpawnPrefab);
  auto* clone = dynamic_cast<KSprite*>(ObjOut(*s));
  ASSERT_NE(clone, nullptr);
  EXPECT_STREQ(clone->Name().c_str(), "asdf");
  EXPECT_EQ(clone->Position()[0], -3.0f);
  EXPECT_EQ(clone->Position()[1], 4.0f);
  EXPECT_EQ(clone->scale, 2.0f);  // Init ran on the clone's values
  EXPECT_EQ(clone->sceneTree, scene.get());
  EXPECT_EQ(Int(*clone, spriteVars.spawns), 1);
  // The prefab stays behind as the template: what the caller gets is another object, which it can
  // move or destroy without changing later spawns.
  EXPECT_NE(KObject::FindPrefab("walker").Get(), clone);

  // No prefab has this name. ObjOut still refers to the clone from the call before, so null is the
  // native's answer and not a leftover.
  SetString(*s, caller.name, "runner");
  Call(*s, kSpawnPrefab);
  EXPECT_EQ(ObjOut(*s), nullptr);
}

TEST_F(WorldNatives, TargetRecordIsStoredInTheOrderBcdA) {
  KSprite* s = Scripted();
  SetFloat(*s, caller.a, 1);
  SetFloat(*s, caller.b, 2);
  SetFloat(*s, caller.c, 3);
  SetFloat(*s, caller.d, 4);
  Call(*s, kSetTarget);
  // The operands a, b, c, d are 1, 2, 3, 4 and land as 2, 3, 4, 1: the first operand goes to the
  // last place.
  EXPECT_EQ(s->quadNode.hasTarget, 1);
  EXPECT_EQ(s->quadNode.target[0], 2.0f);
  EXPECT_EQ(s->quadNode.target[1], 3.0f);
  EXPECT_EQ(s->quadNode.target[2], 4.0f);
  EXPECT_EQ(s->quadNode.target[3], 1.0f);
  Call(*s, kClearTarget);
  EXPECT_EQ(s->quadNode.hasTarget, 0);
  // Clearing drops the flag alone; the four stored values stay, so hasTarget has to be read before
  // target.
  EXPECT_EQ(s->quadNode.target[0], 2.0f);
  // Nothing to compare here: Call itself checks that the thread was not halted and the stack is
  // level.
  Call(*s, kNop);
}

class AnimNatives : public WorldNatives {
 public:
  // Clip 0: 4 frames at 10 per second; clip 1: 10 frames at 20 per second.
  KSprite* Animated() {
    // The clips differ in both frame count and rate, so that a native which mixes up the two
    // clips, or the two numbers, gives a wrong answer.
    fixture::sprite::SaFile f;
    f.textures = {{16, 16}};
    fixture::sprite::SaClip walk{"walk", 10, {}}, jump{"jump", 20, {}};
    for (int i = 0; i < 4; ++i) walk.frames.push_back(fixture::sprite::SolidFrame(0, 0, 0, 4, 4, 0xFF0000FFu));
    for (int i = 0; i < 10; ++i) jump.frames.push_back(fixture::sprite::SolidFrame(0, 4, 0, 4, 4, 0xFF00FF00u));
    f.clips = {walk, jump};
    const std::vector<std::uint8_t> bytes = fixture::sprite::BuildSa(f);
    fixtures::WriteFileBytes(folder.Path() / "hero.sa", std::string(bytes.begin(), bytes.end()));
    // The sprite looks up its material while it is read and initialised, so the file must already
    // be written by now.
    return Scripted({0, 0, 1}, "Material = \"hero.sa\";\n");
  }
};

TEST_F(AnimNatives, PlayAndTimeFollowTheScript) {
  KSprite* s = Animated();
  ASSERT_TRUE(s && s->animated);
  // Leftovers of an earlier animation: starting a clip has to set the time back to 0 and clear the
  // script's end flag, which could not be seen if both were 0 already.
  s->animTime = 2.5f;
  SetInt(*s, spriteVars.endOfAnim, 1);
  SetInt(*s, caller.index, 1);
  Call(*s, kPlayOnce);
  EXPECT_EQ(s->clip, 1u);
  EXPECT_EQ(s->animTime, 0.0f);
  EXPECT_FALSE(s->loop);
  EXPECT_EQ(Int(*s, spriteVars.endOfAnim), 0);
  SetInt(*s, caller.index, 0);
  Call(*s, kPlayLoop);
  EXPECT_EQ(s->clip, 0u);
  EXPECT_TRUE(s->loop);

  // Halfway through the ten frames of clip 1.
  SetInt(*s, caller.index, 1);
  Call(*s, kPlayOnce);
  // The time counts frames, not seconds. Clip 1 has 10 frames, so 5 gives a progress of 5 / 10 =
  // 0.5; as seconds it would lie far past the end of a clip that lasts 10 / 20 = 0.5 seconds.
  SetFloat(*s, caller.x, 5);
  Call(*s, kSetAnimTime);
  EXPECT_EQ(s->animTime, 5.0f);
  Call(*s, kGetAnimTime);
  EXPECT_EQ(Float(*s, caller.floatOut), 5.0f);
  Call(*s, kAnimProgress);
  EXPECT_EQ(Float(*s, caller.floatOut), 0.5f);

  // The sign of the operand becomes the backward flag and speed keeps the magnitude: -2 gives 2
  // and backward. The row with 0 follows it on purpose of order: it must clear the flag again, as
  // zero counts as forward.
  struct {
    float v, speed;
    bool backward;
  } speeds[] = {{-2, 2, true}, {0, 0, false}, {1.5f, 1.5f, false}};
  for (const auto& c : speeds) {
    SetFloat(*s, caller.x, c.v);
    Call(*s, kSetAnimSpeed);
    EXPECT_EQ(s->speed, c.speed) << c.v;
    EXPECT_EQ(s->backward, c.backward) << c.v;
  }
}

TEST_F(AnimNatives, ClipTablesAnswerZeroOutsideThemAndWithoutAnimation) {
  KSprite* s = Animated();
  KSprite* still = Scripted();
  struct {
    KSprite* sprite;
    // Clips 0 and 1 exist, so -1 and 2 are the nearest indices outside the table at either end.
    // The last row asks a sprite that has no animation for a clip index that is valid elsewhere.
    std::int32_t clip, frames, rate;
  } cases[] = {{s, 0, 4, 10}, {s, 1, 10, 20}, {s, -1, 0, 0}, {s, 2, 0, 0}, {still, 0, 0, 0}};
  for (const auto& c : cases) {
    SetInt(*c.sprite, caller.index, c.clip);
    // 99 is none of the expected answers, so a native that returned without storing a result would
    // be noticed, above all in the rows that expect 0.
    SetInt(*c.sprite, caller.intOut, 99);
    Call(*c.sprite, kClipFrameCount);
    EXPECT_EQ(Int(*c.sprite, caller.intOut), c.frames) << c.clip;
    SetInt(*c.sprite, caller.intOut, 99);
    Call(*c.sprite, kClipInfo);
    EXPECT_EQ(Int(*c.sprite, caller.intOut), c.rate) << c.clip;
  }
  SetFloat(*still, caller.floatOut, 99);
  Call(*still, kAnimProgress);
  EXPECT_EQ(Float(*still, caller.floatOut), 0.0f);
}

TEST_F(WorldNatives, GroundHeightFindsTheFirstPlatformBelowIncludingScriptSegments) {
  BuildFloor();
  KSprite* s = Scripted();
  // Passes the point through the caller's variables and returns what the native stored. It
  // overwrites x and y but leaves a to d and index alone, so segment operands survive between
  // calls.
  auto ground = [&](float x, float y) {
    SetFloat(*s, caller.x, x);
    SetFloat(*s, caller.y, y);
    Call(*s, kGroundHeight);
    return Float(*s, caller.floatOut);
  };
  // The hit lies on the platform up to the ray's rounding over 100000 units.
  constexpr float kRounding = 1e-4f;
  EXPECT_NEAR(ground(10, 50), 0.0f, kRounding);  // through the ceiling, which is no platform
  // Since y itself stands for "nothing found", the result alone does not tell a miss from ground
  // at exactly that height.
  EXPECT_EQ(ground(10, -5), -5.0f);              // nothing below: y itself
  // x 500 is beyond the floor, which ends at 100, and beyond the wall.
  EXPECT_EQ(ground(500, 50), 50.0f);
  EXPECT_EQ(ground(210, 50), 50.0f);  // the steep wall is no platform

  Call(*s, kAddSegment);
  const std::int32_t index = Int(*s, caller.intOut);
  // The index is 0 although the static world already has three segments: script segments are
  // numbered in a table of their own.
  EXPECT_EQ(index, 0);
  SetInt(*s, caller.index, index);
  // The segment runs from (50, 30) to (-50, 30), right to left like the floor, so it faces up and
  // counts as a platform. A ray at x 10 meets it at 30, while one at x 60 passes its end and falls
  // to the floor at 0.
  for (auto [at, v] : {std::pair{caller.a, 50.0f}, {caller.b, 30.0f}, {caller.c, -50.0f}, {caller.d, 30.0f}})
    SetFloat(*s, at, v);
  Call(*s, kSetSegment);
  EXPECT_NEAR(ground(10, 50), 30.0f, kRounding);
  EXPECT_NEAR(ground(60, 50), 0.0f, kRounding);

  // Indices outside the table change nothing.
  for (std::int32_t bad : {-1, 1, 1000}) {
    // With one segment added, 1 is the first index past the end. The operands a to d still hold
    // the segment's ends, and the height of 30 checked afterwards shows that the segment at index
    // 0 was not removed.
    SetInt(*s, caller.index, bad);
    Call(*s, kRemoveSegment);
    Call(*s, kSetSegment);
  }
  EXPECT_NEAR(ground(10, 50), 30.0f, kRounding);
  SetInt(*s, caller.index, index);
  Call(*s, kRemoveSegment);
  EXPECT_NEAR(ground(10, 50), 0.0f, kRounding);
}

TEST_F(WorldNatives, OwnerCollisionTestsItsCapsuleOrCircleAtItsPosition) {
  BuildFloor();
  // Capsule from (0, -10) to (0, 10), radius 5: at y 12 its lower end (0, 2)
  // lies 2 above the platform, inside the radius, on the platform's front;
  // at y 30 its upper end touches the ceiling, which pushes down.
  const std::string capsule = "bv = 3;\nbvMin = ( 0 ; -10 );\nbvMax = ( 0 ; 10 );\nbvRadius = 5;\n";
  const std::string circle = "bv = 2;\nbvRadius = 5;\n";
  const std::string box = "bv = 4;\nbvMin = ( -5 ; -5 );\nbvMax = ( 5 ; 5 );\n";
  // A value no push can have here, since the expected pushes are of length 1. It shows that a miss
  // leaves the caller's variable as it was.
  const KVec2 kUntouched{7, 7};
  // In mask, 1 selects platforms, 2 selects walls, the ceiling among them, and 3 selects both. The
  // clear cases lie just outside the radius of 5 or further: the circle at y 6 is 6 above the
  // floor, and the capsule at y 20 has its ends at 10 and 30, 10 away from floor and ceiling.
  struct Case {
    const char* what;
    std::string volume;
    float y;
    std::int32_t mask;
    bool hit;
    KVec2 push;
  } cases[] = {
      {"capsule over the floor", capsule, 12, 1, true, {0, 1}},
      {"capsule over the floor, walls only", capsule, 12, 2, false, kUntouched},
      {"capsule clear of both", capsule, 20, 3, false, kUntouched},
      {"capsule under the ceiling", capsule, 30, 2, true, {0, -1}},
      {"capsule under the ceiling, platforms only", capsule, 30, 1, false, kUntouched},
      {"circle over the floor", circle, 3, 1, true, {0, 1}},
      {"circle clear of it", circle, 6, 1, false, kUntouched},
      {"box", box, 0, 3, false, kUntouched},
      {"no volume", "", 0, 3, false, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KSprite* s = Scripted({0, c.y, 1}, c.volume);
    SetVec2(*s, caller.push, kUntouched);
    SetInt(*s, caller.mask, c.mask);
    Call(*s, kTestCollision);
    EXPECT_EQ(Int(*s, caller.boolOut), c.hit ? 1 : 0);
    const KVec2 push = Vec2(*s, caller.push);
    // The push is a direction, not a depth. The capsule over the floor reaches 5 - 2 = 3 into it
    // and the circle 5 - 3 = 2, yet both get (0, 1), so a caller has to choose the distance
    // itself.
    EXPECT_EQ(push.x, c.push.x);
    EXPECT_EQ(push.y, c.push.y);
  }
  EXPECT_NE(LogText().find("NativeTestOwnerCollision(): 'caller' has no capsule or circle volume."),
            std::string::npos);
}

// Each owner native on an object of another class logs and does nothing.
TEST_F(WorldNatives, OwnerNativesRefuseOwnersOfOtherClasses) {
  // The refusal depends on the native type of the calling object, so this caller has the same
  // script functions and variables as the others but is not a sprite.
  KObjectPtr gadget = Caller("Gadget");
  ASSERT_TRUE(gadget);
  // Offset 0 can stand for "no answer" as long as none of the result variables lies at the start
  // of the instance.
  const std::uint32_t kNone = 0;
  const struct {
    CallSlot slot;
    std::uint32_t native;
    const char* what;
    std::uint32_t result;  // where the native answers, kNone for no answer
  } cases[] = {
      {kSetTarget, 105, "a sprite", kNone},
      {kClearTarget, 106, "a sprite", kNone},
      {kPlayOnce, 120, "a sprite", kNone},
      {kPlayLoop, 121, "a sprite", kNone},
      {kSetAnimTime, 122, "a sprite", kNone},
      {kGetAnimTime, 123, "a sprite", caller.floatOut},
      {kSetAnimSpeed, 125, "a sprite", kNone},
      {kAnimProgress, 126, "a sprite", caller.floatOut},
      {kClipFrameCount, 127, "a sprite", caller.intOut},
      {kClipInfo, 128, "a sprite", caller.intOut},
      {kTestCollision, 140, "a sprite", caller.boolOut},
      {kPlaySound, 150, "a sprite", kNone},
      {kPlaySoundLoop, 151, "a sprite", kNone},
      {kStopLoopSounds, 152, "a sprite", kNone},
      {kPlaySoundVolume, 153, "a sprite", kNone},
      {kPlaySoundVolumeLoop, 154, "a sprite", kNone},
      {kResumeEmission, 170, "a particle system", kNone},
      {kPauseEmission, 171, "a particle system", kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.native);
    if (c.result != kNone) SetInt(*gadget, c.result, 99);
    Call(*gadget, c.slot);
    // The number in the message is the native's index in the program's table, not the caller's
    // slot.
    const std::string line = "Native " + std::to_string(c.native) + ": the calling object is not " + c.what + ".";
    EXPECT_NE(LogText().find(line), std::string::npos) << line;
    if (c.result != kNone) EXPECT_EQ(Int(*gadget, c.result), 0);  // 0 and 0.0f alike
  }

  // A sprite is no particle system either.
  KSprite* s = Scripted();
  Call(*s, kPauseEmission);
  EXPECT_NE(LogText().find("Native 171: the calling object is not a particle system."), std::string::npos);
}

TEST_F(WorldNatives, EmissionNativesOnlyChangeTheFlag) {
  auto* p = dynamic_cast<KParticleSystem*>(Caller("Emitter").Get());
  ASSERT_NE(p, nullptr);
  // Called twice because pausing sets the flag and does not toggle it: the second call must leave
  // it at 1.
  Call(*p, kPauseEmission);
  EXPECT_EQ(p->emissionPaused, 1);
  Call(*p, kPauseEmission);
  EXPECT_EQ(p->emissionPaused, 1);
  // Resuming does not restart a system that has finished: finished stays 1 while emissionPaused
  // goes to 0. scriptPaused is a separate flag that neither native sets.
  p->finished = 1;
  Call(*p, kResumeEmission);
  EXPECT_EQ(p->emissionPaused, 0);
  EXPECT_EQ(p->finished, 1);
  EXPECT_FALSE(p->scriptPaused);
}

TEST_F(WorldNatives, SoundNativesWithoutSoundSystemDoNothing) {
  // The whole test rests on this: a system left over from another test would let the natives do
  // real work.
  ASSERT_EQ(soundSystem, nullptr);
  KSprite* s = Scripted();
  SetString(*s, caller.name, "boom.wav");
  SetFloat(*s, caller.level, 0.5f);
  SetFloat(*s, caller.floatOut, 99);
  for (CallSlot slot : {kPreloadSound, kPlaySound, kPlaySoundLoop, kStopLoopSounds, kPlaySoundVolume,
                        kPlaySoundVolumeLoop, kSoundLength})
    Call(*s, slot);
  // The length native still answers, replacing the 99 with 0, and even the preload has put nothing
  // into the cache.
  EXPECT_EQ(Float(*s, caller.floatOut), 0.0f);
  EXPECT_EQ(soundCache.Count(), 0u);
}

// Runs the natives against a real sound system on the loopback output, so the tests need no audio
// device.
class SoundNatives : public WorldNatives {
 public:
  void SetUp() override {
    WorldNatives::SetUp();
    // Switched on before Init, so that the system starts on the loopback; TearDown switches it off
    // after the system is freed.
    bass::UseLoopback(true);
    system_ = std::make_unique<KSoundSystem>();
    ASSERT_TRUE(system_->Init(2, false));
    // The natives find the system through this global, which is set once Init has succeeded.
    soundSystem = system_.get();
  }
  void TearDown() override {
    // Music and its duck are global state and are ended while the system still runs. The global
    // pointer is cleared before the system is freed, so nothing can reach it through the pointer
    // afterwards.
    StopMusic();
    CancelMusicDuck();
    WorldNatives::TearDown();  // sprites go before the sound system
    FreeSoundCache();
    soundSystem = nullptr;
    system_->Free();
    system_.reset();
    soundGroups.Free();
    bass::UseLoopback(false);
  }
  std::unique_ptr<KSoundSystem> system_;
};

TEST_F(SoundNatives, LengthAndPreloadGoThroughTheCache) {
  fixtures::WriteTone(folder.Path() / "boom.wav", fixtures::SoundFormat::Wav16, {.rate = 22050, .seconds = 0.5});
  KSprite* s = Scripted();
  SetString(*s, caller.name, "boom.wav");
  Call(*s, kPreloadSound);
  ASSERT_EQ(soundCache.Count(), 1u);
  Call(*s, kSoundLength);
  EXPECT_FLOAT_EQ(Float(*s, caller.floatOut), 0.5f);
  // The length came from the entry that the preload made; asking for it did not add a second one.
  EXPECT_EQ(soundCache.Count(), 1u);
  // floatOut still holds 0.5 from the call before, so the 0 is a new answer for the file that does
  // not exist.
  SetString(*s, caller.name, "missing.wav");
  Call(*s, kSoundLength);
  EXPECT_EQ(Float(*s, caller.floatOut), 0.0f);
}

TEST_F(SoundNatives, DuckMusicHoldsAtOrBelowTheLevelAndReleasesAbove) {
  fixtures::WriteTone(folder.Path() / "music.wav", fixtures::SoundFormat::Wav16, {.seconds = 0.25});
  PlayMusicStream(KString("music.wav"));
  ASSERT_NE(musicChannel, nullptr);
  KSprite* s = Scripted();
  SetFloat(*s, caller.level, 0.5f);
  Call(*s, kDuckMusic);
  // A second request while the music is already held down does not lower it further: the volume
  // stays at 0.2.
  Call(*s, kDuckMusic);
  EXPECT_EQ(musicChannel->GetVolume(), 0.2f);
  EXPECT_TRUE(duckActive && duckHeld);
  // The level chooses between holding and releasing and is not itself the volume: 0.5 and 0.95
  // both leave the music at 0.2, and 1.0 lets it go.
  SetFloat(*s, caller.level, 0.95f);  // still a duck
  Call(*s, kDuckMusic);
  EXPECT_EQ(musicChannel->GetVolume(), 0.2f);
  SetFloat(*s, caller.level, 1.0f);
  Call(*s, kDuckMusic);
  EXPECT_FALSE(duckActive);
  // Full volume is back right after the call, with no update in between.
  EXPECT_EQ(musicChannel->GetVolume(), 1.0f);
}

}  // namespace
}  // namespace leveltest
