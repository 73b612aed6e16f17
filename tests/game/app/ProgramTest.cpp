// The program itself, started headless on a freshly generated data set: it
// runs its frames, saves a screenshot and says where, and logs its start-up in
// the XDG data folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "crt/codepage.h"
#include "fennicks/datagen/DataSet.h"
#include "fixture/x11/OtherWindow.h"
#include "fixture/x11/Server.h"
#include "fixture/x11/WindowPixels.h"
#include "fixtures/app/LocalTextWriter.h"
#include "fixtures/fs/HostNames.h"
#include "ProgramRig.h"

// Leaks inside the X library are its own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libX11.so\nleak:libxcb.so\n"; }

namespace {

namespace fs = std::filesystem;
using namespace programrig;


std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
  return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

TEST(Program, RunsHeadlessOnGeneratedDataAndSavesAScreenshot) {
  const fs::path root = fs::temp_directory_path() / ("fennicks-program-" + std::to_string(getpid()));
  fs::remove_all(root);
  // The program reads its data from its own folder: a copy of it and of the
  // plug-in sit beside the data.
  const fs::path bin = root / "game";
  fs::create_directories(bin);
  fs::copy_file(FENNICKS_PROGRAM, bin / "fennicks");
  fs::copy_file(PRISMEL_PLUGIN, bin / "Prismel8.so");
  fennicks::datagen::WriteDataSet(bin, fennicks::datagen::MakeDataSet());
  const fs::path shot = root / "shot.png";
  const fs::path out = root / "out.txt";
  const std::string command = "cd " + root.string() + " && XDG_DATA_HOME=" + (root / "xdg").string() +
                              " FENNICKS_VIDEO=headless FENNICKS_FRAMES=30 FENNICKS_SCREENSHOT=" + shot.string() +
                              " ALSOFT_DRIVERS=no-such-driver " + (bin / "fennicks").string() + " > " +
                              out.string() + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(out);
  EXPECT_EQ(ReadFile(out), "fennicks: ran 30 frames headless; screenshot saved to " + shot.string() + "\n");
  const std::string png = ReadFile(shot);
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_GT(BigEndian32(png, 16), 0u);  // width
  EXPECT_GT(BigEndian32(png, 20), 0u);  // height
  std::string log = ReadFile(root / "xdg" / "KestrumGames" / "Fennicks" / "Game.log");
  EXPECT_NE(log.find("Create window... SUCCESS"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(root / "xdg" / "KestrumGames" / "Fennicks" / "Render.log"));
  fs::remove_all(root);
}



// Ctrl-C and a stop request end the game as its Quit does: the frames stop, the
// profiles are written and the program ends with 0.
TEST_F(ProgramProcessTest, InterruptAndTerminateEndTheGameCleanly) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove_all(root_ / "xdg");
    ProgramRun run(root_, "run", 1000000);
    ASSERT_TRUE(Running(run)) << run.Err();
    ASSERT_FALSE(fs::exists(UserFolder() / "Profiles.xml"));
    ASSERT_EQ(kill(run.Pid(), signal), 0);
    ASSERT_TRUE(run.Wait(std::chrono::seconds(30)));
    ASSERT_TRUE(WIFEXITED(run.Status())) << "ended by signal " << WTERMSIG(run.Status());
    EXPECT_EQ(WEXITSTATUS(run.Status()), 0) << run.Err();
    EXPECT_EQ(run.Out().rfind("fennicks: ran ", 0), 0u) << run.Out();
    EXPECT_TRUE(fs::exists(UserFolder() / "Profiles.xml")) << "the shutdown saved nothing";
  }
}

// One game per user folder: a second start finds the first, says so and leaves
// the first one's files alone; once the first has ended the game starts again.
TEST_F(ProgramProcessTest, ASecondInstanceOnTheSameUserFolderExits) {
  ProgramRun first(root_, "first", 1000000);
  ASSERT_TRUE(Running(first)) << first.Err();
  {
    ProgramRun second(root_, "second", 30);
    ASSERT_TRUE(second.Wait(std::chrono::seconds(60)));
    ASSERT_TRUE(WIFEXITED(second.Status()));
    EXPECT_EQ(WEXITSTATUS(second.Status()), 1);
    const std::string lock = (UserFolder() / "Game.lock").string();
    EXPECT_NE(second.Err().find("the game is already running for this user (lock file " + lock + ")"), std::string::npos)
        << second.Err();
    EXPECT_EQ(second.Out(), "") << "it ran nothing to report";
  }
  EXPECT_FALSE(first.Wait(std::chrono::milliseconds(0))) << "the first one must go on";
  EXPECT_NE(ReadFile(UserFolder() / "Game.log").find("Create window... SUCCESS"), std::string::npos)
      << "the second one emptied the first one's log";
  ASSERT_EQ(kill(first.Pid(), SIGTERM), 0);
  ASSERT_TRUE(first.Wait(std::chrono::seconds(30)));
  EXPECT_TRUE(WIFEXITED(first.Status()) && WEXITSTATUS(first.Status()) == 0);

  // The lock went with the first process: the file left behind does not count.
  EXPECT_TRUE(fs::exists(UserFolder() / "Game.lock"));
  ProgramRun third(root_, "third", 5);
  ASSERT_TRUE(third.Wait(std::chrono::seconds(60)));
  EXPECT_TRUE(WIFEXITED(third.Status()) && WEXITSTATUS(third.Status()) == 0) << third.Err();
}

