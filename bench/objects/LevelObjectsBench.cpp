// One frame of a level with 1,000 animated level objects: 250 horizontal
// ropes (half carrying a body), 250 rope ladders (half swinging under a
// push), 250 swaying plants and 250 vertical ladders, each updated (its
// simulation, mesh rewrite and script tick) and collected for drawing, as the
// game frame does with the entity list. Reported in ms per frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture/levelobjects/LevelObjectDevice.h"
#include "fixture/levelobjects/LevelObjectProgram.h"
#include "fixtures/fs/ScratchFolder.h"
#include "game/objects/Flora.h"
#include "game/objects/HorizontalRope.h"
#include "game/objects/LevelObjects.h"
#include "game/objects/RopeLadder.h"
#include "game/objects/VertLadder.h"
#include "kengine/core/Log.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/render/RenderLayers.h"
#include "kengine/script/Thread.h"
#include "kengine/script/Variable.h"
#include "kengine/world/EntityList.h"

namespace {

using namespace KEngine;
using fixture::levelobjects::levelObjects;

std::byte* Data(const KObject& o) { return o.Instance()->instance; }

void SetString(const KObject& o, std::uint32_t at, const char* text) {
  // The field holds a script word that refers to a string, not the characters themselves. The text
  // is assigned to that string, so the word stays as it was.
  ToHostAs<KString>(LoadWord<ScriptWord>(Data(o) + at))->Assign(KString(text));
}

void SetFloat(const KObject& o, std::uint32_t at, float v) { StoreWord(Data(o) + at, v); }

void SetVec(const KObject& o, std::uint32_t at, std::initializer_list<float> v) {
  // Copies as many floats as the list has: three values write 12 bytes from the offset. Nothing
  // checks the size of the field, so the list must match it.
  std::memcpy(Data(o) + at, std::data(v), v.size() * sizeof(float));
}

void SetWayPoints(const KObject& o, KVec2 a, KVec2 b) {
  std::byte* at = Data(o) + levelObjects.ladder.wayPoints;
  // The array gets two elements of 8 bytes before anything is copied. Its address is read only
  // after this call, since resizing can change where the elements are.
  Script::ResizeScriptArray(at, 2, 8);
  const KVec2 points[2] = {a, b};
  std::memcpy(ToHost(LoadWord<ScriptWord>(at)), points, sizeof points);
}

// Owns the whole scene: the constructor loads the scripts and creates the objects, Frame runs one
// step over them, and the destructor takes everything down in reverse.
class Level {
 public:
  Level() {
    StartLog((folder.Path() / "bench.log").c_str());
    // The global device and its images are in place before any object is created, since the
    // materials set below name these images.
    renderDevice = &device;
    device.AddImage("rope.tga", 64, 16);
    device.AddImage("ladder.tga", 64, 16);
    device.AddImage("vladder.tga", 32, 128);
    device.AddImage("grass.tga", 64, 32);
    loaded = fixture::levelobjects::LoadLevelObjectScripts(folder.Path(), &fennicks::game::RegisterLevelObjectClasses,
                                                           &fennicks::game::RegisterLevelObjectNatives);
    // On failure no objects exist and loaded stays false, which the benchmark checks before it
    // runs a frame.
    if (!loaded) return;
    for (int i = 0; i < 250; ++i) {
      // Columns are 200 apart and ropes are 100 long, so neighbours do not overlap. The four kinds
      // stand in rows at y = 0, 300, 600 and 900.
      const float x = 200.0f * static_cast<float>(i);
      auto* rope = Make<fennicks::game::ClassHorizontalRope>("ClassHorizontalRope", x, 0);
      SetString(*rope, levelObjects.rope.ropeMaterial, "rope.tga");
      SetWayPoints(*rope, {0, 0}, {100, 0});
      // Material and way points are filled in before Init, here and for the other kinds, so that
      // it finds them set.
      rope->Init();
      // Even indices give 125 of the 250 ropes a body, placed halfway along the 100 units.
      if (i % 2 == 0) rope->PlaceBody(x + 50);

      auto* ladder = Make<fennicks::game::ClassRopeLadder>("ClassRopeLadder", x, 300);
      SetString(*ladder, levelObjects.ropeLadder.ropeMaterial, "ladder.tga");
      SetWayPoints(*ladder, {0, 0}, {0, 100});
      ladder->Init();
      if (i % 2 == 0) {
        ladder->GrabAt({x, 240}, 30);
        SetFloat(*ladder, levelObjects.ropeLadder.swingForce, 0.5f);
      }

      auto* plant = Make<fennicks::game::ClassFlora>("ClassFlora", x, 600);
      SetString(*plant, levelObjects.material, "grass.tga");
      SetFloat(*plant, levelObjects.flora.swingPart, 0.4f);
      SetFloat(*plant, levelObjects.flora.swingAmplitude, 0.1f);
      SetFloat(*plant, levelObjects.flora.swingFrequency, 0.5f);
      plant->Init();

      auto* vertical = Make<fennicks::game::ClassVertLadder>("ClassVertLadder", x, 900);
      SetString(*vertical, levelObjects.material, "vladder.tga");
      SetWayPoints(*vertical, {0, 0}, {0, 200});
      vertical->Init();
    }
  }

  ~Level() {
    // Objects are destroyed while their scripts are still loaded and the device pointer is still
    // set. Unloading first would take away the classes they belong to.
    for (KObjectPtr& o : kept)
      if (o) KEngine::Destroy(o.Get());
    kept.clear();
    fixture::levelobjects::UnloadLevelObjectScripts();
    renderDevice = nullptr;
  }

  void Frame(float dt) {
    // The walk covers the engine's global entity list, not kept, so an entity left over from
    // elsewhere would be timed too.
    for (KEntityPtr e = KEntityList.Head(); e; KEntityListType::Advance(e)) {
      e->Update(dt);
      e->CollectRenderItems(&layers);
    }
    // Collected items are dropped after every frame, otherwise the layers would grow and later
    // frames would cost more.
    layers.Clear();
  }

  bool loaded = false;
  std::size_t count() const { return kept.size(); }

 private:
  template <class T>
  T* Make(const char* className, float x, float y) {
    KObjectPtr o = CreateObjectByClassName(className);
    // The position is written before the caller sets other fields and calls Init.
    SetVec(*o, levelObjects.position, {x, y, 1.0f});
    kept.push_back(o);
    // The raw pointer does not own the object, the reference in kept does. The cast gives null if
    // the class name produced another native type.
    return dynamic_cast<T*>(o.Get());
  }

  fixtures::ScratchFolder folder;
  fixture::levelobjects::LevelObjectDevice device;
  std::vector<KObjectPtr> kept;
  RenderLayers layers;
};

void BM_LevelObjectFrame(benchmark::State& state) {
  Level level;
  // Four kinds times 250 must make 1000 objects, so that the reported time is for the full scene.
  if (!level.loaded || level.count() != 1000) {
    state.SkipWithError("the level did not load");
    return;
  }
  // The step is a fixed 1/60 s however long a frame really takes, so runs simulate the same
  // motion. Building and destroying the level stay outside the timed loop.
  for (auto _ : state) level.Frame(1.0f / 60.0f);
  state.counters["objects"] = static_cast<double>(level.count());
}
BENCHMARK(BM_LevelObjectFrame)->Unit(benchmark::kMillisecond);

}  // namespace
