// Start-up and shutdown of the game on the generated data set, headless:
// the way to a running game, each failure that ends start-up with its log
// line, and what goes on without sound or display modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "GameRig.h"
#include "fixtures/fs/HostNames.h"
#include "fixtures/fs/PakWriter.h"
#include "fennicks/datagen/SampleLevels.h"
#include "bass/loopback.h"
#include "crt/codepage.h"
#include "crt/rand.h"
#include "fennicks/app/CrashReport.h"
#include "fennicks/app/DebugKeys.h"
#include "fennicks/app/GameApplication.h"
#include "fennicks/app/ProcessGuard.h"
#include "fennicks/app/StartupFailure.h"
#include "game/core/Music.h"
#include "game/core/Paths.h"
#include "game/core/Profiles.h"
#include "game/core/Settings.h"
#include "game/level/Level.h"
#include "game/screens/NewProfileScreen.h"
#include "game/ui/Screen.h"
#include "kengine/app/KApplication.h"
#include "kengine/app/MainLoop.h"
#include "kengine/input/KInput.h"
#include "kengine/sound/SoundSystem.h"
#include "kengine/sprite/Sprite.h"
#include "win32/backend.h"
#include "win32/headless.h"
#include "windows.h"

namespace {

using gametest::GameRig;
namespace fs = std::filesystem;

// No sound device unless a test asks for the loopback: OpenAL Soft reads its
// driver list once, before the first device is opened.
const bool noAudioDevice = [] { return setenv("ALSOFT_DRIVERS", "no-such-driver", 1) == 0; }();

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// `text` with its "{}" made the folder's path.
std::string InFolder(std::string text, const fs::path& folder) {
  if (const std::size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, folder.string());
  return text;
}

struct FailureCase {
  const char* name;
  void (*change)(GameRig& rig);
  const char* reason;              // what the player is told; {} is the program's folder
  std::vector<const char*> lines;  // in this order in the log
  bool reachesMachineReport = true;
};

const FailureCase kFailures[] = {
      {"no settings", [](GameRig& r) { r.files.erase("Data\\Settings.xml"); },
       "the settings file {}/Data/Settings.xml is missing or cannot be read",
       {"\nFailed to load game configuration.\n"}, false},
      {"settings of another root", [](GameRig& r) { r.files["Data\\Settings.xml"] = "<Config/>"; },
       "the settings file {}/Data/Settings.xml is missing or cannot be read",
       {"\nFailed to load game configuration.\n"}, false},
      {"an intro without its name",
       [](GameRig& r) { r.files["Data\\Settings.xml"] = "<Settings><Intros><Flash/></Intros></Settings>"; },
       "the settings file {}/Data/Settings.xml is missing or cannot be read",
       {"\nFailed to load game configuration.\n"}, false},
      {"no script program", [](GameRig& r) { r.files.erase("Scripts.prg"); },
       "the script program Scripts.prg is missing or cannot be loaded",
       {"Error: Could not load program 'Scripts.prg'.\n", "Failed to load scripts."}, false},
      {"a natives table one short",
       [](GameRig& r) { r.files["Scripts.prg"] = fennicks::datagen::MakeScriptProgram(414); },
       "the script program Scripts.prg is missing or cannot be loaded",
       // The sample program calls native 415: the loader refuses it before the game counts the table.
       {"Error: Program native index out of range.", "Failed to load scripts."}, false},
      {"a display mode refused", [](GameRig& r) { r.device.refuseMode = true; },
       "the display modes could not be read",
       {"An error occured while enumerating video modes."}},
      {"the profile's mode refused", [](GameRig&) { GameRig::Journal().setModeResult = false; },
       "the display mode could not be set",
       {"Cant initialize render.", "\nCant set video mode.\n"}},
      {"no materials", [](GameRig& r) { std::erase_if(r.files, [](const auto& f) { return f.first.starts_with("Data\\Materials\\"); }); },
       "the prefabs or materials could not be loaded",
       {"\nCant load resources.\n"}},
      {"a background missing", [](GameRig& r) { r.files.erase("Data\\Gfx\\Ui\\Background3.tga"); },
       "the interface (fonts, pictures or texts) could not be loaded",
       {"KMaterial::LoadTexture(): Texture 'Data\\Gfx\\Ui\\Background3.tga' not found.\n",
        "\nGui initialization fault.\n"}},
      {"a background that is not a picture", [](GameRig& r) { r.files["Data\\Gfx\\Ui\\Background3.tga"] = "not a picture"; },
       "the interface (fonts, pictures or texts) could not be loaded",
       {"KMaterial::LoadTexture(): Texture 'Data\\Gfx\\Ui\\Background3.tga' cannot be decoded.\n",
        "\nGui initialization fault.\n"}},
      {"no level playable", [](GameRig& r) { for (const auto* l : fennicks::datagen::sample::kLevels) r.files.erase(l->file); },
       "the level list {}/Data/Levels.xml is missing or holds no playable level",
       {"\nError: level file 'Data\\Levels\\meadow.lvl' not found.\n",
        "\nCritical error: no levels available to play.\n"}},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartupFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailure, EndsStartUpWithItsMessageAndShutsDownCleanly) {
  ASSERT_TRUE(noAudioDevice);
  const FailureCase& c = GetParam();
  {
    GameRig rig;
    c.change(rig);
    // The player's scores from earlier runs.
    const std::string shared =
        "<Profiles><TopScores><Record playerUid='1' playerName='Ann' score='500'/></TopScores></Profiles>";
    std::filesystem::create_directories(rig.UserFolder());
    fixtures::WriteFileBytes(rig.UserFolder() / "Profiles.xml", shared);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(rig.Start());
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // The player is told why and where the logs are, on the terminal and in
    // a box (only recorded here: the window layer runs headless).
    const std::string told = "Fennicks could not start: " + InFolder(c.reason, rig.Folder()) +
                             ".\nThe log files (Game.log, Render.log) are in " + rig.UserFolder().string() + "\n";
    EXPECT_NE(printed.find(told), std::string::npos) << printed;
    const auto boxes = headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Fennicks");
    EXPECT_EQ(boxes[0].text, told);
    EXPECT_EQ(boxes[0].type, UINT(MB_OK | MB_ICONERROR));
    rig.Stop();
    // Profiles never read are never written: the file keeps what it held.
    if (!c.reachesMachineReport) EXPECT_EQ(fixtures::ReadFileBytes(rig.UserFolder() / "Profiles.xml"), shared);
    const std::string log = rig.Log();
    std::size_t at = 0;
    for (const char* line : c.lines) {
      at = log.find(line, at);
      ASSERT_NE(at, std::string::npos) << "missing: " << line << "\nlog:\n" << log;
    }
    // Start-up stopped there: the processor report comes after the scripts.
    EXPECT_EQ(log.find("Detecting CPU") != std::string::npos, c.reachesMachineReport);
    EXPECT_EQ(KEngine::renderDevice, nullptr);
    EXPECT_EQ(GameRig::Journal().liveObjects, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Startup, StartupFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The player is told which file was looked for, as a path to paste.
TEST(Startup, ALevelListThatDoesNotLoadEndsStartUp) {
  GameRig rig;
  rig.files.erase("Data\\Levels.xml");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(rig.Start());
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("Fennicks could not start: the level list " + (rig.Folder() / "Data" / "Levels.xml").string() +
                         " is missing or holds no playable level.\n"),
            std::string::npos)
      << printed;
  rig.Stop();
  EXPECT_EQ(rig.Log().find("Critical error"), std::string::npos);
}

// A reason is code-page text like all of the game's; the terminal is the
// host's and shows it in UTF-8, while the box takes it as the program passed it
// (the window layer shows it).
TEST(Startup, AReasonInTheCodePageIsPrintedAsUtf8) {
  headless::Reset();
  // Pe-io-te-er: CF B8 F2 F0 in the code page.
  ::testing::internal::CaptureStderr();
  fennicks::game::ReportStartupFailure("the profile \xCF\xB8\xF2\xF0 cannot be read", nullptr);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed.rfind("Fennicks could not start: the profile \xD0\x9F\xD1\x91\xD1\x82\xD1\x80 cannot be read.\n", 0), 0u)
      << printed;
  const auto boxes = headless::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("Fennicks could not start: the profile \xCF\xB8\xF2\xF0 cannot be read.\n", 0), 0u);
  headless::Reset();
}

// A file where the game's folder belongs: nothing could be kept, so start-up
// ends and says where, with no log folder to point at.
TEST(Startup, AFileInPlaceOfTheUserFolderEndsStartUp) {
  for (const char* blocked : {"KestrumGames", "KestrumGames/Fennicks"}) {
    SCOPED_TRACE(blocked);
    GameRig rig;
    const fs::path file = rig.Folder() / "xdg" / blocked;
    fs::create_directories(file.parent_path());
    fixtures::WriteFileBytes(file, "not a folder");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(rig.Start());
    const std::string printed = ::testing::internal::GetCapturedStderr();
    const std::string told = "Fennicks could not start: no user folder could be made at " + rig.UserFolder().string() +
                             ":\nthe file " + file.string() + " is in the way.\n";
    EXPECT_NE(printed.find(told), std::string::npos) << printed;
    EXPECT_EQ(printed.find("The log files"), std::string::npos) << printed;
    const auto boxes = headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, told);
    rig.Stop();
    EXPECT_EQ(fixtures::ReadFileBytes(file), "not a folder");
  }
}