// Each fatal start-up error reaches the player on stderr (and in the box),
// naming the file it is about as a path to paste into a shell.
TEST_F(ProgramProcessTest, AFatalStartupErrorNamesItsFile) {
  const std::string logFolder = "\nThe log files (Game.log, Render.log) are in " + UserFolder().string() + "\n";
  {
    SCOPED_TRACE("the renderer plug-in missing");
    fs::rename(root_ / "game" / "Prismel8.so", root_ / "game" / "Prismel8.so.away");
    ProgramRun run(root_, "plugin", 5);
    ASSERT_TRUE(run.Wait(std::chrono::seconds(60)));
    fs::rename(root_ / "game" / "Prismel8.so.away", root_ / "game" / "Prismel8.so");
    ASSERT_TRUE(WIFEXITED(run.Status())) << run.Err();
    EXPECT_EQ(WEXITSTATUS(run.Status()), 1);
    EXPECT_EQ(run.Err(), "Fennicks could not start: the renderer plug-in " + (root_ / "game" / "Prismel8.so").string() +
                             " could not be loaded (no such file)." + logFolder);
    EXPECT_NE(ReadFile(UserFolder() / "Game.log").find("Could not load 'Prismel.dll'."), std::string::npos);
  }
  {
    SCOPED_TRACE("the level list missing");
    fs::remove(root_ / "game" / "Data" / "Levels.xml");
    fs::remove(root_ / "game" / "Data" / "Fennicks.pak");
    ProgramRun run(root_, "levels", 5);
    ASSERT_TRUE(run.Wait(std::chrono::seconds(60)));
    ASSERT_TRUE(WIFEXITED(run.Status())) << run.Err();
    EXPECT_EQ(WEXITSTATUS(run.Status()), 1);
    EXPECT_NE(run.Err().find("Fennicks could not start: the level list " +
                             (root_ / "game" / "Data" / "Levels.xml").string() +
                             " is missing or holds no playable level." + logFolder),
              std::string::npos)
        << run.Err();
  }
}

// Nowhere to keep the log and the profiles: the game does not play a game it
// cannot save, and says which folder it could not make.
TEST_F(ProgramProcessTest, AFileInPlaceOfTheUserFolderEndsStartUp) {
  fs::create_directories(UserFolder().parent_path());
  std::ofstream(UserFolder()) << "a file";
  ProgramRun run(root_, "blocked", 30);
  ASSERT_TRUE(run.Wait(std::chrono::seconds(60)));
  ASSERT_TRUE(WIFEXITED(run.Status())) << run.Err();
  EXPECT_EQ(WEXITSTATUS(run.Status()), 1) << run.Err();
  EXPECT_EQ(run.Err(), "Fennicks could not start: no user folder could be made at " + UserFolder().string() +
                           ":\nthe file " + UserFolder().string() + " is in the way.\n");
  EXPECT_EQ(ReadFile(UserFolder()), "a file");
}

// A folder the game may not write keeps nothing either, whether it is the
// user folder or the program's folder that stands in when no user data
// folder is found.
TEST_F(ProgramProcessTest, AUserFolderThatCannotBeWrittenEndsStartUp) {
  fs::create_directories(UserFolder());
  // Permissions do not bind root: the program runs as nobody then.
  const bool root = geteuid() == 0;
  const std::string asNobody = root ? " setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  const struct {
    const char* name;
    std::string environment;
    fs::path folder;
    std::string told;
  } cases[] = {
      {"the user folder", asNobody, UserFolder(), "the user folder " + UserFolder().string() + " cannot be written"},
      {"the program's folder", "XDG_DATA_HOME= HOME=relative" + asNobody, root_ / "game",
       "no user data folder was found, and the current folder " + (root_ / "game").string() + " cannot be written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!root) fs::permissions(c.folder, fs::perms::owner_write, fs::perm_options::remove);
    ProgramRun run(root_, "readonly", 30, true, c.environment);
    const bool ended = run.Wait(std::chrono::seconds(60));
    if (!root) fs::permissions(c.folder, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(run.Status())) << run.Err();
    EXPECT_EQ(WEXITSTATUS(run.Status()), 1) << run.Err();
    EXPECT_NE(run.Err().find("Fennicks could not start: " + c.told + ".\n"), std::string::npos) << run.Err();
  }
}

