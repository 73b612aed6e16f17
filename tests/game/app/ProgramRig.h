// What the tests of the whole program share: a run of it in a copy of its
// folder with its own user folder, a window manager of the old kind, real X
// input, and the game's window as the screen shows it; a tiling window
// manager too.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fennicks/datagen/DataSet.h"
#include "fixture/x11/Server.h"
#include "fixture/x11/WindowPixels.h"

namespace programrig {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A run of the program in the background, headless unless asked for the
// display, in a copy of the program folder with its own user folder and a
// home of its own: on a display, GL and sound libraries keep caches and
// settings there, never in the account's home.
class ProgramRun {
 public:
  // `environment`: more variables, and optionally a command that the program
  // is handed to.
  ProgramRun(const fs::path& root, const std::string& name, int frames, bool headless = true,
             const std::string& environment = "")
      : out_(root / (name + ".out")), err_(root / (name + ".err")) {
    const fs::path home = root / "home";
    fs::create_directories(home);
    const std::string command = "cd " + root.string() + " && exec env HOME=" + home.string() +
                                " XDG_CACHE_HOME=" + (home / ".cache").string() +
                                " XDG_CONFIG_HOME=" + (home / ".config").string() +
                                " XDG_DATA_HOME=" + (root / "xdg").string() +
                                (headless ? " FENNICKS_VIDEO=headless" : "") +
                                " FENNICKS_FRAMES=" + std::to_string(frames) +
                                " FENNICKS_SCREENSHOT=" + (root / (name + ".png")).string() +
                                " ALSOFT_DRIVERS=no-such-driver " + environment + " " +
                                (root / "game" / "fennicks").string() + " > " +
                                out_.string() + " 2> " + err_.string();
    char sh[] = "/bin/sh", c[] = "-c";
    std::string text = command;
    char* argv[] = {sh, c, text.data(), nullptr};
    if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~ProgramRun() {
    if (pid_ > 0 && !Wait(std::chrono::seconds(0))) {
      kill(pid_, SIGKILL);
      Wait(std::chrono::seconds(10));
    }
  }
  pid_t Pid() const { return pid_; }
  // The wait status once the program ended, within the time given.
  bool Wait(std::chrono::milliseconds limit) {
    if (done_) return true;
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) return done_ = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  int Status() const { return status_; }
  std::string Out() const { return ReadFile(out_); }
  std::string Err() const { return ReadFile(err_); }

 private:
  fs::path out_, err_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool done_ = false;
};

class ProgramProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("fennicks-process-" + std::to_string(getpid()));
    fs::remove_all(root_);
    const fs::path bin = root_ / "game";
    fs::create_directories(bin);
    fs::copy_file(FENNICKS_PROGRAM, bin / "fennicks");
    fs::copy_file(PRISMEL_PLUGIN, bin / "Prismel8.so");
    fennicks::datagen::WriteDataSet(bin, fennicks::datagen::MakeDataSet());
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path UserFolder() const { return root_ / "xdg" / "KestrumGames" / "Fennicks"; }
  // Waits until the game is in its frames (its start-up is logged whole).
  bool Running(ProgramRun& run) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      if (run.Wait(std::chrono::milliseconds(50))) return false;
      if (ReadFile(UserFolder() / "Game.log").find("Create window... SUCCESS") != std::string::npos) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return true;
      }
    }
    return false;
  }
  fs::path root_;
};

