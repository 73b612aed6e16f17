// What a player's machine pays for the game's frames on a display: a private
// Xvfb of 1024 x 768 (Mesa's software GL behind SDL's OpenGL renderer, as on
// a desktop without a graphics card).
//
// GammaPass: the brightness pass's cost a frame at 1024 x 768, full screen,
// on SDL's OpenGL renderer and on its software one: the process's CPU time
// (every thread, the GL rasteriser's included) a frame at gamma 0.2 less the
// same at 1.0, over frames of nothing but the clear.
//
// Menu: the real program (Release, the sample data) in its main menu, full
// screen and in an 800 x 600 window, at brightness 0.5 and 0: frames a second
// from the plug-in's frame counter and CPU seconds a second from the kernel's
// account of the process, over ten seconds after the intro has passed.
//
// PRISMEL_BENCH_MODULE names another build of the plug-in to measure (an
// older one, for figures before a change).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kengine/app/AppParams.h"
#include "kengine/core/Allocator.h"
#include "kengine/render/RenderDevice.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace KEngine;

namespace {

SDL_Window* benchWindow = nullptr;

}  // namespace

// The plug-in draws into the window this hands it, as the window layer's would.
extern "C" __attribute__((visibility("default"))) SDL_Window* Win32SdlWindowOf(void*) { return benchWindow; }

