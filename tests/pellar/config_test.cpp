/*
 * Checks how the driver turns registry strings into its options while attaching, and what attach
 * and detach leave behind. A test writes values under the driver's key or the program's own key,
 * attaches, and compares a copy of the options with the expected numbers. The program's key is
 * found through the module file name, so that name is part of the set-up. The last two tests work
 * without the fixture and look at a failed SDL start and at the mark that tells the GUI thread
 * from others.
 */
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "PellarFixture.h"

namespace {

using pellar_test::kAppDefaults;
using pellar_test::kDriverKey;

// Any key text other than "app" means the driver's key.
struct Value {
  std::string key;  // "driver" or "app"
  std::string name;
  std::string text;
};

// The program part has to equal the file name that SetUp gives the module, or the driver looks
// under another key and finds nothing.
std::string AppKey() { return std::string(kAppDefaults) + "\\Fennicks.exe\\pellar"; }

// Adds the terminator that registry strings normally carry; a test of unterminated data has to
// call SetRegistryValue itself.
void Store(const std::vector<Value>& values) {
  for (const Value& v : values) {
    wine::testing::SetRegistryValue(v.key == "app" ? AppKey() : kDriverKey, v.name, v.text + '\0');
  }
}

// Does not attach in SetUp, so a test can write its values first and attach several times with
// different ones.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pellar_test::ResetHost();
    wine::testing::SetModuleFileNames("C:\\Games\\Fennicks\\Fennicks.exe", "");
  }
  // Attaches, keeps the options and the log, detaches.
  DriverOptions Attach(wine::DebugCapture* log = nullptr) {
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros need a function that returns
    // void.
    EXPECT_TRUE(PELLAR_Init(nullptr, DLL_PROCESS_ATTACH, nullptr));
    // The display's own size and depth are copied while the driver is still attached; tests use
    // them as the expected defaults, so they are valid only after Attach has run.
    display_w = video_info->current_w;
    display_h = video_info->current_h;
    display_bpp = video_info->vfmt->BitsPerPixel;
    DriverOptions options = pellaroptions;
    requested = {PELLAR_VidMode_width, PELLAR_VidMode_height, PELLAR_VidMode_bpp, int(PELLAR_VidMode_flags)};
    // Checked before the detach, so set-up itself must have closed the keys it opened.
    EXPECT_EQ(wine::testing::OpenRegistryHandles(), 0);
    PELLAR_Init(nullptr, DLL_PROCESS_DETACH, nullptr);
    return options;
  }
  int display_w = 0, display_h = 0, display_bpp = 0;
  std::vector<int> requested;
};

TEST_F(ConfigTest, NoKeysGiveTheDefaultsAndOneEnable3DLine) {
  wine::DebugCapture log;
  DriverOptions o = Attach();
  EXPECT_EQ(o.width, display_w);
  EXPECT_EQ(o.height, display_h);
  EXPECT_EQ(o.ScreenDepth, display_bpp);
  EXPECT_EQ(o.Fullscreen, 0);
  EXPECT_EQ(o.Enable3D, 1);
  EXPECT_EQ(o.NV_VAR, 1);
  EXPECT_EQ(o.ARB_VBO, 0);
  EXPECT_EQ(o.AGPVertexRam, 64);
  EXPECT_EQ(o.MouseWarping, 1);
  EXPECT_EQ(o.RecordSamplePeriod, 2000);
  // One sum covers six switches: it is zero when they are all off, given that none is negative.
  EXPECT_EQ(o.ShowFPS + o.ShowMem + o.ForceVSync + o.MultithreadedGL + o.RecordFPS + o.recording, 0);
  EXPECT_EQ(log.Count("You need Enable3D option in pellar setting of config file.  setting to default value of 1 \n",
                      "setup_options"),
            1);
  // With 3D: OpenGL flags and the GL attributes; the requested mode is the options'.
  EXPECT_EQ(requested, (std::vector<int>{display_w, display_h, display_bpp, 0x0A}));
  EXPECT_EQ(wine::testing::LoadedLibraries16(), std::vector<std::string>{"display"});
  // Attach has already detached by now, so these pointers handed to the host are expected to
  // outlast the detach.
  EXPECT_EQ(wine::PELLAR_hack_eventloop, &PELLAR_MainThreadEventLoop);
  EXPECT_EQ(wine::wine_pellar_lock, &lock_pellar);
}

