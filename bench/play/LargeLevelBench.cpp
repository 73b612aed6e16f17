// A large level through the game's own steps: its load (StartLevel reading
// the level file: objects made and initialised, land triangulated, the
// collision world built, the scene tree filled, the hero made) and a steady
// frame (the world step: hero, camera, every entity; the render layers
// collected from the view; the device's Render). The level is generated in
// memory at a quarter, half and full size of 20k sprites, 1,000 land
// polygons of 100 points and so 100k collision segments, over a world whose
// area grows with it; the complexity fit shows how each grows.
#include <benchmark/benchmark.h>

#include <string>

#include "fixture/levelobjects/LevelObjectDevice.h"
#include "fixture/play/PlayLevel.h"
#include "fixture/play/PlayProgram.h"
#include "fixtures/fs/ScratchFolder.h"
#include "game/core/GameState.h"
#include "game/core/Video.h"
#include "game/level/Level.h"
#include "game/level/WorldFrame.h"
#include "kengine/collision/CollisionWorld.h"
#include "kengine/core/Log.h"
#include "kengine/object/KObject.h"
#include "kengine/world/EntityList.h"

namespace {

using namespace fennicks::game;

constexpr float kDt = 1.0f / 60.0f;

fixture::play::LargeLevelSize SizeAt(std::int64_t percent) {
  fixture::play::LargeLevelSize s;
  s.polygons = static_cast<int>(1000 * percent / 100);
  s.sprites = static_cast<int>(20000 * percent / 100);
  s.points = 100;
  return s;
}

// The program, prefabs and device, set up once for the whole run.
class World {
 public:
  World() {
    KEngine::StartLog((folder.Path() / "bench.log").c_str());
    KEngine::renderDevice = &device;
    device.AddImage("critter.tga", 32, 32);
    camera = KEngine::Camera{};
    camera.orthoWidth = 800.0f;
    camera.orthoHeight = 600.0f;
    InstallLevelHooks(&debug);
    ok = fixture::play::LoadPlayScripts(folder.Path());
    fixture::play::WriteHeroPrefabs(folder.Path());
    ok = ok && KEngine::KObject::LoadPrefabs();
  }
  ~World() {
    UnloadLevel();
    KEngine::KObject::FreePrefabs();
    fixture::play::UnloadPlayScripts();
    KEngine::renderDevice = nullptr;
  }
  // Writes the level of that size as "large.lvl".
  void Write(std::int64_t percent) {
    fixture::WriteDataFile(folder.Path(), "large.lvl", fixture::play::LargeLevel(SizeAt(percent), "critter.tga", 11));
  }

  fixtures::ScratchFolder folder;
  fixture::levelobjects::LevelObjectDevice device;
  bool debug = false;
  bool ok = false;
};

World& TheWorld() {
  static World world;
  return world;
}

void Counters(benchmark::State& state) {
  state.counters["entities"] = double(KEngine::KEntityList.Count());
  state.counters["segments"] = double(KEngine::CollisionWorld.segments.Count());
  state.SetComplexityN(state.range(0));
}

void LevelLoad(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.ok) return state.SkipWithError("program");
  w.Write(state.range(0));
  for (auto _ : state) {
    if (!StartLevel("large.lvl", 0, -1, nullptr)) return state.SkipWithError("level");
    state.PauseTiming();
    Counters(state);
    UnloadLevel();
    state.ResumeTiming();
  }
}
BENCHMARK(LevelLoad)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity();

// The level after ten settling frames; each iteration draws it, after one
// world step when `step` is set.
void SteadyLevel(benchmark::State& state, bool step) {
  World& w = TheWorld();
  if (!w.ok) return state.SkipWithError("program");
  w.Write(state.range(0));
  if (!StartLevel("large.lvl", 0, -1, nullptr)) return state.SkipWithError("level");
  gameState = kPlaying;
  for (int i = 0; i < 10; ++i) UpdateWorld(kDt);
  for (auto _ : state) {
    if (step) UpdateWorld(kDt);
    CollectRenderLayers();
    KEngine::renderDevice->Render(&camera, &renderLayers, nullptr, {}, nullptr);
  }
  Counters(state);
  std::int64_t drawn = 0;
  for (int i = 0; i < KEngine::RenderLayers::kLayerCount; ++i) drawn += renderLayers.lists[i].Count();
  state.counters["nodes drawn"] = double(drawn);
  renderLayers.Clear();
  gameState = kNotInLevel;
  UnloadLevel();
}

void LevelFrame(benchmark::State& state) { SteadyLevel(state, true); }
BENCHMARK(LevelFrame)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Complexity();

// The drawing part of the steady frame alone: the render layers collected
// from the view and the device's Render, with the world standing still. It
// should follow what is on screen, not the level's size.
void LevelDraw(benchmark::State& state) { SteadyLevel(state, false); }
BENCHMARK(LevelDraw)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