// The files a folder holds, all the way down, as paths relative to it.
std::vector<std::string> FilesUnder(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) files.push_back(fs::relative(entry.path(), folder));
  std::sort(files.begin(), files.end());
  return files;
}

struct NamedRun {
  int status = -1;
  std::string err;
};

// The program at `program`, started by its full path from `from`, headless
// for a few frames, with the data folder's variables given in `environment`.
NamedRun RunFrom(const fs::path& from, const fs::path& program, const std::string& environment) {
  const auto quoted = [](const fs::path& p) { return "'" + p.string() + "'"; };
  const fs::path err = from / "run.err";
  const std::string command = "cd " + quoted(from) + " && env " + environment +
                              " FENNICKS_VIDEO=headless FENNICKS_FRAMES=5 FENNICKS_SCREENSHOT=" +
                              quoted(from / "shot.png") + " ALSOFT_DRIVERS=no-such-driver " + quoted(program) +
                              " > /dev/null 2> " + quoted(err);
  NamedRun run;
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadFile(err);
  fs::remove(err);
  return run;
}

// Every kind of name in the program's folder and in the user folder. The game
// sits in "<name>/game", a namesake's folder beside it holding a game folder
// without data, and is started by its full path from another folder: it reads
// its own data, and its log, the renderer's log and its lock land in the user
// folder where the host has it, through HOME and through XDG_DATA_HOME. The
// namesake's folder and the program's folder are left as they were.
TEST_F(ProgramProcessTest, EveryNameReachesItsOwnFolders) {
  struct Row {
    std::string label, name, namesake;
  };
  std::vector<Row> rows;
  for (const fixtures::HostName& row : fixtures::HostNames()) {
    rows.push_back({row.label, row.name, row.namesake});
    // Namesakes both ways round: whichever a folder lists first.
    if (!row.namesake.empty()) rows.push_back({std::string(row.label) + "_swapped", row.namesake, row.name});
  }
  for (const Row& row : rows) {
    const fs::path base = root_ / "names" / row.label;
    const fs::path game = base / row.name / "game";
    fs::create_directories(game);
    // The program's own file in that folder (its path is what it goes by), the data copied.
    for (const auto& entry : fs::directory_iterator(root_ / "game")) {
      const fs::path to = game / entry.path().filename();
      if (entry.is_regular_file()) fs::create_hard_link(entry.path(), to);
      else fs::copy(entry.path(), to, fs::copy_options::recursive);
    }
    if (!row.namesake.empty()) fs::create_directories(base / row.namesake / "game");
    const std::vector<std::string> programFiles = FilesUnder(game);
    for (const bool throughXdg : {true, false}) {
      SCOPED_TRACE(row.label + (throughXdg ? " in XDG_DATA_HOME" : " in HOME"));
      const fs::path home = base / row.name / "home";
      const fs::path dataHome = throughXdg ? base / row.name / "data" : home / ".local" / "share";
      const std::string environment = throughXdg ? "HOME=" + (root_ / "elsewhere").string() + " 'XDG_DATA_HOME=" +
                                                       dataHome.string() + "'"
                                                 : "-u XDG_DATA_HOME 'HOME=" + home.string() + "'";
      fs::create_directories(root_ / "elsewhere");
      const NamedRun run = RunFrom(root_ / "elsewhere", game / "fennicks", environment);
      EXPECT_EQ(run.status, 0) << run.err;
      const fs::path user = dataHome / "KestrumGames" / "Fennicks";
      EXPECT_NE(ReadFile(user / "Game.log").find("Create window... SUCCESS"), std::string::npos);
      EXPECT_NE(ReadFile(user / "Render.log").find("Device: SDL2 renderer"), std::string::npos);
      EXPECT_TRUE(fs::exists(user / "Game.lock"));
      EXPECT_EQ(FilesUnder(game), programFiles) << "the game wrote into its program's folder";
      if (!row.namesake.empty())
        EXPECT_EQ(FilesUnder(base / row.namesake), std::vector<std::string>{"game"}) << "the namesake was touched";
    }
    fs::remove_all(base);
  }
}