TEST(Startup, TheGameStartsReportsTheMachineRunsFramesAndShutsDown) {
  GameRig rig;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  EXPECT_TRUE(headless::MessageBoxes().empty());
  const std::string log = rig.Log();
  const std::size_t cpu = log.find("\nDetecting CPU...\n  VendorID : ");
  const std::size_t features = log.find("\n  Features :", cpu);
  const std::size_t renderer = log.find("\nInitializing the renderer...\n  Graphics API : SDL2", features);
  const std::size_t window = log.find("\nCreate window... SUCCESS\n\nInitialize render... SUCCESS\n", renderer);
  EXPECT_NE(cpu, std::string::npos);
  EXPECT_NE(features, std::string::npos);
  EXPECT_NE(renderer, std::string::npos);
  EXPECT_NE(window, std::string::npos) << log;
  EXPECT_EQ(Count(log, "\nCant init sound device.\n"), 1u);  // and the game goes on
  EXPECT_EQ(KEngine::soundSystem, nullptr);
  // The window is titled from the localised texts.
  win32::WindowState state;
  ASSERT_TRUE(win32::GetWindowState(rig.Window(), state));
  EXPECT_EQ(state.title, "Fennicks");
  rig.Frames(5);
  EXPECT_EQ(GameRig::Journal().Count("Render"), 5u);
  rig.Stop();
  EXPECT_EQ(GameRig::Journal().liveObjects, 0);
  // The profiles were saved into the XDG data folder.
  EXPECT_TRUE(fs::exists(rig.UserFolder() / "Profiles.xml"));
  EXPECT_EQ(fennicks::game::currentProfile, nullptr);
}

