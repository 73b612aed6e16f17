// The touch walk of a frame: every sprite looks for the sprites of the global
// entity list that it touches. N sprites in rows of 100, 20 units apart, so
// the area grows with the count and the density stays the same, with circle
// volumes: of radius 6 they touch nothing (the walk alone); of radius 12 each
// touches its four neighbours and raises OnTouch into its script. Sprites on
// the edge of the area have fewer neighbours, a larger share at 1,000 (10
// rows) than at 5,000 (50 rows): 5,000 sprites raise 5.2 times the events of
// 1,000, so the time per sprite and per event show whether the cost is flat.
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
  // The events are counted, not logged: a log grows with them and would
  // weigh on the per-event cost of the engine.
  keepTouchEvents = false;
  std::size_t events = 0;
  for (auto _ : state) {
    touchEventCount = 0;
    for (KSpritePtr& s : sprites) s->UpdateTouches();
    events = touchEventCount;
  }
  benchmark::DoNotOptimize(touchEventDigest);
  state.counters["events"] = double(events);
  const double frames = double(state.iterations());
  state.counters["per_sprite"] =
      benchmark::Counter(frames * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // 0 where nothing touches.
  state.counters["per_event"] =
      events == 0 ? benchmark::Counter(0.0)
                  : benchmark::Counter(frames * double(events), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