// A failed start names the program's folder and the user folder on stderr,
// which is read on this host: as the host spells them, in UTF-8, whatever
// their names (a byte that is no UTF-8 shows as U+FFFD, EF BF BD).
TEST_F(ProgramProcessTest, AFailedStartNamesFoldersOfAnyNameAsTheHostSpellsThem) {
  for (const fixtures::HostName& row : fixtures::HostNames()) {
    if (!row.namesake.empty()) continue;  // the names alone matter here
    SCOPED_TRACE(row.label);
    const fs::path base = root_ / "failing" / row.label / row.name;
    const fs::path game = base / "game";
    fs::create_directories(game);
    for (const auto& entry : fs::directory_iterator(root_ / "game")) {
      const fs::path to = game / entry.path().filename();
      if (entry.is_regular_file()) fs::create_hard_link(entry.path(), to);
      else fs::copy(entry.path(), to, fs::copy_options::recursive);
    }
    fs::remove(game / "Data" / "Levels.xml");
    fs::remove(game / "Data" / "Fennicks.pak");
    fs::create_directories(root_ / "elsewhere");
    const NamedRun run =
        RunFrom(root_ / "elsewhere", game / "fennicks", "'XDG_DATA_HOME=" + (base / "data").string() + "'");
    EXPECT_EQ(run.status, 1) << run.err;
    std::string shown = base.string();
    if (std::string_view(row.label) == "not_utf8") shown.replace(shown.find('\xE4'), 1, "\xEF\xBF\xBD");
    EXPECT_EQ(run.err, "Fennicks could not start: the level list " + shown +
                           "/game/Data/Levels.xml is missing or holds no playable level.\n"
                           "The log files (Game.log, Render.log) are in " + shown + "/data/KestrumGames/Fennicks\n");
    fs::remove_all(root_ / "failing");
  }
}

// A user folder whose path, in the code page, is too long for the game: the
// game does not start, says so, and writes nothing anywhere.
TEST_F(ProgramProcessTest, AUserFolderTooLongForTheGameIsNamedAndNothingIsWritten) {
  const fs::path home = root_ / fixtures::NameTooLongForTheCodePage();
  fs::create_directories(root_ / "elsewhere");
  const std::vector<std::string> programFiles = FilesUnder(root_ / "game");
  for (const bool throughXdg : {true, false}) {
    SCOPED_TRACE(throughXdg ? "in XDG_DATA_HOME" : "in HOME");
    const std::string environment = throughXdg ? "'XDG_DATA_HOME=" + (home / "data").string() + "'"
                                               : "-u XDG_DATA_HOME 'HOME=" + home.string() + "'";
    const NamedRun run = RunFrom(root_ / "elsewhere", root_ / "game" / "fennicks", environment);
    EXPECT_EQ(run.status, 1) << run.err;
    // The path between is checked where the text is made (the user folder's tests).
    EXPECT_EQ(run.err.rfind("Fennicks could not start: the path of the user folder is too long for the game:\n", 0), 0u)
        << run.err;
    EXPECT_NE(run.err.find("/KestrumGames/Fennicks\n(XDG_DATA_HOME can name a shorter folder).\n"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(home));
    EXPECT_EQ(FilesUnder(root_ / "game"), programFiles);
    EXPECT_EQ(FilesUnder(root_ / "elsewhere"), std::vector<std::string>{});
  }
}

// A server without the core X fonts (and no other box helper on the path):
// SDL cannot show the start-up error box. The game still ends, and says on
// stderr and in its log that the box failed, with SDL's reason.
TEST_F(ProgramProcessTest, OnAServerWithNoFontsTheFailedBoxIsLogged) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under an X server without fonts (ctest starts one)";
  fs::remove(root_ / "game" / "Data" / "Settings.xml");
  fs::remove(root_ / "game" / "Data" / "Fennicks.pak");
  ProgramRun run(root_, "nofonts", 5, false, "PATH=/nonexistent");
  ASSERT_TRUE(run.Wait(std::chrono::seconds(60))) << "the box showed after all";
  ASSERT_TRUE(WIFEXITED(run.Status())) << run.Err();
  EXPECT_EQ(WEXITSTATUS(run.Status()), 1);
  const std::string err = run.Err();
  const std::size_t reason = err.find("Fennicks could not start: the settings file ");
  const std::size_t box = err.find("The error box could not be shown: SDL: ");
  EXPECT_NE(reason, std::string::npos) << err;
  EXPECT_NE(box, std::string::npos) << err;
  EXPECT_LT(reason, box) << "the reason comes first";
  const std::string log = ReadFile(UserFolder() / "Game.log");
  EXPECT_NE(log.find("The error box could not be shown: SDL: "), std::string::npos) << log;
}

