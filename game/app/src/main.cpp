// The program `fennicks`: the engine's entry (platform_winmain) runs the game.
// Where a display exists the SDL2 back-end shows a real window; headless
// (FENNICKS_VIDEO=headless, or no display) the game runs a fixed number of
// frames at a fixed step (FENNICKS_FRAMES, default 720: twelve seconds of
// play) and the renderer saves the last frame as a PNG (FENNICKS_SCREENSHOT,
// default fennicks-screenshot.png in the folder the program was started from).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "crt/codepage.h"
#include "fennicks/app/GameApplication.h"
#include "game/core/Paths.h"
#include "kengine/app/KApplication.h"
#include "win32/fileapi.h"
#include "win32/headless.h"
#include "windows.h"

namespace {

constexpr int kDefaultFrames = 720;

bool Headless() {
  if (const char* video = std::getenv("FENNICKS_VIDEO")) return std::strcmp(video, "headless") == 0;
  return std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr;
}

class HeadlessRun {
 public:
  HeadlessRun() {
    if (!Headless()) return;
    setenv("FENNICKS_VIDEO", "headless", 1);
    const char* frames = std::getenv("FENNICKS_FRAMES");
    limit_ = frames != nullptr ? std::atoi(frames) : kDefaultFrames;
    if (limit_ <= 0) limit_ = kDefaultFrames;
    const char* shot = std::getenv("FENNICKS_SCREENSHOT");
    // The entry moves into the program's folder: fix the path first.
    shot_ = std::filesystem::absolute(shot != nullptr && *shot != '\0' ? shot : "fennicks-screenshot.png").string();
    std::filesystem::remove(shot_);
    setenv("PRISMEL_SCREENSHOT", shot_.c_str(), 1);
    // A fixed step of 1/60 s, whatever the machine's speed.
    headless::UseTestClock(1000);
    fennicks::game::appHooks().afterFrame = [this] {
      if (++frame_ == 1) logs_ = WrittenLogs();
      headless::AdvanceClock(frame_ % 3 == 0 ? 16 : 17);
      if (frame_ >= limit_) KEngine::quitRequested = true;
    };
    active_ = true;
  }
  ~HeadlessRun() {
    if (!active_) return;
    if (std::filesystem::exists(shot_))
      std::printf("fennicks: ran %d frames headless; screenshot saved to %s\n", frame_, shot_.c_str());
    else
      std::printf("fennicks: ran %d frames headless; no screenshot was saved%s\n", frame_, logs_.c_str());
  }

 private:
  // The logs to look into, as a person pastes them, once they are known to
  // have been written: a start that stopped early (a user folder too long for
  // the game, say) wrote none, and its failure was told already. Read while
  // the game runs, as its folder is gone by the time this object is.
  static std::string WrittenLogs() {
    std::string logs;
    for (const char* name : {"Render.log", "Game.log"}) {
      const std::string path = fennicks::game::JoinPath(fennicks::game::appDataFolder, name);
      if (path.empty() || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
      logs += (logs.empty() ? " (see " : " and ") + crt::CodePageToUtf8(win32::HostPathToShow(path));
    }
    return logs.empty() ? logs : logs + ")";
  }

  bool active_ = false;
  int limit_ = 0;
  int frame_ = 0;
  std::string shot_, logs_;
};

HeadlessRun headlessRun;

}  // namespace
