// Memory over a long session: what the process holds after 600 frames and
// after 6,000, for the program itself (headless on the sample data, one run
// of each length, the peak resident size the kernel reports for the child)
// and for a level whose objects run their scripts every frame, drawn by the
// renderer plug-in (in this process, resident size and heap in use read
// after each stretch). The difference is the figure to watch: it stays
// within 2 MB when frames keep nothing.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture/play/PlayLevel.h"
#include "fixture/play/PlayProgram.h"
#include "fixtures/fs/ScratchFolder.h"
#include "game/core/GameState.h"
#include "game/core/Video.h"
#include "game/level/Level.h"
#include "game/level/WorldFrame.h"
#include "kengine/app/AppParams.h"
#include "kengine/core/Allocator.h"
#include "kengine/core/Log.h"
#include "kengine/object/KObject.h"
#include "kengine/render/RenderDevice.h"

// Measures memory growth in two ways. GameHeadless spawns the program once for each length and
// takes the peak that wait4 reports for that child. ScriptedLevel plays one level in this process
// and reads its resident size and heap at two points of the same session. Both publish the figures
// as counters and print a summary line, and both are registered for a single iteration.
extern char** environ;

namespace {

using namespace fennicks::game;
namespace fs = std::filesystem;

// Both are totals: the in-process run reaches the second by adding 5400 frames to the first 600.
constexpr int kShort = 600, kLong = 6000;
constexpr double kMB = 1024.0 * 1024.0;

// Runs the program to its end; its peak resident size in bytes, or -1.
double RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
  // The extra settings come first because getenv returns the first match, so they win over
  // inherited variables of the same name.
  std::vector<std::string> env = extraEnv;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  // These point into the strings of args and env, so env must be complete before they are taken;
  // growing it later could move its strings.
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child. getrusage for children would give the largest peak of
  // those waited for so far, letting an earlier run hide a smaller later one. A child killed by a
  // signal or ending with a non-zero status counts as failed.
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  // Linux reports ru_maxrss in kilobytes: 51200 becomes 52428800 bytes, or 50 MB.
  return double(usage.ru_maxrss) * 1024.0;
}

void GameHeadless(benchmark::State& state) {
  const fs::path program = FENNICKS_PROGRAM;
  fixtures::ScratchFolder home;
  // The sample data beside the program, as `make run` writes it.
  if (RunProgram({FENNICKS_DATAGEN, program.parent_path().string()}, {}) < 0)
    return state.SkipWithError("the data generator failed");
  double rss[2] = {};
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      const int frames = i == 0 ? kShort : kLong;
      // Both lengths start without saved profiles, so the second run does not load what the first
      // one wrote.
      fs::remove_all(home.Path() / "profiles");
      rss[i] = RunProgram({program.string()}, {"FENNICKS_VIDEO=headless", "FENNICKS_FRAMES=" + std::to_string(frames),
                                               "FENNICKS_SCREENSHOT=" + (home.Path() / "shot.png").string(),
                                               "XDG_DATA_HOME=" + (home.Path() / "profiles").string()});
      if (rss[i] < 0) return state.SkipWithError("the program failed");
    }
  }
  state.counters["MB after 600"] = rss[0] / kMB;
  state.counters["MB after 6000"] = rss[1] / kMB;
  state.counters["MB growth"] = (rss[1] - rss[0]) / kMB;
  std::printf("game headless: %.1f MB after %d frames, %.1f MB after %d: %+.2f MB\n", rss[0] / kMB, kShort,
              rss[1] / kMB, kLong, (rss[1] - rss[0]) / kMB);
}
BENCHMARK(GameHeadless)->Iterations(1)->Unit(benchmark::kSecond);

// The second number in statm is the resident size in pages: 2560 pages of 4096 bytes give 10 MB.
// If the file can't be opened or parsed the result is 0.
double ResidentBytes() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

