// Allocate/free throughput of the engine allocator (script arena) against
// malloc/free on the same size mix, and the ratio of their times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kengine/core/Allocator.h"

namespace {

// Mostly small objects and string blocks, a few kilobyte buffers.
std::vector<std::size_t> SizeMix(std::size_t n) {
  // The fixed seed gives both allocators the same run of sizes, so their times differ only by the
  // allocator.
  std::mt19937 rng(1234);
  std::vector<std::size_t> sizes(n);
  for (auto& s : sizes) {
    unsigned r = rng() % 100;
    // The bounds on r add up, so 60 % of sizes are 16 to 63 bytes, 30 % are 64 to 255, 8 % are 256
    // to 1023 and 2 % are 1024 to 8191. For example, r = 75 fails the first test and passes the
    // second.
    if (r < 60) s = 16 + rng() % 48;
    else if (r < 90) s = 64 + rng() % 192;
    else if (r < 98) s = 256 + rng() % 768;
    else s = 1024 + rng() % 7168;
  }
  return sizes;
}

// A working set of live blocks; each step frees one and allocates another.
template <class Alloc, class Free>
void Churn(benchmark::State& state, Alloc alloc, Free release) {
  constexpr std::size_t kLive = 4096, kSteps = 1 << 16;
  const auto sizes = SizeMix(kSteps);
  std::mt19937 rng(99);
  std::vector<std::size_t> slots(kSteps);
  // Slots are drawn before the timed loop, which keeps the cost of the generator out of the
  // result.
  for (auto& s : slots) s = rng() % kLive;
  std::vector<void*> live(kLive);
  // Every slot gets a block before timing starts, so each step has a live one to free. This reads
  // the first kLive sizes, so kLive must not exceed kSteps.
  for (std::size_t i = 0; i < kLive; ++i) live[i] = alloc(sizes[i]);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kSteps; ++i) {
      // The reference lets the new pointer replace the freed one in place. Each slot therefore
      // owns exactly one block after every step, which the final release loop relies on.
      void*& slot = live[slots[i]];
      release(slot);
      slot = alloc(sizes[i]);
      benchmark::DoNotOptimize(slot);
    }
  }
  for (void* p : live) release(p);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSteps));
}

// Bursts: a frame's worth of objects made and then dropped, newest first.
template <class Alloc, class Free>
void Burst(benchmark::State& state, Alloc alloc, Free release) {
  constexpr std::size_t kCount = 1024;
  const auto sizes = SizeMix(kCount);
  std::vector<void*> live(kCount);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCount; ++i) live[i] = alloc(sizes[i]);
    benchmark::DoNotOptimize(live.data());
    // The test comes before the decrement, so the body sees 1023 down to 0. A test of i >= 0 would
    // always hold for an unsigned index.
    for (std::size_t i = kCount; i-- > 0;) release(live[i]);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCount));
}

void* MallocAlloc(std::size_t n) { return std::malloc(n); }
void MallocFree(void* p) { std::free(p); }
void* EngineAlloc(std::size_t n) { return KEngine::allocator->Alloc(n); }
void EngineFree(void* p) { KEngine::allocator->Free(p); }

void BM_Churn_Malloc(benchmark::State& state) { Churn(state, MallocAlloc, MallocFree); }
void BM_Churn_Engine(benchmark::State& state) { Churn(state, EngineAlloc, EngineFree); }
void BM_Burst_Malloc(benchmark::State& state) { Burst(state, MallocAlloc, MallocFree); }
void BM_Burst_Engine(benchmark::State& state) { Burst(state, EngineAlloc, EngineFree); }
BENCHMARK(BM_Churn_Malloc);
BENCHMARK(BM_Churn_Engine);
BENCHMARK(BM_Burst_Malloc);
BENCHMARK(BM_Burst_Engine);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Times are kept by benchmark name for the ratios in main, and a later run of the same name
    // replaces the earlier one.
    for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* pattern : {"Churn", "Burst"}) {
    auto m = reporter.times.find(std::string("BM_") + pattern + "_Malloc");
    auto e = reporter.times.find(std::string("BM_") + pattern + "_Engine");
    // A command-line filter can leave out either side, and then no ratio is printed. A ratio of
    // 0.50 means the engine allocator took half the time of malloc.
    if (m != reporter.times.end() && e != reporter.times.end() && m->second > 0)
      std::printf("%s: engine allocator / malloc time ratio: %.2f\n", pattern, e->second / m->second);
  }
  benchmark::Shutdown();
  return 0;
}