// On a display the plug-in finds the program's SDL window through the symbol
// the program exports; without it the plug-in would draw into a hidden target
// behind an empty window. The window is read back from the X server while the
// first screen runs: the studio's logo on a white page.
TEST_F(ProgramProcessTest, OnADisplayTheRendererDrawsIntoTheGamesWindow) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under an X server (ctest starts Xvfb)";
  const fixture::x11::Connection x;
  ASSERT_TRUE(x.IsOpen()) << "no X server answers on " << std::getenv("DISPLAY");
  // The logo as the data generator paints it: the emblem's orange ring round
  // a navy centre, the navy also writing the studio's name. The ring alone
  // covers thousands of pixels once drawn; the intro widens it from nothing.
  constexpr std::uint32_t kWhite = 0xFFFFFF, kOrange = 0xE07A2C, kNavy = 0x30405A;
  constexpr long kEnoughOrange = 400, kEnoughNavy = 100;
  constexpr int kTolerance = 24;
  ProgramRun run(root_, "window", 5, false);
  ASSERT_TRUE(Running(run)) << run.Err();
  fixture::x11::WindowPixels shot;
  bool found = false;
  long white = 0, orange = 0, navy = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end && !run.Wait(std::chrono::milliseconds(50))) {
    // The window takes the game's title from the texts at start-up.
    if (!x.Read(x.FindViewableWindow("Fennicks"), shot)) continue;
    found = true;
    white = shot.CountNear(kWhite, kTolerance);
    orange = shot.CountNear(kOrange, kTolerance);
    navy = shot.CountNear(kNavy, kTolerance);
    if (2 * white >= long(shot.rgb.size()) && orange >= kEnoughOrange && navy >= kEnoughNavy) break;
  }
  EXPECT_TRUE(found) << "no viewable window titled Fennicks";
  {
    SCOPED_TRACE("the last capture of the game's window, " + std::to_string(shot.width) + " x " +
                 std::to_string(shot.height));
    EXPECT_GE(2 * white, long(shot.rgb.size())) << "the intro's white page does not fill the window";
    EXPECT_GE(orange, kEnoughOrange) << "the studio emblem's orange ring does not show";
    EXPECT_GE(navy, kEnoughNavy) << "the studio emblem's navy centre does not show";
  }
  // The plug-in's log is complete once the game has shut down.
  ASSERT_EQ(kill(run.Pid(), SIGTERM), 0) << run.Err();
  ASSERT_TRUE(run.Wait(std::chrono::seconds(30)));
  const std::string log = ReadFile(UserFolder() / "Render.log");
  EXPECT_NE(log.find("drawing into the program's window"), std::string::npos) << log;
  EXPECT_EQ(log.find("headless"), std::string::npos) << log;
}

// The title comes from the texts (wide) through the system code page; the
// desktop reads the window's name as UTF-8 (_NET_WM_NAME), where it must say
// what the texts say.
TEST_F(ProgramProcessTest, OnADisplayTheWindowTitleFromTheTextsIsUtf8) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under an X server (ctest starts Xvfb)";
  const fixture::x11::Connection x;
  ASSERT_TRUE(x.IsOpen()) << "no X server answers on " << std::getenv("DISPLAY");
  // The loose file comes before the archive's copy.
  std::string texts = fennicks::datagen::MakeEnglishTexts();
  const std::string english = fixtures::LocalTextBytes(u"GAME_TITLE\t\tFennicks\r\n", false);
  const std::size_t at = texts.find(english);
  ASSERT_NE(at, std::string::npos);
  texts.replace(at, english.size(), fixtures::LocalTextBytes(u"GAME_TITLE\t\t\u0424\u0435\u043D\u043D\u0438\u043A\u0441\r\n", false));
  std::ofstream(root_ / "game" / "Data" / "Locals" / "English.txt", std::ios::binary) << texts;
  // Ef, ie, en, en, i, ka, es in UTF-8.
  const std::string title = "\xD0\xA4\xD0\xB5\xD0\xBD\xD0\xBD\xD0\xB8\xD0\xBA\xD1\x81";
  ProgramRun run(root_, "title", 5, false);
  ASSERT_TRUE(Running(run)) << run.Err();
  fixture::x11::WindowId window = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (window == 0 && std::chrono::steady_clock::now() < end && !run.Wait(std::chrono::milliseconds(50)))
    window = x.FindViewableWindowNamedInUtf8(title);
  EXPECT_NE(window, 0u) << "no viewable window whose _NET_WM_NAME is the title in UTF-8";
  ASSERT_EQ(kill(run.Pid(), SIGTERM), 0) << run.Err();
  ASSERT_TRUE(run.Wait(std::chrono::seconds(30)));
}

