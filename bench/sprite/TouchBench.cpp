// The touch walk: every sprite of the level tests every other sprite of the
// global entity list, so a frame costs n (n - 1) candidate checks. N sprites
// on a grid 20 units apart with circle volumes: of radius 6 they touch
// nothing (the walk alone); of radius 12 each touches its four neighbours
// and raises OnTouch into its script.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "fixture/sprite/AtlasDevice.h"
#include "fixture/sprite/SpriteProgram.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/core/Log.h"
#include "kengine/object/Factory.h"
#include "kengine/script/Thread.h"
#include "kengine/sprite/Sprite.h"
#include "kengine/world/EntityList.h"

namespace {

using namespace KEngine;
using namespace fixture::sprite;

void BM_TouchFrame(benchmark::State& state) {
  const int count = int(state.range(0));
  const float radius = float(state.range(1));
  fixtures::ScratchFolder folder;
  StartLog((folder.Path() / "bench.log").c_str());
  AtlasDevice device;
  renderDevice = &device;
  if (!LoadSpriteScripts(folder.Path())) state.SkipWithError("no program");

  std::vector<KSpritePtr> sprites;
  for (int i = 0; i < count; ++i) {
    KObjectPtr o = CreateObjectByClassName("ClassSprite");
    auto* s = static_cast<KSprite*>(o.Get());
    std::byte* data = o->Instance()->instance;
    const float position[3] = {float(i % 100) * 20.0f, float(i / 100) * 20.0f, 1.0f};
    std::memcpy(data + spriteVars.position, position, sizeof position);
    StoreWord<std::int32_t>(data + spriteVars.bv, 2);
    StoreWord<float>(data + spriteVars.bvRadius, radius);
    s->Init();
    s->Update(0.0f);  // places the volume
    StoreWord<std::int32_t>(data + spriteVars.touchEntities, 1);
    sprites.emplace_back(s);
  }
  std::size_t events = 0;
  for (auto _ : state) {
    for (KSpritePtr& s : sprites) s->UpdateTouches();
    events = touchEvents.size();
    touchEvents.clear();
  }
  state.counters["events"] = double(events);
  state.counters["pairs"] =
      benchmark::Counter(double(state.iterations()) * count * (count - 1), benchmark::Counter::kIsRate);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  DestroyAllEntities();
  sprites.clear();
  UnloadSpriteScripts();
  renderDevice = nullptr;
}
BENCHMARK(BM_TouchFrame)
    ->ArgNames({"sprites", "radius"})
    ->Args({1000, 6})
    ->Args({2000, 6})
    ->Args({5000, 6})
    ->Args({1000, 12})
    ->Args({5000, 12})
    ->Unit(benchmark::kMillisecond);

}  // namespace
