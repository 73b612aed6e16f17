// World particle systems per frame: S systems of P particles each, spread over
// a 640 x 480 view, stepped at 60 frames a second in their steady state (the
// pool full: each particle lives one second and one is emitted every 1 / P
// s). "Simulate" is the step alone; "Frame" adds collecting the nodes and one
// headless frame drawn by the renderer plug-in.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstring>
#include <deque>
#include <vector>

#include "crt/rand.h"
#include "fixture/ParticleProgram.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/app/AppParams.h"
#include "kengine/core/Allocator.h"
#include "kengine/core/Log.h"
#include "kengine/object/Factory.h"
#include "kengine/particles/ParticleSystem.h"
#include "kengine/render/Camera.h"
#include "kengine/render/RenderDevice.h"
#include "kengine/render/RenderLayers.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "kengine/world/EntityList.h"

namespace {

using namespace KEngine;
using fixture::particles::world;

// Builds a grid of particle systems, warms them up, then steps them inside the timed loop. A
// Systems object serves one run: its constructor loads the script program, binds the native
// classes, makes the systems and fills their pools, and its destructor takes that down again. Both
// benchmarks test Ok() before using it. The drawn one also needs a renderer, created once and
// shared through the global renderDevice.
constexpr int kWidth = 640, kHeight = 480;
constexpr float kStep = 1.0f / 60.0f;

// The class keeps a pointer to its factory, so the factories live in a static deque, whose
// emplace_back leaves earlier elements where they are; a growing vector would leave those pointers
// dangling.
void Bind(const char* className, KFactoryFunction factory) {
  static std::deque<Script::KClassFactory> factories;
  auto& f = factories.emplace_back();
  f.create = factory;
  if (Script::KClass* cls = Script::KClass::Find(className)) cls->nativeFactory = &f;
}

// Values go in one after another, 4 bytes apart: three floats at offset 16 fill 16, 20 and 24.
void SetFloats(std::byte* data, std::uint32_t at, std::initializer_list<float> values) {
  for (float v : values) {
    std::memcpy(data + at, &v, sizeof v);
    at += 4;
  }
}

// The program, S systems in their steady state, and a log in a scratch folder.
class Systems {
 public:
  Systems(int count, int particles) {
    StartLog((folder_.Path() / "bench.log").c_str());
    const std::vector<std::uint8_t> bytes = fixture::particles::MakeParticleProgram().Build();
    ok_ = Script::LoadProgramFromMemory(bytes);
    if (!ok_) return;
    Bind("ClassObject", &MakeNativeObject<ClassObject>);
    Bind("ClassEntity", &MakeNativeObject<KEntity>);
    Bind("ClassParticleSystem", &MakeNativeObject<KParticleSystem>);
    crt::srand(1);
    const int columns = 25;
    for (int i = 0; i < count; ++i) {
      KObjectPtr o = CreateObjectByClassName("ClassParticleSystem");
      auto* ps = dynamic_cast<KParticleSystem*>(o.Get());
      if (ps == nullptr) {
        ok_ = false;
        return;
      }
      std::byte* data = o->Instance()->instance;
      // Places go row by row on a grid of 25 by 20: system 0 lies at (-300, -220), system 24 at x
      // = 300, and system 25 starts the next row at about y = -196.8. From 500 on the rows repeat.
      const float x = -300.0f + 600.0f * float(i % columns) / float(columns - 1);
      const float y = -220.0f + 440.0f * float((i / columns) % 20) / 19.0f;
      SetFloats(data, fixture::world::entity.position, {x, y, 1.0f});
      std::int32_t local = 1, pool = particles;
      std::memcpy(data + world.coordinateSystem, &local, 4);
      std::memcpy(data + world.maxParticles, &pool, 4);
      // For 100 particles the delay is 0.01 s, so the 60 warm-up steps, one second in total, give
      // time to emit 100.
      SetFloats(data, world.emitDelay, {1.0f / float(particles)});
      SetFloats(data, world.lifetime, {0.9f, 1.0f});
      SetFloats(data, world.mass, {0.5f, 1.0f});
      SetFloats(data, world.size, {2.0f, 5.0f});
      SetFloats(data, world.sizeSpeed, {0.0f, 2.0f});
      SetFloats(data, world.velocity, {-20, 10, 0, 20, 40, 0});
      SetFloats(data, world.acceleration, {0, -30, 0});
      SetFloats(data, world.particleColor, {1, 0.5f, 0, 1, 1, 1, 0.2f, 1});
      std::int32_t fade = 1;
      std::memcpy(data + world.bFadeOut, &fade, 4);
      SetFloats(data, world.fadeOutStartTime, {0.6f});
      ps->Init();
      systems_.emplace_back(ps);
    }
    // One second fills every pool.
    for (int frame = 0; frame < 60; ++frame) Simulate();
  }
  ~Systems() {
    // Objects go before the script program that their classes come from: first the references held
    // here, then the entities, then the particle code's own state.
    systems_.clear();
    DestroyAllEntities();
    ShutdownParticleSystems();
    Script::program.Reset();
    KEntity::ForgetProgram();
  }
  bool Ok() const { return ok_; }
  void Simulate() {
    for (KParticleSystemPtr& ps : systems_) ps->Update(kStep);
  }
  void Collect(RenderLayers& layers) {
    for (KParticleSystemPtr& ps : systems_) ps->CollectRenderItems(&layers);
  }
  std::int64_t Live() const {
    std::int32_t stats[4];
    GetParticleStats(stats);
    return stats[3];
  }

