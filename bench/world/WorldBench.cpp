// The world frame: entities moved and re-placed in the scene quadtree, ray
// casts and capsule tests against the collision world, and the collision
// build, each as a curve over its size and against a brute-force oracle doing
// the same work. Heap allocations per frame are counted by replacing the
// global operator new and wrapping the engine allocator.
// The replaced operator new pairs with free(): what it returns comes from malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "fixture/EntityProgram.h"
#include "kengine/collision/CollisionWorld.h"
#include "kengine/core/Allocator.h"
#include "kengine/object/Factory.h"
#include "kengine/script/Program.h"
#include "kengine/world/EntityList.h"
#include "kengine/world/SceneTree.h"

namespace {
std::atomic<std::uint64_t> heapAllocations{0};
std::atomic<std::uint64_t> heapBytes{0};
}  // namespace

void* operator new(std::size_t n) {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  heapBytes.fetch_add(n, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  heapBytes.fetch_add(n, std::memory_order_relaxed);
  const std::size_t al = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using namespace KEngine;

// Counts what the engine allocator hands out, and passes it on.
class CountingAllocator final : public KAllocator {
 public:
  void* Alloc(std::size_t size) override {
    ++count;
    return defaultAllocator.Alloc(size);
  }
  void Free(void* memory) override { defaultAllocator.Free(memory); }
  std::uint64_t count = 0;
};
CountingAllocator countingAllocator;

std::uint64_t AllocationsSoFar() { return heapAllocations.load() + countingAllocator.count; }

// A level `width` wide and a fifth as high with `count` short segments, a
// third of them platforms, plus the floor and the bound walls.
void BuildLevel(std::uint32_t count, float width, std::vector<std::pair<KVec2, KVec2>>* copy = nullptr) {
  std::mt19937 rng(count);
  std::uniform_real_distribution<float> x(-width / 2, width / 2), y(-width / 10, width / 10), d(-20, 20);
  BeginCollisionBuild();
  auto add = [copy](KVec2 a, KVec2 b) {
    AddCollisionSegment(a, b, false);
    if (copy) copy->push_back({a, b});
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    const KVec2 a{x(rng), y(rng)};
    add(a, i % 3 == 0 ? KVec2{a.x - 10 - std::fabs(d(rng)), a.y + d(rng) / 4} : KVec2{a.x + d(rng), a.y + d(rng)});
  }
  add({-width / 2, -width / 10}, {-width / 2, width / 10});
  add({width / 2, width / 10}, {width / 2, -width / 10});
  EndCollisionBuild();
}

float LevelWidth(std::uint32_t segments) { return segments >= 100000 ? 100000.0f : 20000.0f; }

struct Rays {
  std::vector<KVec2> from, to;
};
Rays MakeRays(std::uint32_t n, float width, float length) {
  std::mt19937 rng(n + static_cast<std::uint32_t>(length));
  std::uniform_real_distribution<float> x(-width / 2, width / 2), y(-width / 10, width / 10), a(0, 6.2831853f);
  Rays r;
  for (std::uint32_t i = 0; i < n; ++i) {
    const KVec2 f{x(rng), y(rng)};
    const float t = a(rng);
    r.from.push_back(f);
    r.to.push_back({f.x + length * std::cos(t), f.y + length * std::sin(t)});
  }
  return r;
}

std::vector<CollisionCapsule> MakeCapsules(std::uint32_t n, float width) {
  std::mt19937 rng(n * 7);
  std::uniform_real_distribution<float> x(-width / 2, width / 2), y(-width / 10, width / 10), a(0, 6.2831853f);
  std::vector<CollisionCapsule> c(n);
  for (auto& k : c) {
    const float t = a(rng);
    k = CollisionCapsule{{x(rng), y(rng)}, std::sin(t), std::cos(t), {0, -12}, {0, 12}, 8};
  }
  return c;
}

// The oracle: every segment against the movement, nearest crossing kept.
bool BruteRay(const std::vector<std::pair<KVec2, KVec2>>& segs, KVec2 from, KVec2 to) {
  bool found = false;
  for (const auto& [p0, p1] : segs) {
    KVec2 u{p1.x - p0.x, p1.y - p0.y};
    const float L = Normalize2D(u);
    const KVec2 n{u.y, -u.x};
    const float dA = n.x * (from.x - p0.x) + n.y * (from.y - p0.y);
    const float dB = n.x * (to.x - p0.x) + n.y * (to.y - p0.y);
    if (!(dA * dB < 0 && dA > 0)) continue;
    const float t = dA / (dA - dB);
    const KVec2 I{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
    const float along = (I.x - p0.x) * u.x + (I.y - p0.y) * u.y;
    if (along < 0 || along > L) continue;
    to = I;
    found = true;
  }
  return found;
}

void BM_RayCast(benchmark::State& state) {
  const auto segments = static_cast<std::uint32_t>(state.range(0));
  const float length = static_cast<float>(state.range(1));
  const float width = LevelWidth(segments);
  BuildLevel(segments, width);
  const std::uint32_t n = length > 1000 ? 100 : 10000;
  const Rays rays = MakeRays(n, width, length);
  std::uint32_t hits = 0;
  for (auto _ : state) {
    for (std::uint32_t i = 0; i < n; ++i) {
      KVec2 hit, normal;
      hits += CollisionRayCast(rays.from[i], rays.to[i], &hit, &normal, false, nullptr);
    }
  }
  state.counters["rays"] = n;
  state.counters["hit%"] = 100.0 * hits / (double(n) * state.iterations());
  state.counters["ns/ray"] = benchmark::Counter(double(n) * state.iterations(),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RayCast)->ArgsProduct({{10000, 200000}, {50, 100000}})->Unit(benchmark::kMicrosecond);

// The same rays through the brute-force oracle: the ratio of the two ns/ray figures.
void BM_RayCastOracle(benchmark::State& state) {
  const auto segments = static_cast<std::uint32_t>(state.range(0));
  const float length = static_cast<float>(state.range(1));
  const float width = LevelWidth(segments);
  std::vector<std::pair<KVec2, KVec2>> segs;
  BuildLevel(segments, width, &segs);
  const std::uint32_t n = 20;
  const Rays rays = MakeRays(length > 1000 ? 100 : 10000, width, length);
  std::uint32_t hits = 0;
  for (auto _ : state) {
    for (std::uint32_t i = 0; i < n; ++i) hits += BruteRay(segs, rays.from[i], rays.to[i]);
  }
  benchmark::DoNotOptimize(hits);
  state.counters["ns/ray"] = benchmark::Counter(double(n) * state.iterations(),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RayCastOracle)->ArgsProduct({{10000, 200000}, {50, 100000}})->Unit(benchmark::kMicrosecond);

void BM_Capsules(benchmark::State& state) {
  const auto segments = static_cast<std::uint32_t>(state.range(0));
  const float width = LevelWidth(segments);
  BuildLevel(segments, width);
  const auto capsules = MakeCapsules(10000, width);
  std::uint32_t hits = 0;
  for (auto _ : state) {
    for (const auto& c : capsules) {
      KVec2 push;
      hits += CollideCapsule(c, &push, 3);
    }
  }
  state.counters["hit%"] = 100.0 * hits / (10000.0 * state.iterations());
  state.counters["ns/capsule"] = benchmark::Counter(10000.0 * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Capsules)->Arg(10000)->Arg(200000)->Unit(benchmark::kMicrosecond);

// What the built world keeps: the segments, the links, the leaves and the
// build's platform records, whose storage waits for the next build.
double RetainedBytes() {
  const auto& w = CollisionWorld;
  return double(w.segments.Capacity()) * sizeof(CollisionSegment) + double(w.links.Capacity()) * sizeof(PlatformLink) +
         double(w.platforms.Capacity()) * sizeof(PlatformRecord) + double(w.filed.capacity()) * sizeof(FiledSegment) +
         double(w.filedLinks.capacity()) * sizeof(std::uint32_t) + double(w.leaves.capacity()) * sizeof(CollisionLeaf) +
         double(w.leafStarts.capacity()) * sizeof(std::uint32_t) +
         double(w.columns.capacity() + w.rows.capacity()) * sizeof(KVec2);
}

void BM_CollisionBuild(benchmark::State& state) {
  const float width = static_cast<float>(state.range(0));
  const auto segments = static_cast<std::uint32_t>(width * 2);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    const std::uint64_t before = heapBytes.load();
    BuildLevel(segments, width);
    bytes = heapBytes.load() - before;
  }
  state.counters["segments"] = segments;
  state.counters["MiB allocated"] = double(bytes) / (1 << 20);
  state.counters["bytes/segment"] = RetainedBytes() / (segments + 2);
  state.counters["ns/segment"] = benchmark::Counter(double(segments) * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CollisionBuild)->Arg(5000)->Arg(20000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A level's first build: a tiny level built between the timed ones gives the
// storage back, so each timed build takes fresh memory as loading a new,
// larger level does.
void BM_CollisionBuildFresh(benchmark::State& state) {
  const float width = static_cast<float>(state.range(0));
  const auto segments = static_cast<std::uint32_t>(width * 2);
  for (auto _ : state) {
    state.PauseTiming();
    BuildLevel(4, 1000.0f);
    state.ResumeTiming();
    BuildLevel(segments, width);
  }
  state.counters["ns/segment"] = benchmark::Counter(double(segments) * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CollisionBuildFresh)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Entities with their scripts paused: the frame moves each and lets its
// Update re-place it in the scene tree.
struct EntityWorld {
  explicit EntityWorld(std::uint32_t n, float width) : tree(width, 300.0f) {
    static bool loaded = false;
    if (!loaded) {
      const std::vector<std::uint8_t> bytes = fixture::world::MakeEntityProgram().Build();
      Script::LoadProgramFromMemory(bytes);
      static Script::KClassFactory factory{&MakeNativeObject<KEntity>};
      Script::KClass::Find("ClassEntity")->nativeFactory = &factory;
      loaded = true;
    }
    std::mt19937 rng(n);
    std::uniform_real_distribution<float> x(-width / 2 + 50, width / 2 - 50), y(-width / 10, width / 10);
    for (std::uint32_t i = 0; i < n; ++i) {
      KObjectPtr o = CreateObjectByClassName("ClassEntity");
      o->SetName("e");
      KEntityPtr e(KEntity::From(o.Get()));
      e->Position()[0] = x(rng);
      e->Position()[1] = y(rng);
      e->Position()[2] = 1.0f;
      e->Init();
      e->PauseScript();
      e->AddToScene(&tree);
      entities.push_back(e);
    }
  }
  ~EntityWorld() {
    entities.clear();
    DestroyAllEntities();
  }
  void Frame(float t) {
    for (std::size_t i = 0; i < entities.size(); ++i) {
      KEntity* e = entities[i].Get();
      e->Position()[0] += std::sin(t + float(i)) * 3.0f;
      e->Update(1.0f / 60.0f);
    }
  }
  KSceneTree tree;
  std::vector<KEntityPtr> entities;
};

void BM_EntitiesFrame(benchmark::State& state) {
  allocator = &countingAllocator;
  EntityWorld world(static_cast<std::uint32_t>(state.range(0)), 100000.0f);
  float t = 0;
  world.Frame(t);
  const std::uint64_t before = AllocationsSoFar();
  for (auto _ : state) world.Frame(t += 0.016f);
  state.counters["allocs/frame"] = double(AllocationsSoFar() - before) / state.iterations();
  state.counters["ns/entity"] = benchmark::Counter(double(state.range(0)) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EntitiesFrame)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Oracle for the entity frame: the same moves, each entity kept in the list
// of a plain grid cell as wide as the tree's leaves and moved to the front of
// another list when its centre leaves its cell.
void BM_EntitiesFrameOracle(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const float width = 100000.0f, cell = 390.625f;
  const auto side = static_cast<std::uint32_t>(width / cell) + 1;
  struct Item {
    float x, y;
    std::uint32_t cell, prev, next;
  };
  constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::vector<Item> items(n);
  std::vector<std::uint32_t> heads(std::size_t{side} * side, kNone);
  auto cellOf = [&](float x, float y) {
    auto clampIndex = [side](float v) {
      return std::min<std::uint32_t>(side - 1, static_cast<std::uint32_t>(std::max(0.0f, v)));
    };
    return clampIndex((y + width / 2) / cell) * side + clampIndex((x + width / 2) / cell);
  };
  auto link = [&](std::uint32_t i, std::uint32_t c) {
    items[i].cell = c;
    items[i].prev = kNone;
    items[i].next = heads[c];
    if (heads[c] != kNone) items[heads[c]].prev = i;
    heads[c] = i;
  };
  auto unlink = [&](std::uint32_t i) {
    Item& it = items[i];
    if (it.prev != kNone) items[it.prev].next = it.next;
    else heads[it.cell] = it.next;
    if (it.next != kNone) items[it.next].prev = it.prev;
  };
  std::mt19937 rng(n);
  std::uniform_real_distribution<float> x(-width / 2 + 50, width / 2 - 50), y(-width / 10, width / 10);
  for (std::uint32_t i = 0; i < n; ++i) {
    items[i].x = x(rng);
    items[i].y = y(rng);
    link(i, cellOf(items[i].x, items[i].y));
  }
  float t = 0;
  for (auto _ : state) {
    t += 0.016f;
    for (std::uint32_t i = 0; i < n; ++i) {
      items[i].x += std::sin(t + float(i)) * 3.0f;
      const std::uint32_t c = cellOf(items[i].x, items[i].y);
      if (c != items[i].cell) {
        unlink(i);
        link(i, c);
      }
    }
    benchmark::ClobberMemory();
  }
  state.counters["ns/entity"] = benchmark::Counter(double(n) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EntitiesFrameOracle)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The aim: 20k moving entities, 200k segments, 10k short rays and 10k capsules in one frame.
void BM_WholeFrame(benchmark::State& state) {
  allocator = &countingAllocator;
  BuildLevel(200000, 100000.0f);
  EntityWorld world(20000, 100000.0f);
  const Rays rays = MakeRays(10000, 100000.0f, 50);
  const auto capsules = MakeCapsules(10000, 100000.0f);
  float t = 0;
  world.Frame(t);
  const std::uint64_t before = AllocationsSoFar();
  std::uint32_t hits = 0;
  // Each part's share of the frame, so that it can be set beside the same
  // part run alone: the difference is what the parts cost each other.
  using Clock = std::chrono::steady_clock;
  Clock::duration entities{}, rayTime{}, capsuleTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    world.Frame(t += 0.016f);
    const auto t1 = Clock::now();
    for (std::uint32_t i = 0; i < 10000; ++i) {
      KVec2 hit, normal;
      hits += CollisionRayCast(rays.from[i], rays.to[i], &hit, &normal, false, nullptr);
    }
    const auto t2 = Clock::now();
    for (const auto& c : capsules) {
      KVec2 push;
      hits += CollideCapsule(c, &push, 3);
    }
    const auto t3 = Clock::now();
    entities += t1 - t0;
    rayTime += t2 - t1;
    capsuleTime += t3 - t2;
  }
  benchmark::DoNotOptimize(hits);
  state.counters["allocs/frame"] = double(AllocationsSoFar() - before) / state.iterations();
  auto perFrame = [&state](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count() / double(state.iterations());
  };
  state.counters["entities ms"] = perFrame(entities);
  state.counters["rays ms"] = perFrame(rayTime);
  state.counters["capsules ms"] = perFrame(capsuleTime);
}
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond);

}  // namespace