// The brightness as the player meets it: the intro's page and emblem read back
// from the game's full-screen window at both ends of the slider, which the
// profile holds. Brightness b sets gamma g = 0.2 + 1.6 b, and a channel c
// shows as 255 (c / 256)^(1 / g), worked out by hand: at 0 (g = 0.2) the white
// page (255) shows as 250 and the ring's orange (224, 122, 44) as (131, 6, 0);
// at 1 (g = 1.8) as 254 and (237, 169, 96), and the navy (48, 64, 90) as
// (101, 118, 143). Drawn colours that the ramp did not touch stay away.
TEST_F(ProgramProcessTest, OnADisplayTheBrightnessDarkensAndLightensTheGamesWindow) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under an X server (ctest starts Xvfb)";
  const fixture::x11::Connection x;
  ASSERT_TRUE(x.IsOpen()) << "no X server answers on " << std::getenv("DISPLAY");
  constexpr std::uint32_t kDrawnOrange = 0xE07A2C;
  constexpr long kEnoughOrange = 400, kEnoughNavy = 100;
  constexpr int kTolerance = 24;
  struct End {
    const char* brightness;
    std::uint32_t white, orange, navy;
  };
  // At 0 the navy shows as (0, 0, 1), too near black to tell: the page and the ring suffice.
  const End ends[] = {{"0", 0xFAFAFA, 0x830600, 0}, {"1", 0xFEFEFE, 0xEDA960, 0x65768F}};
  double level[2] = {};  // mean of the channels over the last capture of each end
  for (int e = 0; e < 2; ++e) {
    const End& end = ends[e];
    SCOPED_TRACE(std::string("brightness ") + end.brightness);
    fs::create_directories(UserFolder() / "Profiles");
    std::ofstream(UserFolder() / "Profiles" / "Player.xml")
        << "<Player><VideoOptions fullscreen='1' width='800' height='600' colorDepth='32' brightness='"
        << end.brightness << "'/></Player>";
    ProgramRun run(root_, std::string("brightness") + end.brightness, 5, false);
    ASSERT_TRUE(Running(run)) << run.Err();
    fixture::x11::WindowPixels shot;
    long white = 0, orange = 0, navy = 0, drawnOrange = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until && !run.Wait(std::chrono::milliseconds(50))) {
      if (!x.Read(x.FindViewableWindow("Fennicks"), shot)) continue;
      // The page's white is exact: one step off is the picture as drawn.
      white = shot.CountNear(end.white, 0);
      orange = shot.CountNear(end.orange, kTolerance);
      navy = end.navy != 0 ? shot.CountNear(end.navy, kTolerance) : kEnoughNavy;
      drawnOrange = shot.CountNear(kDrawnOrange, kTolerance);
      if (2 * white >= long(shot.rgb.size()) && orange >= kEnoughOrange && navy >= kEnoughNavy) break;
    }
    ASSERT_FALSE(shot.rgb.empty()) << "no viewable window titled Fennicks";
    SCOPED_TRACE("the last capture of the game's window, " + std::to_string(shot.width) + " x " +
                 std::to_string(shot.height));
    EXPECT_GE(2 * white, long(shot.rgb.size())) << "the page is not the ramp's white";
    EXPECT_GE(orange, kEnoughOrange) << "the emblem's ring is not the ramp's orange";
    EXPECT_GE(navy, kEnoughNavy) << "the emblem's centre is not the ramp's navy";
    EXPECT_LT(4 * drawnOrange, orange) << "the ring shows as drawn";
    double sum = 0;
    for (const std::uint32_t p : shot.rgb) sum += double((p >> 16) & 0xFF) + double((p >> 8) & 0xFF) + double(p & 0xFF);
    level[e] = sum / (3.0 * double(shot.rgb.size()));
    ASSERT_EQ(kill(run.Pid(), SIGTERM), 0) << run.Err();
    ASSERT_TRUE(run.Wait(std::chrono::seconds(30)));
  }
  EXPECT_LT(level[0], level[1]) << "the lowest brightness is not the darker picture";
}

