// The world fixture with the level geometry classes bound and a device whose
// geometries keep what is uploaded.
#pragma once
#include "WorldFixture.h"
#include "fixture/geometry/GeometryDevice.h"
#include "fixture/geometry/GeometryProgram.h"
#include "kengine/land/Edging.h"
#include "kengine/land/Land.h"

namespace landtest {

using fixture::geometry::layout;

class GeometryWorld : public worldtest::WorldFixture {
 public:
  void SetUp() override {
    WorldFixture::SetUp();
    Load(fixture::geometry::MakeGeometryProgram());
    Bind("ClassLand", &KEngine::MakeNativeObject<KEngine::KLand>);
    Bind("ClassEdging", &KEngine::MakeNativeObject<KEngine::KEdging>);
  }

  template <class T>
  T* MakeAs(const char* className, const char* name, KEngine::KVec3 at = {}) {
    KEngine::KEntityPtr e = Make(className, name, at);
    return dynamic_cast<T*>(e.Get());
  }
  static void SetFloat(const KEngine::KObject& o, std::uint32_t at, float v) { KEngine::StoreWord(Data(o) + at, v); }

  fixture::geometry::GeometryDevice device;
  fixture::geometry::UseDevice use{&device};
};

}  // namespace landtest
