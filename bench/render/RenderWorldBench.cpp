// Material lookups by name over a full material list, and a ray pick that walks
// a 10k-triangle geometry to its last cell.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixture/material/MaterialProgram.h"
#include "fixture/render/FakeGeometry.h"
#include "fixture/render/RecordingDevice.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/core/Log.h"
#include "kengine/material/KMaterial.h"
#include "kengine/object/Factory.h"
#include "kengine/render/RenderNode.h"
#include "kengine/script/Program.h"

namespace {

using namespace KEngine;

constexpr int kMaterials = 500;
constexpr int kLookups = 5000;

struct MaterialWorld {
  fixtures::ScratchFolder folder;
  fixture::render::RecordingDevice device;
  Script::KClassFactory textureFactory{&MakeNativeObject<KTextureMaterial>};
  std::vector<std::string> names;

  MaterialWorld() {
    StartLog((folder.Path() / "bench.log").c_str());
    const std::vector<std::uint8_t> program = fixture::material::MakeMaterialProgram().Build();
    if (!Script::LoadProgramFromMemory(program)) std::abort();
    Script::KClass::Find("ClassTexture")->nativeFactory = &textureFactory;
    renderDevice = &device;
    for (int i = 0; i < kMaterials; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Data\\Gfx\\tex%03d.tga", i);
      names.emplace_back(name);
      device.loadable.insert(name);
      if (!KMaterial::GetMaterial(name)) std::abort();
    }
  }
  ~MaterialWorld() {
    FreeMaterials();
    renderDevice = nullptr;
    Script::program.Reset();
  }
};

// 5,000 lookups per iteration, spread evenly over the 500 names, so a lookup
// walks half the list on average.
void BM_GetMaterial(benchmark::State& state) {
  MaterialWorld world;
  for (auto _ : state) {
    for (int i = 0; i < kLookups; ++i) {
      KUnknownPtr<RenderMaterial> m = KMaterial::GetMaterial(world.names[(i * 7) % kMaterials].c_str());
      benchmark::DoNotOptimize(m.Get());
    }
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_GetMaterial)->Unit(benchmark::kMicrosecond);

// 2 x 71 x 71 = 10,082 triangles over [0, 71]^2 at z = 0. The ray comes down
// through the last cell, so the pick tests every triangle before its hit.
void BM_GeometryPick(benchmark::State& state) {
  constexpr std::uint32_t n = 71;
  KGeometryNode node;
  node.SetGeometry(fixture::render::MakeGridGeometry(n));
  const float at = static_cast<float>(state.range(0)) + 0.3f;
  const PickRay ray{{at, at + 0.2f, 10.0f}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}};
  float distance = 0;
  KVec3 normal;
  for (auto _ : state) {
    const bool hit = node.RayPick(ray, &distance, &normal);
    if (!hit) state.SkipWithError("the ray should hit");
    benchmark::DoNotOptimize(distance);
  }
  state.SetItemsProcessed(state.iterations() * (state.range(0) == 0 ? 1 : 2 * n * n));
}
BENCHMARK(BM_GeometryPick)->Arg(0)->Arg(70)->Unit(benchmark::kMicrosecond);

}  // namespace
