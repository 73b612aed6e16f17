#pragma once
// The level object classes registered the way the application registers
// them, over the program fixture, with a device that makes materials of
// given sizes and keeps every mesh; objects are read from object text as a
// level reads them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture/TextObjectWriter.h"
#include "fixture/levelobjects/LevelObjectDevice.h"
#include "fixture/levelobjects/LevelObjectProgram.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/render/RenderLayers.h"
#include "kengine/script/Thread.h"
#include "kengine/world/Entity.h"

namespace objectstest {

using namespace KEngine;
using fixture::TextObject;
using fixture::geometry::MemoryGeometry;
using fixture::levelobjects::levelObjects;

class LevelObjectWorld : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // The first object of the text, read and initialised.
  template <class T>
  T* Make(const TextObject& object) {
    KObjectPtr o = Read(object);
    T* t = dynamic_cast<T*>(o.Get());
    if (t) t->Init();
    return t;
  }
  // The same with "WayPoints" set in memory before Init, for values that
  // object text cannot carry.
  template <class T>
  T* MakeWith(const TextObject& object, const std::vector<KVec2>& wayPoints) {
    KObjectPtr o = Read(object);
    T* t = dynamic_cast<T*>(o.Get());
    if (t == nullptr) return nullptr;
    SetWayPoints(*t, wayPoints);
    t->Init();
    return t;
  }
  KObjectPtr Read(const TextObject& object);
  std::string LogText() const;

  static std::string Vec(float x, float y);
  static std::string Vec(float x, float y, float z);
  static TextObject Object(const char* className, std::string material, std::vector<KVec2> wayPoints,
                           KVec3 at = {0, 0, 1}, const char* materialVariable = "Material");

  static std::byte* Data(const KObject& o) { return o.Instance()->instance; }
  static float Float(const KObject& o, std::uint32_t at) { return LoadWord<float>(Data(o) + at); }
  static std::int32_t Int(const KObject& o, std::uint32_t at) { return LoadWord<std::int32_t>(Data(o) + at); }
  static KVec2 Vec2(const KObject& o, std::uint32_t at) {
    KVec2 v;
    std::memcpy(&v, Data(o) + at, sizeof v);
    return v;
  }
  static void SetFloat(const KObject& o, std::uint32_t at, float v) { StoreWord(Data(o) + at, v); }
  static void SetVec2(const KObject& o, std::uint32_t at, KVec2 v) { std::memcpy(Data(o) + at, &v, sizeof v); }
  // Replaces "WayPoints" with these points, any values at all.
  static void SetWayPoints(const KObject& o, const std::vector<KVec2>& points);
  // Runs a function of the object's script class, as its script would.
  static void Call(const KObject& o, std::uint32_t slot) { ASSERT_TRUE(o.Instance()->CallFunction(slot)); }

  static MemoryGeometry* Mesh(const KUnknownPtr<RenderGeometry>& g) { return static_cast<MemoryGeometry*>(g.Alive()); }
  // Every position and texture coordinate of the mesh is finite.
  static bool Finite(const MemoryGeometry& g);
  // What the object adds to the render layers.
  static std::vector<std::vector<KRenderNode*>> Collected(KEntity& e);

  fixtures::ScratchFolder folder;
  fixture::levelobjects::LevelObjectDevice device;
  std::vector<KObjectPtr> kept;
};

// Quad i of a mesh, its four vertices from 4i on.
std::vector<KVec3> QuadPositions(const MemoryGeometry& g, std::uint32_t quad);

}  // namespace objectstest