// A clean start on the generated data, through the intro to the first-run
// dialog and shut down, logs its report and nothing else: every script function and
// variable the engine and the game look up by name (the hero prefabs' at
// start-up among them) is in the program, and every file is there. The only
// other lines are the machine's: no sound device and no joystick here.
TEST(Startup, ACleanStartOfTheGeneratedDataLogsOnlyItsReport) {
  GameRig rig;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  rig.Frames(600);  // the intro's 7.5 s
  bool dialog = false;
  for (fennicks::game::Screen* s = fennicks::game::OpenScreenList.Head(); s; s = fennicks::game::ScreenList::Next(s))
    dialog |= dynamic_cast<fennicks::game::NewProfileScreen*>(s) != nullptr;
  EXPECT_TRUE(dialog) << "the first-run dialog is not open";
  rig.Stop();
  const char* const report[] = {
      "---- Initializing file system ----", "LoadPakFiles: ", " data files loaded.", "Detecting CPU...",
      "  VendorID : ", "  Model    : ", "  Stepping : ", "  Features :", "Initializing the renderer...",
      "  Graphics API : SDL2", "  Device       : ", "Create window... SUCCESS", "Initialize render... SUCCESS",
      "KObject::LoadPrefabs(): ", "Cant init sound device.", "KInput::Init(): Joystick not found."};
  std::istringstream log(rig.Log());
  std::vector<std::string> others;
  for (std::string line; std::getline(log, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool reported = line.empty() || std::any_of(std::begin(report), std::end(report), [&](const char* r) {
      return line.find(r) != std::string::npos;
    });
    if (!reported) others.push_back(line);
  }
  EXPECT_TRUE(others.empty()) << ::testing::PrintToString(others);
}

// SIGTERM while the window is minimised: the loop waits for a message and runs
// no frame, and the stop request must still wake it, so that the game ends as
// the quit question's Yes ends it, with its save. Headless, a wait that nothing
// answers would end in a quit of its own, counted as starved.
TEST(Shutdown, AStopRequestWakesTheMinimisedLoopAndTheGameSaves) {
  GameRig rig;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  rig.Frames(2);
  SendMessageA(rig.Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(IsIconic(rig.Window()));
  ASSERT_FALSE(fs::exists(rig.UserFolder() / "Profiles.xml"));
  const std::size_t rendered = GameRig::Journal().Count("Render");
  fennicks::game::InstallQuitSignals();
  int waits = 0;
  headless::SetIdleHook([&] {
    if (++waits == 1) std::raise(SIGTERM);
  });
  KEngine::RunMainLoop(rig.Params());
  fennicks::game::RestoreDefaultQuitSignals();
  EXPECT_EQ(headless::StarvedWaits(), 0);
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(KEngine::quitRequested);
  EXPECT_EQ(GameRig::Journal().Count("Render"), rendered);  // no frame while minimised
  rig.Stop();  // what the entry does once its loop has returned
  EXPECT_TRUE(fs::exists(rig.UserFolder() / "Profiles.xml")) << "the shutdown saved nothing";
}

// The bounds a level set stay with the process; a new start begins again
// from the (-5000, -5000) to (5000, 5000) square.
TEST(Startup, EachStartBeginsWithTheDefaultWorldBounds) {
  {
    GameRig rig;
    ASSERT_TRUE(rig.Start()) << rig.Log();
    fennicks::game::worldMin = {-10.0f, -20.0f};
    fennicks::game::worldMax = {30.0f, 40.0f};
  }
  GameRig rig;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  EXPECT_EQ(fennicks::game::worldMin.x, -5000.0f);
  EXPECT_EQ(fennicks::game::worldMin.y, -5000.0f);
  EXPECT_EQ(fennicks::game::worldMax.x, 5000.0f);
  EXPECT_EQ(fennicks::game::worldMax.y, 5000.0f);
}

TEST(Startup, WithASoundDeviceTheMainMenuMusicPlaysUnlessTheSettingsSayNo) {
  bass::UseLoopback(true);
  {
    GameRig rig;
    ASSERT_TRUE(rig.Start()) << rig.Log();
    EXPECT_EQ(rig.Log().find("Cant init sound device"), std::string::npos);
    ASSERT_NE(KEngine::soundSystem, nullptr);
    EXPECT_NE(fennicks::game::musicChannel, nullptr);
    // Deactivation pauses, activation resumes, once.
    fennicks::game::gameApplication.OnDeactivate();
    EXPECT_FALSE(fennicks::game::soundRunning);
    fennicks::game::gameApplication.OnActivate();
    EXPECT_TRUE(fennicks::game::soundRunning);
    rig.Stop();
    EXPECT_EQ(KEngine::soundSystem, nullptr);
    EXPECT_EQ(fennicks::game::musicChannel, nullptr);
  }
  {
    GameRig rig;
    std::string& settings = rig.files["Data\\Settings.xml"];
    settings.replace(settings.find("noMusic=\"0\""), 11, "noMusic=\"5\"");
    ASSERT_TRUE(rig.Start()) << rig.Log();
    EXPECT_NE(KEngine::soundSystem, nullptr);
    EXPECT_EQ(fennicks::game::musicChannel, nullptr);
  }
  bass::UseLoopback(false);
}

TEST(Startup, NoDisplayModesStillGiveAWindow) {
  GameRig rig;
  rig.device.modeCount = 0;
  EXPECT_TRUE(rig.Start()) << rig.Log();
  rig.Frames(2);
}

TEST(Startup, DebugModeFollowsTheTokenInAnyCase) {
  struct Case {
    std::vector<std::string> args;
    bool debug;
  } cases[] = {{{}, false}, {{"-DeBuG"}, true}, {{"level", "-debug"}, true}, {{"-debugging"}, false}};
  for (const Case& c : cases) {
    GameRig rig;
    rig.args = c.args;
    ASSERT_TRUE(rig.Start());
    EXPECT_EQ(fennicks::game::debugMode, c.debug);
    EXPECT_EQ(KEngine::DebugMarkers, c.debug);
  }
}

TEST(Startup, DebugKeysToggleTheOverlayAndF10Quits) {
  GameRig rig;
  rig.args = {"-debug"};
  ASSERT_TRUE(rig.Start());
  using KEngine::input;
  input.OnKeyDown(0x51);  // Q
  rig.Frames(1);
  EXPECT_TRUE(fennicks::game::debugOverlayVisible);
  rig.Frames(1);  // held, not repeated: no second toggle
  EXPECT_TRUE(fennicks::game::debugOverlayVisible);
  input.OnKeyUp(0x51);
  input.OnKeyDown(0x42);  // B
  rig.Frames(1);
  EXPECT_TRUE(KEngine::ShowDebugMarkers);
  input.OnKeyUp(0x42);
  EXPECT_FALSE(KEngine::quitRequested);
  input.OnKeyDown(0x79);  // F10
  rig.Frames(1);
  EXPECT_TRUE(KEngine::quitRequested);
  input.OnKeyUp(0x79);
}

TEST(Startup, TheLevelCheatOpensEveryLevelOnceAndMarksTheProfile) {
  GameRig rig;
  ASSERT_TRUE(rig.Start());
  using KEngine::input;
  auto* profile = fennicks::game::currentProfile;
  ASSERT_NE(profile, nullptr);
  profile->levelsCompleted = 0;
  profile->cheatUsed = false;
  input.OnKeyDown(123);  // F12 alone: nothing
  rig.Frames(1);
  EXPECT_EQ(profile->levelsCompleted, 0);
  for (std::uint32_t key : {16u, 17u, 18u}) input.OnKeyDown(key);
  rig.Frames(3);
  EXPECT_EQ(profile->levelsCompleted, std::ssize(fennicks::datagen::sample::kLevels));
  EXPECT_TRUE(profile->cheatUsed);
  for (std::uint32_t key : {16u, 17u, 18u, 123u}) input.OnKeyUp(key);
}

// A new profile's uid is the generator's first two values after the seed:
// x = x * 214013 + 2531011, each value (x >> 16) & 0x7FFF, the first one
// shifted up by 16.
std::uint32_t FirstUidAfter(std::uint32_t seed) {
  std::uint32_t x = seed;
  std::uint32_t values[2];
  for (std::uint32_t& v : values) {
    x = x * 214013u + 2531011u;
    v = (x >> 16) & 0x7FFFu;
  }
  return (values[0] << 16) | values[1];
}

// Start-up seeds the generator the game draws from with the clock's
// milliseconds, so starts at other times make other players: the first start's
// guest (no profile yet) has the uid the seed gives.
TEST(Startup, StartsAtOtherTimesDrawOtherUidsFromTheClocksSeed) {
  std::vector<std::uint32_t> uids;
  for (const DWORD start : {1000u, 86'400'123u}) {
    GameRig rig;
    headless::UseTestClock(start);
    crt::srand(1);  // where a new process's generator starts
    ASSERT_TRUE(rig.Start()) << rig.Log();
    ASSERT_NE(fennicks::game::currentProfile, nullptr);
    ASSERT_TRUE(fennicks::game::currentProfile->guest);
    EXPECT_EQ(fennicks::game::currentProfile->uid, FirstUidAfter(start)) << start;
    uids.push_back(fennicks::game::currentProfile->uid);
  }
  EXPECT_NE(uids[0], uids[1]);
}

// A hand-edited size no window can have would stop start-up at the device:
// the profile's mode becomes one the device takes before it is set, and stays
// so. Full screen that is a listed mode; a window keeps any size it can have.
TEST(Startup, TheProfilesModeIsOneTheDeviceTakesBeforeItIsSet) {
  const struct {
    const char* video;  // attributes of VideoOptions
    std::int32_t width, height, depth;
    const char* logged;  // null: no change logged
  } cases[] = {
      {"fullscreen='0' width='-800' height='-600' colorDepth='32'", 800, 600, 32,
       "Profile 'Edited': window size -800 x -600 is out of range; 800 x 600 is used."},
      {"fullscreen='0' width='1000' height='700' colorDepth='32'", 1000, 700, 32, nullptr},
      {"fullscreen='1' width='1000' height='700' colorDepth='32'", 1024, 768, 32,
       "Profile 'Edited': video mode 1000 x 700 x 32 is not listed; 1024 x 768 x 32 is used."},
      {"fullscreen='1' width='800' height='600' colorDepth='0'", 800, 600, 16,
       "Profile 'Edited': video mode 800 x 600 x 0 is not listed; 800 x 600 x 16 is used."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.video);
    GameRig rig;
    fs::create_directories(rig.UserFolder() / "Profiles");
    fixtures::WriteFileBytes(rig.UserFolder() / "Profiles" / "Edited.xml",
                             std::string("<Edited><VideoOptions ") + c.video + "/></Edited>");
    ASSERT_TRUE(rig.Start()) << rig.Log();
    const fennicks::game::PlayerProfile* p = fennicks::game::currentProfile;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::u16string(p->name.View()), u"Edited");
    EXPECT_EQ(p->width, c.width);
    EXPECT_EQ(p->height, c.height);
    EXPECT_EQ(p->colorDepth, c.depth);
    if (c.logged != nullptr)
      EXPECT_NE(rig.Log().find(c.logged), std::string::npos) << rig.Log();
    else
      EXPECT_EQ(rig.Log().find("Profile 'Edited'"), std::string::npos) << rig.Log();
    rig.Stop();
    const std::string saved = fixtures::ReadFileBytes(rig.UserFolder() / "Profiles" / "Edited.xml");
    EXPECT_NE(saved.find("width = \"" + std::to_string(c.width) + "\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("height = \"" + std::to_string(c.height) + "\""), std::string::npos) << saved;
  }
}

TEST(UserFolder, IsTheXdgDataFolderOrTheCurrentFolder) {
  fixtures::ScratchFolder scratch;
  const std::string xdg = (scratch.Path() / "data").string();
  const std::string tooLong = xdg + "/" + std::string(200, 'x');
  struct Case {
    const char* name;
    std::string xdgValue;  // "" unsets it
    std::string home;
    std::string expected;
    std::string failure;
  } cases[] = {
      {"XDG set", xdg, "", xdg + "\\KestrumGames\\Fennicks\\", ""},
      {"home only", "", scratch.Path().string(), scratch.Path().string() + "/.local/share\\KestrumGames\\Fennicks\\", ""},
      {"neither a relative XDG nor a relative HOME is used", "relative/data", "relative/home", ".\\", ""},
      // 260 characters with "KestrumGames\Fennicks\LastCrash.log" would not
      // fit: start-up ends, and no folder stands in for it.
      {"too long", tooLong, "", tooLong + "\\KestrumGames\\Fennicks\\",
       "the path of the user folder is too long for the game:\n" + tooLong +
           "/KestrumGames/Fennicks\n(XDG_DATA_HOME can name a shorter folder)"},
  };
  const char* savedHome = std::getenv("HOME");
  const std::string home = savedHome ? savedHome : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.xdgValue.empty()) unsetenv("XDG_DATA_HOME"); else setenv("XDG_DATA_HOME", c.xdgValue.c_str(), 1);
    if (c.home.empty()) unsetenv("HOME"); else setenv("HOME", c.home.c_str(), 1);
    fennicks::game::ResetUserFolderForTests();
    ::testing::internal::CaptureStderr();
    fennicks::game::InitUserFolder();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(fennicks::game::appDataFolder, c.expected);
    EXPECT_EQ(fennicks::game::UserFolderFailure(), c.failure);
    // The player learns where the files went when it is not the usual place.
    EXPECT_EQ(printed, c.expected == ".\\" ? "fennicks: no user data folder was found; the log and profiles are kept in " +
                                                  scratch.Path().string() + "\n"
                                            : "");
    if (c.expected != ".\\") {
      std::string host = c.expected;
      for (char& ch : host)
        if (ch == '\\') ch = '/';
      EXPECT_EQ(fs::is_directory(host), c.failure.empty());
    }
  }
  // Nothing of the chain is made, the shell's folder included.
  EXPECT_FALSE(fs::exists(fs::path(tooLong)));
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  fennicks::game::ResetUserFolderForTests();
}