 private:
  fixtures::ScratchFolder folder_;
  bool ok_ = false;
  std::vector<KParticleSystemPtr> systems_;
};

RenderDevice* Device() {
  [[maybe_unused]] volatile auto keep = &KEngine::allocator;
  // The lambda runs on the first call alone, and its result is kept even when it is nullptr, so a
  // failed load is not tried again.
  static RenderDevice* device = [] () -> RenderDevice* {
    void* module = dlopen(PRISMEL_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return nullptr;
    auto create = reinterpret_cast<CreateRenderDeviceFn>(dlsym(module, "CreateRenderDevice"));
    RenderDevice* d = create ? create(kRenderDeviceVersion) : nullptr;
    static KAppParams params{&defaultAllocator, nullptr, nullptr, 0, nullptr};
    if (d == nullptr || !d->Init(&params, "") || !d->SetMode(kWidth, kHeight, 32, 0, 4)) return nullptr;
    return d;
  }();
  return device;
}

void Report(benchmark::State& state, const Systems& systems) {
  const std::int64_t particles = state.range(0) * state.range(1);
  // Items count pool capacity, not living particles: 200 systems of 1000 make 200000 an iteration.
  // The live counter gives the number reported by the particle code.
  state.SetItemsProcessed(std::int64_t(state.iterations()) * particles);
  state.counters["live"] = double(systems.Live());
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void Simulate(benchmark::State& state) {
  Systems systems(int(state.range(0)), int(state.range(1)));
  if (!systems.Ok()) {
    state.SkipWithError("no program");
    return;
  }
  for (auto _ : state) systems.Simulate();
  Report(state, systems);
}

void Frame(benchmark::State& state) {
  RenderDevice* device = Device();
  if (device == nullptr) {
    state.SkipWithError("no renderer");
    return;
  }
  renderDevice = device;
  {
    Systems systems(int(state.range(0)), int(state.range(1)));
    if (!systems.Ok()) {
      state.SkipWithError("no program");
      renderDevice = nullptr;
      return;
    }
    Camera camera;
    camera.projection = Camera::kOrthographic;
    camera.position = {0, 0, 100};
    camera.forward = {0, 0, -1};
    camera.up = {0, 1, 0};
    camera.nearDistance = 1;
    camera.farDistance = 1000;
    // The view spans 640 x 480 units about the origin, so the grid, reaching 300 and 220 from the
    // centre, fits with 20 units to spare. The systems at z = 1 are 99 from the camera, between
    // its near and far distances.
    camera.orthoWidth = kWidth;
    camera.orthoHeight = kHeight;
    RenderLayers layers;
    for (auto _ : state) {
      systems.Simulate();
      layers.Clear();
      systems.Collect(layers);
      device->Render(&camera, &layers, nullptr, {}, nullptr);
    }
    // The layers hold what was collected from the systems, so they are emptied before the systems
    // are destroyed at the end of the block.
    layers.Clear();
    Report(state, systems);
  }
  renderDevice = nullptr;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"systems", "particles"});
  for (int s : {50, 200, 500})
    for (int p : {100, 1000}) b->Args({s, p});
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(Simulate)->Apply(Sizes);
BENCHMARK(Frame)->Apply(Sizes);

}  // namespace
