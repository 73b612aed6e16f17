#pragma once
// A program with "ClassSprite", the factories bound the way the application
// binds them, a device with memory textures, a scratch folder for animation
// files and a log, and sprites read from object text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/TextObjectWriter.h"
#include "fixture/sprite/AtlasDevice.h"
#include "fixture/sprite/SaWriter.h"
#include "fixture/sprite/SpriteProgram.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/script/Thread.h"
#include "kengine/sprite/Sprite.h"

namespace spritetest {

using namespace KEngine;
using fixture::TextObject;
using fixture::sprite::spriteVars;

class SpriteWorld : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // The first object of the text, read as a level reads it (not initialised).
  KObjectPtr Read(const TextObject& object);
  KSpritePtr ReadSprite(const TextObject& object);
  // A sprite of that class, position and material, initialised.
  KSpritePtr MakeSprite(const std::string& material, KVec3 at = {0, 0, 1}, const std::string& extra = "",
                        const char* className = "ClassSprite");
  void WriteAnim(const std::string& name, const fixture::sprite::SaFile& file);
  std::string LogText() const;

  static std::byte* Data(const KObject& o) { return o.Instance()->instance; }
  static std::int32_t Int(const KObject& o, std::uint32_t at) { return LoadWord<std::int32_t>(Data(o) + at); }
  static float Float(const KObject& o, std::uint32_t at) { return LoadWord<float>(Data(o) + at); }
  static void SetInt(const KObject& o, std::uint32_t at, std::int32_t v) { StoreWord(Data(o) + at, v); }
  static void SetFloat(const KObject& o, std::uint32_t at, float v) { StoreWord(Data(o) + at, v); }
  static void SetVec3(const KObject& o, std::uint32_t at, KVec3 v) { std::memcpy(Data(o) + at, &v, sizeof v); }
  static std::string Vec(float x, float y);
  static std::string Vec(float x, float y, float z);

  fixtures::ScratchFolder folder;
  fixture::sprite::AtlasDevice device;
  std::vector<KObjectPtr> kept;
};

}  // namespace spritetest