// A window manager of the old kind on a private server: it makes a window
// that asks to be minimised an icon, and gives the focus to the window under
// the pointer. It draws with the server's built-in font.
class Twm {
 public:
  Twm(const fs::path& folder, const std::string& display) {
    const fs::path rc = folder / "twmrc";
    std::ofstream(rc) << "RandomPlacement\nUsePPosition \"on\"\nTitleFont \"fixed\"\nResizeFont \"fixed\"\n"
                         "MenuFont \"fixed\"\nIconFont \"fixed\"\nIconManagerFont \"fixed\"\n";
    err_ = folder / "twm.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string name = "twm", option = "-display", on = display, file = "-f", path = rc.string();
    char* argv[] = {name.data(), option.data(), on.data(), file.data(), path.data(), nullptr};
    if (posix_spawnp(&pid_, "twm", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Twm() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Twm(const Twm&) = delete;
  Twm& operator=(const Twm&) = delete;
  bool Started() const { return pid_ > 0; }
  std::string Err() const { return ReadFile(err_); }

 private:
  pid_t pid_ = -1;
  fs::path err_;
};

// A tiling window manager on a private server: it honours full screen,
// ignores requests to minimise, and shows one workspace at a time. Its
// configuration, its socket and whatever it keeps go to `folder`, never to
// the account's home.
class I3 {
 public:
  I3(const fs::path& folder, const std::string& display)
      : socket_(folder / "i3.sock"), err_(folder / "i3.err"), home_(folder / "i3home") {
    fs::create_directories(home_);
    const fs::path config = folder / "i3config";
    // No bar: the whole screen is the workspace's. The server's built-in font.
    std::ofstream(config) << "# i3 config file (v4)\nfont fixed\nipc-socket " << socket_.string()
                          << "\nfocus_follows_mouse no\n";
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view v(*e);
      if (!v.starts_with("DISPLAY=") && !v.starts_with("HOME=") && !v.starts_with("XDG_")) variables.emplace_back(v);
    }
    variables.push_back("DISPLAY=" + display);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
      variables.push_back(std::string(name) + "=" + home_.string());
    std::vector<char*> env;
    for (std::string& v : variables) env.push_back(v.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string name = "i3", c = "-c", path = config.string(), noLog = "--shmlog-size=0";
    char* argv[] = {name.data(), c.data(), path.data(), noLog.data(), nullptr};
    if (posix_spawnp(&pid_, "i3", &actions, nullptr, argv, env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~I3() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  I3(const I3&) = delete;
  I3& operator=(const I3&) = delete;
  bool Started() const { return pid_ > 0; }
  std::string Err() const { return ReadFile(err_); }
  // A command as the player's key bindings give it ("workspace 2"); i3-msg's exit status.
  int Command(const std::string& command) const {
    return std::system(("i3-msg -s " + socket_.string() + " " + command + " > /dev/null 2>&1").c_str());
  }

 private:
  pid_t pid_ = -1;
  fs::path socket_, err_, home_;
};

inline bool WaitUntil(std::chrono::milliseconds limit, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// The colour of another program's window: nothing in the game is drawn in it.
constexpr std::uint32_t kMagenta = 0xFF00FF;

// The game's window as the screen shows it: covering the screen, with none of
// the other window's picture left on it, and not the black of a window that
// was never drawn into since it was mapped.
inline bool ShowsTheGame(const fixture::x11::WindowPixels& shot) {
  return shot.width == 1024 && shot.height == 768 && shot.CountNear(kMagenta, 8) == 0 &&
         2 * shot.CountNear(0x000000, 8) < long(shot.rgb.size());
}

// Real X requests and input on `display`, as the player's; xdotool's exit status.
inline int Xdotool(const std::string& display, const std::string& arguments) {
  return std::system(("DISPLAY=" + display + " xdotool " + arguments + " > /dev/null").c_str());
}

// The game draws: its window shows it, and two captures in a row differ (the
// intro's emblem grows, the menu's backdrop scrolls and its particles drift).
// `shot` keeps the last capture.
inline bool Draws(const fixture::x11::Connection& x, fixture::x11::WindowPixels& shot, std::chrono::seconds limit) {
  std::vector<std::uint32_t> last;
  return WaitUntil(limit, [&] {
    if (!x.Read(x.FindViewableWindow("Fennicks"), shot) || !ShowsTheGame(shot)) {
      last.clear();
      return false;
    }
    if (!last.empty() && last != shot.rgb) return true;
    last = shot.rgb;
    return false;
  });
}

}  // namespace programrig