namespace {

std::string Module() {
  const char* other = std::getenv("PRISMEL_BENCH_MODULE");
  return other != nullptr && *other != 0 ? other : PRISMEL_MODULE;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const char* cwd = nullptr,
            int stdoutFd = -1) {
  std::vector<std::string> env = extraEnv;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (cwd != nullptr) posix_spawn_file_actions_addchdir_np(&actions, cwd);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// A private X server for the whole run; DISPLAY names it.
class Xvfb {
 public:
  Xvfb() {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    pid_ = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1024x768x24",
                  "-nolisten", "tcp"},
                 {});
    close(pipeFds[1]);
    char number[16] = {};
    const ssize_t n = read(pipeFds[0], number, sizeof number - 1);
    close(pipeFds[0]);
    if (pid_ > 0 && n > 0) {
      display_ = ":" + std::to_string(std::atoi(number));
      setenv("DISPLAY", display_.c_str(), 1);
    }
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Ok() const { return !display_.empty(); }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

Xvfb& Server() {
  static Xvfb server;
  return server;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void GammaPass(benchmark::State& state, const char* renderer) {
  if (!Server().Ok()) return state.SkipWithError("no Xvfb");
  setenv("SDL_RENDER_DRIVER", renderer, 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  // Video stays up for the run: the renderer is chosen as each device is made.
  static const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (!video) return state.SkipWithError(SDL_GetError());
  benchWindow = SDL_CreateWindow("bench", 0, 0, 1024, 768, SDL_WINDOW_SHOWN);
  [[maybe_unused]] volatile auto keep = &KEngine::allocator;
  void* module = dlopen(Module().c_str(), RTLD_NOW | RTLD_LOCAL);
  auto create = module ? reinterpret_cast<CreateRenderDeviceFn>(dlsym(module, "CreateRenderDevice")) : nullptr;
  RenderDevice* device = create ? create(kRenderDeviceVersion) : nullptr;
  int marker = 0;
  KAppParams params{&defaultAllocator, nullptr, reinterpret_cast<HWND>(&marker), 0, nullptr};
  if (benchWindow == nullptr || device == nullptr || !device->Init(&params, "") ||
      !device->SetMode(1024, 768, 32, 0, RenderDevice::kModeDefault | RenderDevice::kFullscreen)) {
    if (benchWindow) SDL_DestroyWindow(benchWindow);
    benchWindow = nullptr;
    return state.SkipWithError("no device in the window");
  }
  constexpr int kFrames = 120;
  auto cpuPerFrame = [&](float gamma, double& wall) {
    device->SetGamma(gamma);
    for (int i = 0; i < 10; ++i) device->Render(nullptr, nullptr, nullptr, {}, nullptr);
    const double cpu0 = ProcessCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) device->Render(nullptr, nullptr, nullptr, {}, nullptr);
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kFrames;
    return (ProcessCpuSeconds() - cpu0) / kFrames;
  };
  double plain = 0, mapped = 0, plainWall = 0, mappedWall = 0;
  for (auto _ : state) {
    plain = cpuPerFrame(1.0f, plainWall);
    mapped = cpuPerFrame(0.2f, mappedWall);
  }
  state.counters["frame CPU ms"] = plain * 1e3;
  state.counters["frame CPU ms, gamma"] = mapped * 1e3;
  state.counters["pass CPU ms"] = (mapped - plain) * 1e3;
  std::printf("%s 1024 x 768: frame %.2f ms CPU (%.2f ms wall), at gamma 0.2 %.2f ms CPU (%.2f ms wall): "
              "the pass %.2f ms CPU a frame\n",
              device->GetInfo(RenderDevice::kApiName), plain * 1e3, plainWall * 1e3, mapped * 1e3, mappedWall * 1e3,
              (mapped - plain) * 1e3);
  device->Release();
  SDL_DestroyWindow(benchWindow);
  benchWindow = nullptr;
}
BENCHMARK_CAPTURE(GammaPass, opengl, "opengl")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GammaPass, software, "software")->Iterations(1)->Unit(benchmark::kMillisecond);

// The program with its sample data in a scratch folder, made once.
struct Install {
  fs::path root;
  bool ok = false;
  Install() {
    root = fs::temp_directory_path() / ("fennicks-pace-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "game");
    std::error_code e1, e2;
    fs::copy_file(FENNICKS_PROGRAM, root / "game" / "fennicks", e1);
    fs::copy_file(Module(), root / "game" / "Prismel8.so", e2);
    int status = 0;
    const pid_t gen = Spawn({FENNICKS_DATAGEN, (root / "game").string()}, {});
    ok = !e1 && !e2 && gen > 0 && waitpid(gen, &status, 0) == gen && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  ~Install() { fs::remove_all(root); }
};

Install& Installed() {
  static Install install;
  return install;
}

double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  // utime and stime are the 14th and 15th fields; the text after ')' begins with the 3rd.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) stime = std::stod(field);
  }
  return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

void Menu(benchmark::State& state, bool fullscreen, const char* brightness) {
  if (!Server().Ok()) return state.SkipWithError("no Xvfb");
  const Install& install = Installed();
  if (!install.ok) return state.SkipWithError("the program or its data could not be installed");
  const fs::path xdg = install.root / "xdg";
  fs::remove_all(xdg);
  fs::create_directories(xdg / "KestrumGames" / "Fennicks" / "Profiles");
  std::ofstream(xdg / "KestrumGames" / "Fennicks" / "Profiles" / "Player.xml")
      << "<Player><VideoOptions fullscreen='" << (fullscreen ? 1 : 0)
      << "' width='800' height='600' colorDepth='32' brightness='" << brightness << "'/></Player>";
  const fs::path counterFile = install.root / "frames";
  const std::string game = (install.root / "game").string();
  const pid_t pid = Spawn({game + "/fennicks"},
                          {"XDG_DATA_HOME=" + xdg.string(), "ALSOFT_DRIVERS=no-such-driver",
                           "PRISMEL_FRAME_COUNTER=" + counterFile.string(), "SDL_RENDER_DRIVER=opengl"},
                          game.c_str());
  if (pid <= 0) return state.SkipWithError("the program did not start");
  // The intro passes within seven seconds; the menu is measured after it.
  std::this_thread::sleep_for(std::chrono::seconds(8));
  const auto frames = [&]() -> std::uint64_t {
    std::uint64_t n = 0;
    std::ifstream(counterFile, std::ios::binary).read(reinterpret_cast<char*>(&n), sizeof n);
    return n;
  };
  constexpr double kSeconds = 10;
  double fps = 0, cores = 0;
  for (auto _ : state) {
    const std::uint64_t f0 = frames();
    const double c0 = ProcessCpuSeconds(pid);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
    const std::uint64_t f1 = frames();
    const double c1 = ProcessCpuSeconds(pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fps = double(f1 - f0) / wall;
    cores = (c1 - c0) / wall;
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  if (fps <= 0) return state.SkipWithError("no frames counted (a plug-in without the counter?)");
  state.counters["frames a second"] = fps;
  state.counters["CPU seconds a second"] = cores;
  std::printf("main menu %s, brightness %s: %.1f frames a second, %.2f CPU seconds a second\n",
              fullscreen ? "full screen" : "in a window", brightness, fps, cores);
}
BENCHMARK_CAPTURE(Menu, full_screen_brightness_0_5, true, "0.5")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Menu, full_screen_brightness_0, true, "0")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Menu, window_brightness_0_5, false, "0.5")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Menu, window_brightness_0, false, "0")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
