#pragma once
// The level test world with the play program: levels are written as files,
// started through the level lifecycle and run through the world step at a
// fixed 1/60 s, with keys pressed and released between frames. The device
// answers materials of chosen sizes and keeps the level objects' meshes.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "HeroWorld.h"
#include "fixture/levelobjects/LevelObjectDevice.h"
#include "fixture/levelobjects/LevelObjectProgram.h"
#include "fixture/play/PlayLevel.h"
#include "fixture/play/PlayProgram.h"
#include "fixture/sprite/SpriteProgram.h"
#include "game/level/WorldFrame.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/input/KInput.h"
#include "kengine/object/KObject.h"
#include "kengine/script/Thread.h"
#include "kengine/sprite/Sprite.h"

namespace playtest {

using namespace fennicks::game;
using fixture::play::playVars;
using fixture::player::playerVars;

inline constexpr float kDt = 1.0f / 60.0f;
inline constexpr std::uint32_t kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kSpace = 32;

class PlayWorld : public leveltest::HeroWorld {
 public:
  void SetUp() override {
    HeroWorld::SetUp();
    fixture::player::UnloadPlayerScripts();
    KEngine::renderDevice = &objects;
    objects.AddImage("rope.tga", 64, 16);
    objects.AddImage("ladder.tga", 32, 128);
    ASSERT_TRUE(fixture::play::LoadPlayScripts(folder.Path()));
    fixture::play::WriteHeroPrefabs(folder.Path());
    ASSERT_TRUE(KEngine::KObject::LoadPrefabs());
  }
  void TearDown() override {
    UnloadLevel();
    KEngine::KObject::FreePrefabs();
    gameState = kNotInLevel;
    gameSession = {};
    HeroWorld::TearDown();
  }

  // Writes the level and starts it with the character; the world plays.
  void Start(const std::vector<fixture::TextObject>& objects, std::int32_t character) {
    fixture::WriteDataFile(folder.Path(), "play.lvl", fixture::play::Level(objects));
    gameSession.character = character;
    ASSERT_TRUE(StartLevel("play.lvl", character, -1, nullptr));
    ASSERT_TRUE(hero.IsAlive());
    gameState = kPlaying;
  }
  // Puts the hero at (x, y) as a respawn point would, the camera on it.
  void PlaceHero(float x, float y) {
    hero->Position()[0] = x;
    hero->Position()[1] = y;
    camera.position.x = x;
    camera.position.y = y;
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) UpdateWorld(kDt);
  }

  static KEngine::KEntity* Named(const char* name) {
    for (KEngine::KEntityPtr it = KEngine::KEntityList.head; it.IsAlive(); KEngine::KEntityListType::Advance(it))
      if (it->destroyed == 0 && it->Name().EqualsCString(name)) return it.Get();
    return nullptr;
  }
  // What a trigger of the level does when the hero reaches a climbable object
  // (0 lets go).
  static void Reach(std::uint32_t variable, const KEngine::KObject* object) {
    KEngine::StoreWord(Data(*hero) + variable,
                       object != nullptr ? fixture::sprite::ReferenceOf(*object) : KEngine::ScriptWord{0});
  }

  static std::byte* Data(const KEngine::KObject& o) { return o.Instance()->instance; }
  static float Float(const KEngine::KObject& o, std::uint32_t at) { return KEngine::LoadWord<float>(Data(o) + at); }
  static std::int32_t Int(const KEngine::KObject& o, std::uint32_t at) {
    return KEngine::LoadWord<std::int32_t>(Data(o) + at);
  }
  static void Press(std::uint32_t key) { KEngine::input.OnKeyDown(key); }
  static void Release(std::uint32_t key) { KEngine::input.OnKeyUp(key); }
  // Where the hero is drawn: the camera's aim.
  static KEngine::KVec3 Drawn() { return dynamic_cast<KEngine::KSprite&>(*hero).quadNode.position; }
  static KEngine::KVec2 HeroAt() { return {hero->Position()[0], hero->Position()[1]}; }
  static bool OnGround() { return Int(*hero, playerVars.walkerFlag) != 0; }

  fixture::levelobjects::LevelObjectDevice objects;
};

// The camera's own rule, worked frame by frame beside the game: the aim is
// approached by 4 dt of the difference each frame (no dead zone).
struct CameraOracle {
  float at;
  void Follow(float target) {
    if (std::fabs(target - at) > 0.001f) at += (target - at) * (4.0f * kDt);
  }
};

}  // namespace playtest