// The box that reports a failed start-up on a real display: the X11 message
// box runs in a child process that the game waits on. A stop request still
// ends the game, and the instance lock is free at once, even while the box's
// own process lives on.
TEST_F(ProgramProcessTest, AStopRequestEndsTheStartupErrorBoxAndFreesTheLock) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under an X server (ctest starts Xvfb)";
  fs::remove(root_ / "game" / "Data" / "Settings.xml");
  fs::remove(root_ / "game" / "Data" / "Fennicks.pak");
  ProgramRun run(root_, "box", 5, false);
  // The box is the game's child that stays: setting up the display may first
  // start short-lived helpers (a session bus launcher).
  const fs::path children = "/proc/" + std::to_string(run.Pid()) + "/task/" + std::to_string(run.Pid()) + "/children";
  using Clock = std::chrono::steady_clock;
  std::map<pid_t, Clock::time_point> seen;
  pid_t box = 0;
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (box == 0 && Clock::now() < end) {
    ASSERT_FALSE(run.Wait(std::chrono::milliseconds(50))) << "ended without its box: " << run.Err();
    std::map<pid_t, Clock::time_point> alive;
    std::istringstream list(ReadFile(children));
    for (pid_t child = 0; list >> child;) {
      const auto found = seen.find(child);
      const Clock::time_point since = found != seen.end() ? found->second : Clock::now();
      alive[child] = since;
      if (Clock::now() - since > std::chrono::seconds(1)) box = child;
    }
    seen = std::move(alive);
  }
  ASSERT_NE(box, 0) << run.Err();
  EXPECT_NE(run.Err().find("Fennicks could not start: the settings file"), std::string::npos) << run.Err();
  ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
  const bool ended = run.Wait(std::chrono::seconds(10));
  if (!ended) kill(box, SIGKILL);
  ASSERT_TRUE(ended) << "the box held the game";
  EXPECT_TRUE(WIFSIGNALED(run.Status()) && WTERMSIG(run.Status()) == SIGTERM);
  // The lock went with the game, though the box's process lives on: the next
  // start is turned away by the same missing settings, not by the lock.
  ASSERT_EQ(kill(box, 0), 0) << "the box's process is gone";
  ProgramRun next(root_, "next", 5);
  const bool nextEnded = next.Wait(std::chrono::seconds(60));
  kill(box, SIGKILL);
  ASSERT_TRUE(nextEnded);
  EXPECT_EQ(next.Err().find("already running"), std::string::npos) << next.Err();
  EXPECT_NE(next.Err().find("Fennicks could not start: the settings file"), std::string::npos) << next.Err();
}

// The X server going away under the game (its session ended, say): Xlib's own
// handler would exit() into destructors that wait on the dead connection for
// ever. The game ends at once instead, and says why.
TEST_F(ProgramProcessTest, WhenItsDisplayGoesAwayTheGameEnds) {
  fixture::x11::Server server;
  ASSERT_FALSE(server.Display().empty()) << "no Xvfb could be started";
  ProgramRun run(root_, "lost", 5, false, "DISPLAY=" + server.Display());
  ASSERT_TRUE(Running(run)) << run.Err();
  // The session ends under a game in its frames. (A server gone while Mesa
  // sets up its GL context can fault inside Mesa, which is not the game's.)
  ASSERT_TRUE(WaitUntil(std::chrono::seconds(60), [&] {
    return run.Wait(std::chrono::milliseconds(0)) ||
           ReadFile(UserFolder() / "Game.log").find("Initialize render... SUCCESS") != std::string::npos;
  }));
  ASSERT_FALSE(run.Wait(std::chrono::milliseconds(0))) << run.Err();
  server.Kill();
  ASSERT_TRUE(run.Wait(std::chrono::seconds(20))) << "the game hangs on its lost display\n" << run.Err();
  ASSERT_TRUE(WIFEXITED(run.Status())) << run.Err();
  EXPECT_EQ(WEXITSTATUS(run.Status()), 1);
  EXPECT_NE(run.Err().find("The connection to the display was lost.\n"), std::string::npos) << run.Err();
}






