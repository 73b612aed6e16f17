// The touch walk of a frame: every sprite looks for the sprites of the global
// entity list that it touches. N sprites in blocks of 10 x 10, 20 units apart
// and a gap between blocks, so the area grows with the count, the density
// stays the same and every block is alike. Circle volumes: of radius 6 they
// touch nothing (the walk alone); of radius 12 each touches the neighbours
// of its block and raises OnTouch into its script, 360 events a block, so
// the events grow exactly with the count.
// "cold" runs each frame after other work has gone through the cache, as the
// rest of a game's frame does: otherwise 1,000 sprites keep their whole walk
// in a core's 1 MB second-level cache from one frame to the next, which
// 5,000 cannot.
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
    const int block = i / 100, at = i % 100;
    const float position[3] = {float(block % 10 * 11 + at % 10) * 20.0f, float(block / 10 * 11 + at / 10) * 20.0f, 1.0f};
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
  // Four times the second-level cache, untimed.
  std::vector<char> otherWork(state.range(2) != 0 ? 4 << 20 : 0);
  for (auto _ : state) {
    if (!otherWork.empty()) {
      state.PauseTiming();
      for (std::size_t k = 0; k < otherWork.size(); k += 64) ++otherWork[k];
      benchmark::ClobberMemory();
      state.ResumeTiming();
    }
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
    ->ArgNames({"sprites", "radius", "cold"})
    ->ArgsProduct({{1000, 2000, 5000}, {6}, {0, 1}})
    ->ArgsProduct({{1000, 5000}, {12}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
