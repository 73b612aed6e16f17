/*
 * Gives the level tests a world to run in and clears it again. LoadLevelScripts builds a script
 * program, writes it to the scratch folder and loads it; Read and Caller then turn object text
 * into objects held in kept. Call runs a script function on such an object, with operands and
 * results passed through the object's script variables, where ObjOut looks up an object result.
 */
#include "LevelWorld.h"

#include <filesystem>

#include "fixture/sprite/SpriteProgram.h"
#include "fixtures/fs/PakWriter.h"
#include "kengine/collision/CollisionWorld.h"
#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
#include "kengine/level/Registration.h"
#include "kengine/object/Factory.h"
#include "kengine/object/KArchive.h"
#include "kengine/script/Program.h"
#include "kengine/world/EntityList.h"

namespace leveltest {

void LevelWorld::SetUp() {
  StartLog((folder.Path() / "test.log").c_str());
  renderDevice = &device;
}

void LevelWorld::TearDown() {
  DestroyAllEntities();
  // Goes before the scripts are unloaded, because the objects hold script instances. A reference
  // may outlive its object, hence the test.
  for (KObjectPtr& o : kept)
    if (o) KEngine::Destroy(o.Get());
  kept.clear();
  KObject::FreePrefabs();
  FreeDynamicSegments();
  fixture::sprite::UnloadSpriteScripts();
  renderDevice = nullptr;
  // Globals outlive the fixture, so one test's values would reach the next.
  depthScale = 1.0f;
  parallaxOrigin = {};
}

bool LevelWorld::LoadLevelScripts(std::uint32_t externals) {
  const std::vector<std::uint8_t> bytes = fixture::level::MakeLevelProgram(externals).Build();
  fixtures::WriteFileBytes(folder.Path() / "Scripts.prg", std::string(bytes.begin(), bytes.end()));
  return LoadScripts(&RegisterNativeClasses, &RegisterEngineNatives);
}

KObjectPtr LevelWorld::Read(const TextObject& object, bool init) {
  const std::string text = object.Text();
  KMemoryFile file;
  file.OpenWrite(0);
  file.Write(text.data(), static_cast<std::int64_t>(text.size()));
  // Writing left the position at the end; the archive has to start at the first byte.
  file.Seek(0);
  KArchive archive(file);
  KObjectPtr o = archive.ReadObject();
  if (!o) return o;
  kept.push_back(o);
  if (init) o->Init();
  return o;
}

KObjectPtr LevelWorld::Caller(const char* className, KVec3 at, const std::string& extra) {
  TextObject t = TextObject::OfClass(className, "caller");
  t.Set("Position", Vec(at.x, at.y, at.z));
  if (!extra.empty()) t.Raw(extra);
  return Read(t);
}

void LevelWorld::Call(const KObject& o, fixture::level::CallSlot slot) {
  Script::KThread* t = o.Instance().Get();
  ASSERT_NE(t, nullptr);
  const std::uint32_t top = t->stack->Top();
  ASSERT_TRUE(t->CallFunction(static_cast<std::int32_t>(slot)));
  EXPECT_FALSE(t->halted);
  EXPECT_EQ(t->stack->Top(), top) << "slot " << slot;
}

KObject* LevelWorld::ObjOut(const KObject& o) {
  // The variable holds a reference to a script thread, whose owner is the native object.
  Script::KThread* t = Script::KThread::FromReference(LoadWord<ScriptWord>(Data(o) + caller.objOut));
  return t ? t->owner : nullptr;
}

std::string LevelWorld::LogText() const {
  const auto path = folder.Path() / "test.log";
  return std::filesystem::exists(path) ? fixtures::ReadFileBytes(path) : std::string();
}

}  // namespace leveltest
