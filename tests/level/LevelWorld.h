#pragma once
// The level program loaded the way the game loads it (the engine's classes
// and natives registered), a device with memory textures, a scratch folder
// that is the current folder, and helpers to read objects and call the
// natives through the callers' functions.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture/TextObjectWriter.h"
#include "fixture/level/LevelProgram.h"
#include "fixture/sprite/AtlasDevice.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/object/KObject.h"
#include "kengine/script/Thread.h"

namespace leveltest {

using namespace KEngine;
using fixture::TextObject;
using fixture::level::caller;

class LevelWorld : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // Writes the program as "Scripts.prg" and runs LoadScripts with the
  // engine's registrations.
  bool LoadLevelScripts(std::uint32_t externals = 415);

  // The first object of the text, read as a level reads it, initialised
  // unless asked otherwise; kept until the test ends.
  KObjectPtr Read(const TextObject& object, bool init = true);
  // A caller object of the class at the position.
  KObjectPtr Caller(const char* className, KVec3 at = {0, 0, 1}, const std::string& extra = "");

  // Calls one of the caller's native functions; the stack must come back
  // level, or the native popped the wrong number of bytes.
  static void Call(const KObject& o, fixture::level::CallSlot slot);

  static std::byte* Data(const KObject& o) { return o.Instance()->instance; }
  static std::int32_t Int(const KObject& o, std::uint32_t at) { return LoadWord<std::int32_t>(Data(o) + at); }
  static float Float(const KObject& o, std::uint32_t at) { return LoadWord<float>(Data(o) + at); }
  static void SetInt(const KObject& o, std::uint32_t at, std::int32_t v) { StoreWord(Data(o) + at, v); }
  static void SetFloat(const KObject& o, std::uint32_t at, float v) { StoreWord(Data(o) + at, v); }
  static KVec2 Vec2(const KObject& o, std::uint32_t at) {
    KVec2 v;
    std::memcpy(&v, Data(o) + at, sizeof v);
    return v;
  }
  static void SetVec2(const KObject& o, std::uint32_t at, KVec2 v) { std::memcpy(Data(o) + at, &v, sizeof v); }
  static void SetString(const KObject& o, std::uint32_t at, const char* text) {
    ToHostAs<KString>(LoadWord<ScriptWord>(Data(o) + at))->Assign(KString(text));
  }
  // The object that the caller's "ObjOut" refers to, or null.
  static KObject* ObjOut(const KObject& o);
  static std::string Vec(float x, float y) { return fixture::VecText(x, y); }
  static std::string Vec(float x, float y, float z) { return fixture::VecText(x, y, z); }

  std::string LogText() const;

  fixtures::ScratchFolder folder;
  fixture::sprite::AtlasDevice device;
  std::vector<KObjectPtr> kept;
};

}  // namespace leveltest
