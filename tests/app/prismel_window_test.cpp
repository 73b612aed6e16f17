// The renderer plug-in on a real window: the demo program runs the SDL back-end
// of the window layer on the X server named by DISPLAY (ctest starts a private
// Xvfb for it), and what it presents is read back from the server itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "fixture/x11/WindowPixels.h"

// Leaks inside the X library are its own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libX11.so\nleak:libxcb.so\n"; }

namespace {

namespace fs = std::filesystem;

struct Capture {
  int width = 0, height = 0;
  long reddish = 0;  // pixels of the demo's player block, (255, 51, 51)
  long lit = 0;      // pixels that are not black
};

// The largest top-level window's contents as the X server holds them.
bool CaptureLargestWindow(const fixture::x11::Connection& x, Capture& out) {
  fixture::x11::WindowPixels pixels;
  if (!x.Read(x.LargestViewableWindow(), pixels)) return false;
  out.width = pixels.width;
  out.height = pixels.height;
  out.reddish = out.lit = 0;
  for (const std::uint32_t p : pixels.rgb) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (r | g | b) ++out.lit;
    if (r > 230 && g > 35 && g < 70 && b > 35 && b < 70) ++out.reddish;
  }
  return true;
}

TEST(RendererWindow, PresentsFramesOnARealWindow) {
  const char* name = std::getenv("DISPLAY");
  ASSERT_TRUE(name != nullptr && *name != 0) << "run under an X server (ctest starts Xvfb)";
  const fixture::x11::Connection x;
  ASSERT_TRUE(x.IsOpen()) << "no X server answers on " << name;

  const fs::path log = fs::temp_directory_path() / ("prismel-window-" + std::to_string(getpid()) + ".txt");
  const pid_t demo = fork();
  ASSERT_GE(demo, 0);
  if (demo == 0) {
    setenv("FENNICKS_VIDEO", "sdl", 1);
    setenv("DEMO_FRAMES", "100000", 1);
    std::freopen(log.c_str(), "w", stderr);
    execl(PRISMEL_DEMO, PRISMEL_DEMO, static_cast<char*>(nullptr));
    _exit(127);
  }
  // The window shows the scene once the first frames are presented.
  Capture shot;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (CaptureLargestWindow(x, shot) && shot.reddish > 1000) break;
    int status = 0;
    if (waitpid(demo, &status, WNOHANG) == demo) FAIL() << "the demo ended early (status " << status << ")";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(demo, SIGKILL);
  waitpid(demo, nullptr, 0);
  fs::remove(log);

  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 480);
  // The player block is 80 x 80 texels drawn at scale: most of it shows.
  EXPECT_GT(shot.reddish, 1000) << "the presented window does not show the scene";
  EXPECT_GT(shot.lit, shot.width * shot.height / 4) << "the presented window is mostly black";
}

}  // namespace
