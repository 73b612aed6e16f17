#pragma once
// A loaded program with the player classes, a device with memory textures, a
// scratch folder with the log, a collision world built from a few segments and
// a key table that tests press and release between frames at a fixed step.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture/player/PlayerProgram.h"
#include "fixture/sprite/AtlasDevice.h"
#include "fixture/sprite/SpriteProgram.h"
#include "fixtures/fs/ScratchFolder.h"
#include "game/player/PlayerCharacter.h"
#include "game/player/PlayerRocket.h"
#include "game/player/StoryScript.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/core/Vector.h"
#include "game/player/PlayerHooks.h"
#include "kengine/render/Camera.h"
#include "kengine/script/Thread.h"

namespace playertest {

using namespace KEngine;
using namespace fennicks::game;
using fixture::player::playerVars;
using fixture::sprite::spriteVars;

inline constexpr float kDt = 1.0f / 60.0f;

class PlayerWorld : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // A new object of the class, named, at the position, initialised.
  template <class T>
  KUnknownPtr<T> Make(const char* className, const char* name, KVec3 at = {0, 0, 1.055f}) {
    KObjectPtr o = MakeObject(className, name, at);
    return KUnknownPtr<T>(dynamic_cast<T*>(o.Alive()));
  }
  KObjectPtr MakeObject(const char* className, const char* name, KVec3 at);

  // A static collision world of these segments (p0 to p1; a platform runs
  // from right to left).
  struct Segment {
    KVec2 p0, p1;
  };
  static void BuildCollision(const std::vector<Segment>& segments);

  static void Press(std::uint32_t key);
  static void Release(std::uint32_t key);

  static std::byte* Data(const KObject& o) { return o.Instance()->instance; }
  static std::int32_t Int(const KObject& o, std::uint32_t at) { return LoadWord<std::int32_t>(Data(o) + at); }
  static float Float(const KObject& o, std::uint32_t at) { return LoadWord<float>(Data(o) + at); }
  static KVec2 Vec2(const KObject& o, std::uint32_t at) {
    KVec2 v;
    std::memcpy(&v, Data(o) + at, sizeof v);
    return v;
  }
  static void SetInt(const KObject& o, std::uint32_t at, std::int32_t v) { StoreWord(Data(o) + at, v); }
  static void SetFloat(const KObject& o, std::uint32_t at, float v) { StoreWord(Data(o) + at, v); }
  static void SetVec2(const KObject& o, std::uint32_t at, KVec2 v) { std::memcpy(Data(o) + at, &v, sizeof v); }

  std::string LogText() const;

  fixtures::ScratchFolder folder;
  fixture::sprite::AtlasDevice device;
  std::vector<KObjectPtr> kept;
  bool debug = false;
  Camera camera;

 protected:
  // The program to load; tests may add classes.
  virtual fixture::script::ProgramBuilder Program() { return fixture::player::MakePlayerProgram(); }
};

}  // namespace playertest