// A full-screen game that loses the focus to another program's window asks to
// be minimised, and while it is minimised it only waits for messages. Where
// nothing minimises it (no window manager) it stays on the screen, and must go
// on drawing: once the other window has closed, its picture is gone from the
// game's. Where the window manager does (twm makes it an icon), the game waits
// until the player shows it again, and then draws again. In both it goes on
// drawing once the player clicks into it.
TEST_F(ProgramProcessTest, OnADisplayAFullScreenGameThatLosesTheFocusDrawsAgain) {
  using namespace std::chrono_literals;
  for (const bool windowManager : {false, true}) {
    SCOPED_TRACE(windowManager ? "under twm" : "without a window manager");
    fixture::x11::Server server;
    ASSERT_FALSE(server.Display().empty()) << server.Why();
    const std::string display = server.Display();
    const fixture::x11::Connection x(display.c_str());
    ASSERT_TRUE(x.IsOpen());
    std::optional<Twm> twm;
    if (windowManager) {
      twm.emplace(root_, display);
      ASSERT_TRUE(twm->Started()) << "twm could not be started (install the twm package)";
      ASSERT_TRUE(WaitUntil(20s, [&] { return x.HasWindowManager(); })) << twm->Err();
    }
    const auto xdotool = [&](const std::string& arguments) { return Xdotool(display, arguments); };
    // As a click on its icon: twm shows the window again when asked to map it.
    const auto showGame = [&] {
      return xdotool("windowmap " + std::to_string(x.FindWindow("Fennicks")));
    };
    fixture::x11::WindowPixels shot;
    const auto draws = [&](std::chrono::seconds limit) { return Draws(x, shot, limit); };
    const auto onScreen = [&] { return x.FindViewableWindow("Fennicks") != 0; };

    fs::remove_all(root_ / "xdg");
    ProgramRun run(root_, "focus", 5, false, "DISPLAY=" + display);
    ASSERT_TRUE(Running(run)) << run.Err();
    ASSERT_TRUE(draws(60s)) << "the game does not draw on the screen at all; last capture " << shot.width << " x "
                            << shot.height;
    // The player is in the game: it has the focus.
    const fixture::x11::WindowId game = x.FindViewableWindow("Fennicks");
    ASSERT_EQ(xdotool("windowfocus " + std::to_string(game)), 0)
        << "xdotool could not be run (install the xdotool package)";
    ASSERT_TRUE(WaitUntil(10s, [&] { return x.FocusedWindow() == game; }));

    fixture::x11::OtherWindow other(display.c_str(), 312, 284, 400, 200, kMagenta);
    ASSERT_TRUE(other.IsShown());
    other.TakeFocus();
    ASSERT_TRUE(other.HasFocus());
    if (windowManager) {
      EXPECT_TRUE(WaitUntil(20s, [&] { return !onScreen(); })) << "the game did not minimise itself";
    } else {
      // SDL tells of a lost focus a moment late; the game then asks in vain.
      std::this_thread::sleep_for(1500ms);
      EXPECT_TRUE(onScreen());
    }
    other.Close();
    if (windowManager) {
      std::this_thread::sleep_for(1s);
      EXPECT_FALSE(onScreen()) << "nothing showed the game again";
      ASSERT_EQ(showGame(), 0);
    }
    EXPECT_TRUE(draws(30s)) << "the game no longer draws; it shows " << shot.CountNear(kMagenta, 8)
                            << " pixels of the other window's picture";

    ASSERT_EQ(xdotool("mousemove --sync 100 700 click 1"), 0);
    EXPECT_TRUE(draws(30s)) << "the game no longer draws after a click into it";
    ASSERT_FALSE(run.Wait(0ms)) << run.Err();
    ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
    ASSERT_TRUE(run.Wait(30s)) << "the game did not end";
  }
}

// A player who starts the game full screen under a window manager that gives
// the focus to the window under the pointer (twm) finds the game on the
// screen, drawing and with the keyboard, wherever the pointer rests: in the
// middle, over the window the game opens in; near the top left corner, where
// twm first shows that window; or near the bottom right corner, which only the
// full-screen window reaches. The game's own change to full screen must not
// take the window from under the pointer on the way, or twm takes the focus
// with it and the game, full screen, minimises itself to an icon. A first
// start plays full screen.
TEST_F(ProgramProcessTest, OnADisplayAFullScreenGameStartedUnderTwmStaysOnTheScreenWhereverThePointerIs) {
  using namespace std::chrono_literals;
  const struct {
    const char* name;
    int x, y;
  } pointers[] = {
      {"in the middle of the screen", 512, 384},
      {"near the top left corner", 100, 100},
      {"near the bottom right corner", 1000, 740},
  };
  fixture::x11::Server server;
  ASSERT_FALSE(server.Display().empty()) << server.Why();
  const std::string display = server.Display();
  const fixture::x11::Connection x(display.c_str());
  ASSERT_TRUE(x.IsOpen());
  Twm twm(root_, display);
  ASSERT_TRUE(twm.Started()) << "twm could not be started (install the twm package)";
  ASSERT_TRUE(WaitUntil(20s, [&] { return x.HasWindowManager(); })) << twm.Err();
  for (const auto& pointer : pointers) {
    SCOPED_TRACE(pointer.name);
    ASSERT_EQ(Xdotool(display, "mousemove --sync " + std::to_string(pointer.x) + " " + std::to_string(pointer.y)), 0)
        << "xdotool could not be run (install the xdotool package)";
    fs::remove_all(root_ / "xdg");
    ProgramRun run(root_, "start", 5, false, "DISPLAY=" + display);
    ASSERT_TRUE(Running(run)) << run.Err();
    fixture::x11::WindowPixels shot;
    EXPECT_TRUE(Draws(x, shot, 60s)) << "the game does not draw on the screen"
                                     << (x.FindWindow("Fennicks") != 0 && x.FindViewableWindow("Fennicks") == 0
                                             ? ": it is an icon"
                                             : "");
    // Settled after its start: still there, and the keys go to it.
    std::this_thread::sleep_for(1s);
    const fixture::x11::WindowId game = x.FindViewableWindow("Fennicks");
    EXPECT_NE(game, 0u) << "the game became an icon";
    EXPECT_EQ(x.FocusedWindow(), game);
    if (game != 0) EXPECT_TRUE(Draws(x, shot, 30s)) << "the game no longer draws";
    ASSERT_FALSE(run.Wait(0ms)) << run.Err();
    ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
    ASSERT_TRUE(run.Wait(30s)) << "the game did not end";
  }
}

}  // namespace
