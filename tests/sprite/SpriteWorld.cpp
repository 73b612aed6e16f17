/*
 * Builds a small sprite world around each test and takes it down again. Setup opens the log and
 * sets the render device before loading the scripts; teardown destroys entities, then the objects
 * read from text, and only then unloads the scripts and clears the device. Text becomes a sprite
 * by one path: it is written to a memory file, read back through an archive, kept for teardown,
 * cast, and for a made sprite initialised.
 */
#include "SpriteWorld.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixtures/fs/PakWriter.h"
#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
#include "kengine/material/KMaterial.h"
#include "kengine/object/Factory.h"
#include "kengine/object/KArchive.h"
#include "kengine/script/Program.h"
#include "kengine/world/EntityList.h"

namespace spritetest {

void SpriteWorld::SetUp() {
  StartLog((folder.Path() / "test.log").c_str());
  renderDevice = &device;
  ASSERT_TRUE(fixture::sprite::LoadSpriteScripts(folder.Path()));
}

void SpriteWorld::TearDown() {
  DestroyAllEntities();
  for (KObjectPtr& o : kept)
    if (o) KEngine::Destroy(o.Get());
  kept.clear();
  fixture::sprite::UnloadSpriteScripts();
  renderDevice = nullptr;
  DebugMarkers = false;
  ShowDebugMarkers = false;
  parallaxOrigin = {};
}

KObjectPtr SpriteWorld::Read(const TextObject& object) {
  const std::string text = object.Text();
  KMemoryFile file;
  file.OpenWrite(0);
  file.Write(text.data(), static_cast<std::int64_t>(text.size()));
  // Writing left the position at the end of the text, and the archive has to read from the start.
  file.Seek(0);
  KArchive archive(file);
  KObjectPtr o = archive.ReadObject();
  // A failed read is handed back as null and leaves nothing to destroy later.
  if (o) kept.push_back(o);
  return o;
}

KSpritePtr SpriteWorld::ReadSprite(const TextObject& object) {
  KObjectPtr o = Read(object);
  // The cast also gives null for an object that is not a sprite, which MakeSprite relies on before
  // Init.
  return KSpritePtr(dynamic_cast<KSprite*>(o.Alive()));
}

KSpritePtr SpriteWorld::MakeSprite(const std::string& material, KVec3 at, const std::string& extra,
                                   const char* className) {
  TextObject t = TextObject::OfClass(className, "sprite");
  t.Set("Material", fixture::Quote(material)).Set("Position", Vec(at.x, at.y, at.z));
  if (!extra.empty()) t.Raw(extra);
  KSpritePtr s = ReadSprite(t);
  if (s) s->Init();
  return s;
}

void SpriteWorld::WriteAnim(const std::string& name, const fixture::sprite::SaFile& file) {
  const std::vector<std::uint8_t> bytes = fixture::sprite::BuildSa(file);
  fixtures::WriteFileBytes(folder.Path() / name, std::string(bytes.begin(), bytes.end()));
}

std::string SpriteWorld::LogText() const {
  const auto path = folder.Path() / "test.log";
  // A log that does not exist yet counts as empty, where ReadFileBytes would throw.
  return std::filesystem::exists(path) ? fixtures::ReadFileBytes(path) : std::string();
}

std::string SpriteWorld::Vec(float x, float y) {
  std::ostringstream s;
  s << "( " << x << " ; " << y << " )";
  return s.str();
}

std::string SpriteWorld::Vec(float x, float y, float z) {
  std::ostringstream s;
  s << "( " << x << " ; " << y << " ; " << z << " )";
  return s.str();
}

}  // namespace spritetest