struct Case {
  const char* what;
  std::vector<Value> values;
  int width, height, fullscreen;  // -1: the display's
  const char* error;              // expected error line, or null
};

TEST_F(ConfigTest, DesktopAndFullscreenTable) {
  // A refused Desktop value leaves what Fullscreen chose: "big" after Fullscreen 1 stays at 1,
  // while "800x0" on its own stays at 0. A valid size such as 800x600 turns fullscreen off again.
  const std::vector<Case> cases = {
      {"Desktop no: fullscreen at display size", {{"driver", "Desktop", "no"}}, -1, -1, 1, nullptr},
      {"Desktop 0: fullscreen", {{"driver", "Desktop", "0"}}, -1, -1, 1, nullptr},
      {"Desktop after Fullscreen wins",
       {{"driver", "Fullscreen", "1"}, {"driver", "Desktop", "800x600"}}, 800, 600, 0, nullptr},
      {"Desktop big is refused", {{"driver", "Fullscreen", "1"}, {"driver", "Desktop", "big"}}, -1, -1, 1,
       "Config value for 'Desktop' is invalid: big\n"},
      {"a zero height is refused", {{"driver", "Desktop", "800x0"}}, -1, -1, 0,
       "Config value for 'Desktop' is invalid: 800x0\n"},
      {"a zero width is refused", {{"driver", "Desktop", "0x600"}}, -1, -1, 1, nullptr},
      {"program key wins", {{"driver", "Desktop", "640x480"}, {"app", "Desktop", "1024x768"}}, 1024, 768, 0,
       nullptr},
      {"driver value applies when the program key lacks it",
       {{"app", "ShowFPS", "1"}, {"driver", "Desktop", "320x200"}}, 320, 200, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous row's values. The module name from SetUp is still needed for the rows
    // that use the program's key.
    wine::testing::ResetRegistry();
    Store(c.values);
    wine::DebugCapture log;
    DriverOptions o = Attach();
    EXPECT_EQ(o.width, c.width < 0 ? display_w : c.width);
    EXPECT_EQ(o.height, c.height < 0 ? display_h : c.height);
    EXPECT_EQ(o.Fullscreen, c.fullscreen);
    // A null error only means that the log is not checked for that row, not that it must be empty.
    if (c.error) {
      EXPECT_EQ(log.Count(c.error, "setup_options"), 1);
    }
  }
}

TEST_F(ConfigTest, SwitchesAndNumbers) {
  Store({{"driver", "NV_VAR", "yes"}, {"driver", "ARB_VBO", "no"}, {"driver", "AGPVertexRam", "32"},
         {"driver", "Enable3D", "0"}, {"driver", "MouseWarping", "0"}, {"driver", "MultithreadedGL", "2"},
         {"driver", "RecordSamplePeriod", "500"}, {"driver", "ScreenDepth", "16"}, {"app", "ShowFPS", "1"}});
  wine::DebugCapture log;
  DriverOptions o = Attach();
  // Both switches are stored inverted: "yes" gives 0 and "no" gives 1.
  EXPECT_EQ(o.NV_VAR, 0);
  EXPECT_EQ(o.ARB_VBO, 1);
  EXPECT_EQ(o.AGPVertexRam, 32);
  EXPECT_EQ(o.Enable3D, 0);
  EXPECT_EQ(o.MouseWarping, 0);
  EXPECT_EQ(o.MultithreadedGL, 2);
  EXPECT_EQ(is_multithreaded_gl_enabled, 1);
  EXPECT_EQ(o.RecordSamplePeriod, 500);
  EXPECT_EQ(o.ScreenDepth, 16);
  EXPECT_EQ(o.ShowFPS, 1);
  // Enable3D is present here, so even the line about its missing value must not appear.
  EXPECT_EQ(log.Messages().size(), 0u);
  EXPECT_EQ(requested[3], 0x04);  // without 3D: the plain flags
  for (const char* text : {"true", "T", "1x"}) {
    wine::testing::ResetRegistry();
    Store({{"driver", "NV_VAR", text}, {"driver", "ARB_VBO", text}});
    DriverOptions yes = Attach();
    // NV_VAR defaults to 1, so a 0 shows that the text was taken as a yes. ARB_VBO defaults to 0,
    // so its check alone would not show that.
    EXPECT_EQ(yes.NV_VAR, 0) << text;
    EXPECT_EQ(yes.ARB_VBO, 0) << text;
  }
}

// Both values bypass Store, which would have added a terminator.
TEST_F(ConfigTest, AValueWithoutTerminatorIsReadWithinItsBuffer) {
  // 300 digits and no terminator: longer than the reader's buffer, so it is not read.
  wine::testing::SetRegistryValue(kDriverKey, "AGPVertexRam", std::string(300, '7'));
  // 275 characters and no terminator: fills the buffer to its last byte.
  wine::testing::SetRegistryValue(kDriverKey, "RecordSamplePeriod", "12" + std::string(273, ' '));
  // The unread value leaves AGPVertexRam at its default of 64, while the one that just fits gives
  // 12 from its leading digits.
  DriverOptions o = Attach();
  EXPECT_EQ(o.AGPVertexRam, 64);
  EXPECT_EQ(o.RecordSamplePeriod, 12);
}

TEST_F(ConfigTest, KeyAndModuleFailuresFallBackToDefaults) {
  // ShowFPS defaults to 0, so in this test a 1 tells that the program's key was found and a 0 that
  // it was not.
  Store({{"app", "ShowFPS", "1"}});
  wine::testing::FailRegistryCreate(true);
  {
    wine::DebugCapture log;
    DriverOptions o = Attach();
    EXPECT_EQ(log.Count("Cannot create config registry key\n", "setup_options"), 1);
    EXPECT_EQ(o.ShowFPS, 1);  // the program key still opens
  }
  wine::testing::FailRegistryCreate(false);
  const std::pair<std::string, std::string> failures[] = {{"", "bad module"},
                                                          {"C:\\" + std::string(300, 'x'), "buffer too small"}};
  // With no usable module name the program's key cannot be located, so attach logs the reason and
  // goes on without it.
  for (const auto& [name, reason] : failures) {
    wine::testing::SetModuleFileNames(name, "");
    wine::DebugCapture log;
    DriverOptions o = Attach();
    EXPECT_EQ(o.ShowFPS, 0);
    EXPECT_EQ(log.Count("could not retrieve the module file name (reason: '" + reason + "')\n",
                        "setup_options"),
              1);
  }
  // The 16-bit task name comes first; a Unix path is cut at its last slash.
  wine::testing::SetModuleFileNames("C:\\other.exe", "/games/Fennicks.exe");
  // A 1 needs both rules: the second name must win over other.exe, and its directory must be
  // removed to leave Fennicks.exe.
  EXPECT_EQ(Attach().ShowFPS, 1);
}

TEST(DriverStartup, SdlFailureFailsAttachWithALogLine) {
  pellar_test::ResetHost();
  // Has to follow ResetHost, which sets the dummy driver.
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  wine::DebugCapture log;
  EXPECT_FALSE(PELLAR_Init(nullptr, DLL_PROCESS_ATTACH, nullptr));
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0].function, "PELLAR_Init");
  // Searching backwards from position 0 tests for a prefix only, since SDL's own error text
  // follows it.
  EXPECT_EQ(log.Messages()[0].text.rfind("could not start SDL: ", 0), 0u);
  EXPECT_EQ(wine::wine_pellar_lock, nullptr);
  EXPECT_EQ(wine::NtCurrentTeb()->driver_word, nullptr);
  EXPECT_TRUE(PELLAR_Init(nullptr, DLL_PROCESS_DETACH, nullptr));
}

TEST(DriverStartup, OnlyTheAttachingThreadIsMarkedAndDetachElsewhereKeepsTheMark) {
  pellar_test::ResetHost();
  ASSERT_TRUE(PELLAR_Init(nullptr, DLL_PROCESS_ATTACH, nullptr));
  EXPECT_TRUE(PELLAR_IsGUIThread());
  EXPECT_EQ(wine::ThreadIdOfHandle(hMainThread), wine::GetCurrentThreadId());
  void* mark = wine::NtCurrentTeb()->driver_word;
  // Starts as true so that the false expected later must have been written by the other thread.
  bool otherMarked = true;
  std::thread([&] {
    otherMarked = PELLAR_IsGUIThread();
    PELLAR_Init(nullptr, DLL_PROCESS_DETACH, nullptr);
  }).join();
  EXPECT_FALSE(otherMarked);
  EXPECT_EQ(wine::NtCurrentTeb()->driver_word, mark);
  // The detach ran on another thread and left this thread's mark in place, so the test frees the
  // block and clears the word; otherwise later tests on this thread would start out marked.
  wine::HeapFree(wine::GetProcessHeap(), 0, mark);
  wine::NtCurrentTeb()->driver_word = nullptr;
}

}  // namespace
