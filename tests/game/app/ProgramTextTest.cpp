// What the program tells a person when it does not start: a second copy
// names the first one's lock as the host spells it and shows the start-up
// box; a user folder too long for the game leaves nothing made behind and
// names no log it never wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "crt/codepage.h"
#include "fixture/x11/WindowPixels.h"
#include "fixtures/fs/HostNames.h"
#include "ProgramRig.h"

namespace {

namespace fs = std::filesystem;
using namespace programrig;

// The game's lock on a user folder, taken by the test as a first copy of the
// game would hold it: a record lock on the whole of Game.lock.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& folder) {
    fs::create_directories(folder);
    fd_ = ::open((folder / "Game.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    held_ = fd_ >= 0 && ::fcntl(fd_, F_SETLK, &whole) == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The names a folder holds.
std::vector<std::string> FilesUnderFolder(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// The path as this host's terminal shows it: a byte that is no UTF-8 is U+FFFD.
std::string Shown(const fs::path& path) { return crt::CodePageToUtf8(crt::HostToCodePage(path.string())); }

// A second copy on a user folder of any name: it leaves at once, telling
// which lock is held in the host's own spelling of the folder, and where the
// first copy keeps its logs.
TEST_F(ProgramProcessTest, ASecondCopyNamesTheLockAsTheHostSpellsIt) {
  for (const fixtures::HostName& row : fixtures::HostNames()) {
    if (!row.namesake.empty()) continue;  // the names alone matter here
    SCOPED_TRACE(row.label);
    const fs::path user = root_ / row.name / "xdg" / "KestrumGames" / "Fennicks";
    HeldLock first(user);
    ASSERT_TRUE(first.Held());
    ProgramRun second(root_, "second", 5, true, "'XDG_DATA_HOME=" + (root_ / row.name / "xdg").string() + "'");
    ASSERT_TRUE(second.Wait(std::chrono::seconds(60)));
    ASSERT_TRUE(WIFEXITED(second.Status()));
    EXPECT_EQ(WEXITSTATUS(second.Status()), 1);
    std::string expected = "Fennicks could not start: the game is already running for this user (lock file " +
                           (root_ / row.name).string() + "/xdg/KestrumGames/Fennicks/Game.lock).\n" +
                           "The log files (Game.log, Render.log) are in " + (root_ / row.name).string() +
                           "/xdg/KestrumGames/Fennicks\n";
    if (std::string_view(row.label) == "not_utf8")
      for (std::size_t at; (at = expected.find('\xE4')) != std::string::npos;) expected.replace(at, 1, "\xEF\xBF\xBD");
    EXPECT_EQ(second.Err(), expected);
    EXPECT_EQ(second.Out(), "") << "it ran nothing to report";
    EXPECT_EQ(FilesUnderFolder(user), std::vector<std::string>{"Game.lock"}) << "the second copy wrote a file";
    fs::remove_all(root_ / row.name);
  }
}

// On a display the second copy shows the same box as any start-up that
// fails, and waits on it.
TEST_F(ProgramProcessTest, ASecondCopyShowsTheStartupErrorBox) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under an X server (ctest starts Xvfb)";
  HeldLock first(UserFolder());
  ASSERT_TRUE(first.Held());
  ProgramRun second(root_, "second", 5, false);
  const fixture::x11::Connection x;
  ASSERT_TRUE(x.IsOpen());
  bool ended = false;
  const bool shown = WaitUntil(std::chrono::seconds(60), [&] {
    ended = second.Wait(std::chrono::milliseconds(0));
    return ended || x.FindViewableWindow("Fennicks") != 0;
  });
  // The box's own process outlives the game: it goes with it here.
  const std::string children = ReadFile("/proc/" + std::to_string(second.Pid()) + "/task/" +
                                        std::to_string(second.Pid()) + "/children");
  EXPECT_TRUE(shown && !ended) << "no box: " << second.Err();
  EXPECT_NE(second.Err().find("Fennicks could not start: the game is already running for this user (lock file " +
                              UserFolder().string() + "/Game.lock)."),
            std::string::npos)
      << second.Err();
  if (!ended) kill(second.Pid(), SIGKILL);
  std::istringstream list(children);
  for (pid_t child = 0; list >> child;) kill(child, SIGKILL);
  EXPECT_TRUE(second.Wait(std::chrono::seconds(10)));
}

// A user folder whose shell folder fits the game's paths but whose whole path
// does not (with KestrumGames/Fennicks/LastCrash.log): the game stops, and
// nothing of the chain to it is made, through HOME (.local/share) and through
// XDG_DATA_HOME alike. The headless run's last line names no log, since none
// was written.
TEST_F(ProgramProcessTest, AUserFolderTooLongForTheGameMakesNoFolderAndNamesNoLog) {
  // "日本" is 18 characters in the code page, the rest ASCII: the shell
  // folder is 240 characters long, the game's log path 276.
  const auto name = [&](std::size_t below) {
    const std::size_t used = crt::HostToCodePage((root_ / "\xE6\x97\xA5\xE6\x9C\xAC").string()).size() + below;
    return "\xE6\x97\xA5\xE6\x9C\xAC" + std::string(240 - used, 'x');
  };
  fs::create_directories(root_ / "elsewhere");
  for (const bool throughXdg : {true, false}) {
    SCOPED_TRACE(throughXdg ? "in XDG_DATA_HOME" : "in HOME");
    const fs::path base = root_ / name(std::string_view(throughXdg ? "/data" : "/.local/share").size());
    const fs::path shell = throughXdg ? base / "data" : base / ".local" / "share";
    ASSERT_EQ(crt::HostToCodePage(shell.string()).size(), 240u);
    fs::create_directories(base);
    const std::string environment =
        throughXdg ? "'XDG_DATA_HOME=" + shell.string() + "'" : "-u XDG_DATA_HOME 'HOME=" + base.string() + "'";
    const fs::path out = root_ / "out.txt", err = root_ / "err.txt";
    const std::string command = "cd " + (root_ / "elsewhere").string() + " && env " + environment +
                                " FENNICKS_VIDEO=headless FENNICKS_FRAMES=5 FENNICKS_SCREENSHOT=" +
                                (root_ / "shot.png").string() + " ALSOFT_DRIVERS=no-such-driver " +
                                (root_ / "game" / "fennicks").string() + " > " + out.string() + " 2> " + err.string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << ReadFile(err);
    EXPECT_EQ(ReadFile(err), "Fennicks could not start: the path of the user folder is too long for the game:\n" +
                                 Shown(shell / "KestrumGames" / "Fennicks") +
                                 "\n(XDG_DATA_HOME can name a shorter folder).\n");
    EXPECT_EQ(ReadFile(out), "fennicks: ran 0 frames headless; no screenshot was saved\n");
    EXPECT_TRUE(fs::is_empty(base)) << "the chain to the user folder was made";
    fs::remove_all(base);
  }
}

// No data folder to be had (HOME a file, or a file where the data folder
// should be): the game keeps its files in its own program folder, says so,
// and plays.
TEST_F(ProgramProcessTest, WithNoDataFolderToBeHadTheGamePlaysFromItsProgramsFolder) {
  std::ofstream(root_ / "home-file") << "a file";
  fs::create_directories(root_ / "blocked");
  std::ofstream(root_ / "blocked" / "data") << "a file";
  const struct {
    const char* name;
    std::string environment;
  } cases[] = {
      {"HOME a file", "XDG_DATA_HOME= HOME=" + (root_ / "home-file").string()},
      {"a file as XDG_DATA_HOME", "XDG_DATA_HOME=" + (root_ / "blocked" / "data").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run(root_, "nofolder", 5, true, c.environment);
    ASSERT_TRUE(run.Wait(std::chrono::seconds(60)));
    ASSERT_TRUE(WIFEXITED(run.Status()));
    EXPECT_EQ(WEXITSTATUS(run.Status()), 0) << run.Err();
    EXPECT_EQ(run.Err(), "fennicks: no user data folder was found; the log and profiles are kept in " +
                             (root_ / "game").string() + "\n");
    EXPECT_NE(ReadFile(root_ / "game" / "Game.log").find("No user data folder was found"), std::string::npos);
    EXPECT_TRUE(fs::exists(root_ / "game" / "Profiles.xml"));
    EXPECT_EQ(ReadFile(root_ / "home-file"), "a file");
    EXPECT_EQ(ReadFile(root_ / "blocked" / "data"), "a file");
    for (const char* file : {"Game.log", "Render.log", "Profiles.xml", "Game.lock", "LastCrash.log"})
      fs::remove(root_ / "game" / file);
  }
}

}  // namespace
