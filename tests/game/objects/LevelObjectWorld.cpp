/*
 * Sets up the script program, log and device that level object tests share, and turns short
 * descriptions into live objects. A test builds object text with Object, Read parses it through an
 * in-memory archive, and the result stays in kept until TearDown. The remaining helpers write way
 * points straight into script memory or look at the mesh and render nodes an object produced.
 */
#include "LevelObjectWorld.h"

#include <cmath>
#include <filesystem>
#include <sstream>

#include "fixtures/fs/PakWriter.h"
#include "game/objects/LevelObjects.h"
#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
#include "kengine/object/KArchive.h"
#include "kengine/script/Program.h"
#include "kengine/script/Variable.h"

namespace objectstest {

void LevelObjectWorld::SetUp() {
  StartLog((folder.Path() / "test.log").c_str());
  // A global pointing at this fixture's own member, so TearDown has to clear it before the device
  // goes.
  renderDevice = &device;
  ASSERT_TRUE(fixture::levelobjects::LoadLevelObjectScripts(folder.Path(), &fennicks::game::RegisterLevelObjectClasses,
                                                            &fennicks::game::RegisterLevelObjectNatives));
}

void LevelObjectWorld::TearDown() {
  // Objects are destroyed while their scripts are still loaded; unloading comes after.
  for (KObjectPtr& o : kept)
    if (o) KEngine::Destroy(o.Get());
  kept.clear();
  fixture::levelobjects::UnloadLevelObjectScripts();
  renderDevice = nullptr;
  fennicks::game::editorMode = false;
}

KObjectPtr LevelObjectWorld::Read(const TextObject& object) {
  const std::string text = object.Text();
  KMemoryFile file;
  file.OpenWrite(0);
  file.Write(text.data(), static_cast<std::int64_t>(text.size()));
  // Writing leaves the position at the end, so without this the archive would find nothing to
  // read.
  file.Seek(0);
  KArchive archive(file);
  KObjectPtr o = archive.ReadObject();
  if (o) kept.push_back(o);
  return o;
}

std::string LevelObjectWorld::LogText() const {
  const auto path = folder.Path() / "test.log";
  return std::filesystem::exists(path) ? fixtures::ReadFileBytes(path) : std::string();
}

std::string LevelObjectWorld::Vec(float x, float y) {
  std::ostringstream s;
  s << "( " << x << " ; " << y << " )";
  return s.str();
}

std::string LevelObjectWorld::Vec(float x, float y, float z) {
  std::ostringstream s;
  s << "( " << x << " ; " << y << " ; " << z << " )";
  return s.str();
}

TextObject LevelObjectWorld::Object(const char* className, std::string material, std::vector<KVec2> wayPoints,
                                    KVec3 at, const char* materialVariable) {
  TextObject t = TextObject::OfClass(className, "object");
  t.Set("Position", Vec(at.x, at.y, at.z)).Set(materialVariable, fixture::Quote(material));
  std::vector<std::string> texts;
  for (const KVec2& p : wayPoints) texts.push_back(Vec(p.x, p.y));
  // An empty list leaves "WayPoints" out of the text, so the object keeps what it has without one.
  if (texts.size() == 1) t.SetArray("WayPoints", {texts[0]});
  if (texts.size() == 2) t.SetArray("WayPoints", {texts[0], texts[1]});
  if (texts.size() > 2) ADD_FAILURE() << "at most two way points";
  return t;
}

void LevelObjectWorld::SetWayPoints(const KObject& o, const std::vector<KVec2>& points) {
  std::byte* at = Data(o) + levelObjects.ladder.wayPoints;
  ASSERT_TRUE(Script::ResizeScriptArray(at, static_cast<std::int32_t>(points.size()), 8));
  // The address is loaded after the resize, so the copy lands in the storage the resize left. An
  // empty vector may have a null data(), which memcpy must not be given.
  if (!points.empty()) std::memcpy(ToHost(LoadWord<ScriptWord>(at)), points.data(), points.size() * sizeof(KVec2));
}

bool LevelObjectWorld::Finite(const MemoryGeometry& g) {
  for (const KVec3& p : g.positions[0])
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  for (const KVec2& t : g.texCoords[0])
    if (!std::isfinite(t.x) || !std::isfinite(t.y)) return false;
  return true;
}

std::vector<std::vector<KRenderNode*>> LevelObjectWorld::Collected(KEntity& e) {
  RenderLayers layers;
  e.CollectRenderItems(&layers);
  std::vector<std::vector<KRenderNode*>> out(RenderLayers::kLayerCount);
  for (int i = 0; i < RenderLayers::kLayerCount; ++i)
    for (KRenderNode* n = layers.lists[i].Head(); n != nullptr; n = n->link.next) out[i].push_back(n);
  // The lists are emptied before the local layers go away; out already holds the node pointers.
  layers.Clear();
  return out;
}

// Quad 2, for example, is vertices 8 to 11.
std::vector<KVec3> QuadPositions(const MemoryGeometry& g, std::uint32_t quad) {
  return {g.positions[0].begin() + 4 * quad, g.positions[0].begin() + 4 * quad + 4};
}

}  // namespace objectstest