double HeapBytes() {
  const struct mallinfo2 m = mallinfo2();
  // Large blocks are mapped on their own and counted in hblkhd, not in uordblks, so both are
  // needed for the bytes in use.
  return double(m.uordblks + m.hblkhd);
}

// Returns nullptr when the module can't be loaded or has no CreateRenderDevice. The caller gives
// the device back with Release.
KEngine::RenderDevice* Plugin() {
  [[maybe_unused]] volatile auto keep = &KEngine::allocator;
  void* module = dlopen(PRISMEL_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return nullptr;
  auto create = reinterpret_cast<KEngine::CreateRenderDeviceFn>(dlsym(module, "CreateRenderDevice"));
  return create ? create(KEngine::kRenderDeviceVersion) : nullptr;
}

void ScriptedLevel(benchmark::State& state) {
  fixtures::ScratchFolder folder;
  KEngine::StartLog((folder.Path() / "bench.log").c_str());
  KEngine::RenderDevice* device = Plugin();
  KEngine::KAppParams params{&KEngine::defaultAllocator, nullptr, nullptr, 0, nullptr};
  if (device == nullptr || !device->Init(&params, (folder.Path() / "Render.log").c_str()) ||
      !device->SetMode(640, 480, 32, 0, KEngine::RenderDevice::kModeDefault))
    return state.SkipWithError("no device");
  KEngine::renderDevice = device;
  camera = KEngine::Camera{};
  camera.orthoWidth = 800.0f;
  camera.orthoHeight = 600.0f;
  bool debug = false;
  InstallLevelHooks(&debug);
  bool ok = fixture::play::LoadPlayScripts(folder.Path());
  fixture::play::WriteHeroPrefabs(folder.Path());
  // LoadPrefabs runs after the hero prefabs are written, and is skipped when the scripts failed to
  // load.
  ok = ok && KEngine::KObject::LoadPrefabs();
  fixture::play::LargeLevelSize size;
  size.polygons = 20;
  size.sprites = 400;
  size.points = 40;
  fixture::WriteDataFile(folder.Path(), "soak.lvl", fixture::play::LargeLevel(size, "critter.tga", 5));
  // A failure here skips the frames but still reaches the shared teardown below.
  if (!ok || !StartLevel("soak.lvl", 0, -1, nullptr)) {
    state.SkipWithError("level");
  } else {
    gameState = kPlaying;
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        UpdateWorld(1.0f / 60.0f);
        CollectRenderLayers();
        device->Render(&camera, &renderLayers, nullptr, {}, nullptr);
      }
    };
    double rss[2] = {}, heap[2] = {};
    for (auto _ : state) {
      frames(kShort);
      rss[0] = ResidentBytes();
      heap[0] = HeapBytes();
      // Continues the same level, so the second reading falls at frame 6000. A further iteration
      // would start from there and its first reading would no longer mean 600 frames, hence
      // Iterations(1) below.
      frames(kLong - kShort);
      rss[1] = ResidentBytes();
      heap[1] = HeapBytes();
    }
    state.counters["MB after 600"] = rss[0] / kMB;
    state.counters["MB after 6000"] = rss[1] / kMB;
    state.counters["MB growth"] = (rss[1] - rss[0]) / kMB;
    state.counters["heap KB growth"] = (heap[1] - heap[0]) / 1024.0;
    std::printf("scripted level: %.1f MB after %d frames, %.1f MB after %d: %+.2f MB (heap %+.1f KB)\n",
                rss[0] / kMB, kShort, rss[1] / kMB, kLong, (rss[1] - rss[0]) / kMB, (heap[1] - heap[0]) / 1024.0);
    // The layers were filled from the level, so they are emptied before it is unloaded.
    renderLayers.Clear();
    gameState = kNotInLevel;
    UnloadLevel();
  }
  KEngine::KObject::FreePrefabs();
  fixture::play::UnloadPlayScripts();
  // The global is cleared before the device it points to is released.
  KEngine::renderDevice = nullptr;
  device->Release();
}
BENCHMARK(ScriptedLevel)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