// Every kind of name in the data folder's path, through XDG_DATA_HOME and
// through HOME: the game's folder is made and used where the host has it, a
// namesake beside it untouched. A path whose form in the code page is too
// long for the game ends start-up, naming it, and nothing is made for it.
TEST(UserFolder, EveryNameIsUsedWhereTheHostHasIt) {
  const char* savedHome = std::getenv("HOME");
  const std::string home = savedHome ? savedHome : "";
  for (const auto& [name, namesake] : fixtures::HostNamesAndOneTooLong()) {
    for (const bool throughXdg : {true, false}) {
      SCOPED_TRACE(crt::CodePageToUtf8(crt::HostToCodePage(name)) + (throughXdg ? " in XDG_DATA_HOME" : " in HOME"));
      fixtures::ScratchFolder scratch;
      const fs::path user = scratch.Path() / name;
      if (!namesake.empty()) fs::create_directories(scratch.Path() / namesake);
      if (throughXdg) setenv("XDG_DATA_HOME", (user / "data").c_str(), 1); else unsetenv("XDG_DATA_HOME");
      setenv("HOME", throughXdg ? "/home/elsewhere" : user.c_str(), 1);
      const fs::path game = (throughXdg ? user / "data" : user / ".local" / "share") / "KestrumGames" / "Fennicks";
      fennicks::game::ResetUserFolderForTests();
      ::testing::internal::CaptureStderr();
      fennicks::game::InitUserFolder();
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
      if (name == fixtures::NameTooLongForTheCodePage()) {
        EXPECT_EQ(fennicks::game::UserFolderFailure(),
                  "the path of the user folder is too long for the game:\n" + crt::HostToCodePage(game.string()) +
                      "\n(XDG_DATA_HOME can name a shorter folder)");
        EXPECT_FALSE(fs::exists(user));
        EXPECT_STREQ(fennicks::game::CrashReportHostPath(), "");
        continue;
      }
      EXPECT_EQ(fennicks::game::UserFolderFailure(), "");
      EXPECT_FALSE(fennicks::game::UserFolderIsCurrentFolder());
      EXPECT_EQ(fennicks::game::appDataFolder, crt::HostToCodePage(game.parent_path().parent_path().string()) +
                                                   "\\KestrumGames\\Fennicks\\");
      EXPECT_TRUE(fs::is_directory(game));
      EXPECT_EQ(fennicks::game::CrashReportHostPath(), (game / "LastCrash.log").string());
      if (!namesake.empty()) EXPECT_TRUE(fs::is_empty(scratch.Path() / namesake));
    }
  }
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  fennicks::game::ResetUserFolderForTests();
}

// A user folder the game cannot name its files in: start-up ends and says
// which folder, and nothing stands in for it (no crash report, no lock).
TEST(Startup, AUserFolderTooLongForTheGameEndsStartUpNamingIt) {
  GameRig rig;
  const fs::path data = rig.Folder() / "xdg" / std::string(200, 'x');
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(rig.Start());
  const std::string printed = ::testing::internal::GetCapturedStderr();
  const std::string told = "Fennicks could not start: the path of the user folder is too long for the game:\n" +
                           (data / "KestrumGames" / "Fennicks").string() +
                           "\n(XDG_DATA_HOME can name a shorter folder).\n";
  EXPECT_EQ(printed, told);
  const auto boxes = headless::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, told);
  EXPECT_STREQ(fennicks::game::CrashReportHostPath(), "");
  rig.Stop();
  EXPECT_FALSE(fs::exists(data));
  EXPECT_FALSE(fs::exists(rig.Folder() / "Game.lock"));
  EXPECT_FALSE(fs::exists(rig.Folder() / "LastCrash.log"));
}

}  // namespace
