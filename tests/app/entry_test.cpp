// The program's entry run headless around the test application: start-up and
// its failures, the frame clock, messages, and ending the loop.
#include <gtest/gtest.h>
#include <unistd.h>
#include <climits>
#include <cmath>
#include <filesystem>
#include "LogFile.h"
#include "PrismelLoader.h"
#include "TestApplication.h"
#include "kengine/app/CommandLine.h"
#include "kengine/app/FrameClock.h"
#include "kengine/app/MainWindow.h"
#include "kengine/core/Exception.h"
#include "kengine/input/KInput.h"
#include "win32/headless.h"

using namespace KEngine;

namespace {

class Entry : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    headless::UseTestClock(1000);
    quitRequested = appActive = false;
    ASSERT_NE(PrismelModule(), nullptr);
    journal().Clear();
  }
  void TearDown() override {
    EXPECT_EQ(journal().liveObjects, 0);
    headless::Reset();
  }
  static prismel::Journal& journal() { return PrismelJournal(); }
  int Run(const char* commandLine = "") {
    std::string line = commandLine;
    return WinMain(reinterpret_cast<HINSTANCE>(0x400000), nullptr, line.data(), SW_SHOW);
  }
  // Ends the run after `frames` frames, advancing the clock by `ms` per frame.
  void QuitAfter(int frames, DWORD ms = 16) {
    app.onFrame = [=](int n) {
      headless::AdvanceClock(ms);
      if (n == frames) quitRequested = true;
    };
  }

  TestApplication app;
};

TEST_F(Entry, RunsFramesUntilQuitAndShutsDown) {
  QuitAfter(3);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(app.calls, (std::vector<std::string>{"Init", "OnActivate", "RegisterNatives", "Shutdown", "OnDeactivate"}));
  EXPECT_EQ(app.steps.size(), 3u);
  EXPECT_EQ(journal().Count("Render"), 3u);
  EXPECT_EQ(app.overlayCalls, 3);
  EXPECT_EQ(journal().calls.front().op, "CreateRenderDevice");
  EXPECT_EQ(journal().calls.front().args, std::vector<double>{0x1030});
  EXPECT_EQ(journal().Count("Release"), 1u);
  EXPECT_EQ(headless::TimerPeriodDepth(), 0);
  EXPECT_TRUE(headless::Sleeps().empty());  // active all along
  EXPECT_EQ(headless::StarvedWaits(), 0);
}

TEST_F(Entry, FrameClockSmoothsOverEightFrames) {
  QuitAfter(11, 16);
  ASSERT_EQ(Run(), 0);
  // Each frame moves the clock 16 ms, so pass n sees n - 1 such steps in its
  // window of eight (the history starts at 0).
  const float dt = 16 * 0.001f;
  for (int n = 1; n <= 11; ++n) {
    const float expected = static_cast<float>(std::min(n - 1, 8)) * dt * 0.125f;
    EXPECT_NEAR(app.steps[n - 1], expected, 1e-7f) << n;
  }
}

TEST_F(Entry, LongPauseIsClampedAndCountsAnEighthForEightFrames) {
  app.onFrame = [](int n) {
    headless::AdvanceClock(n == 2 ? 5000 : 10);
    if (n == 12) quitRequested = true;
  };
  ASSERT_EQ(Run(), 0);
  // Frame 3 is the first to see the pause, clamped to 0.1 s.
  for (int n = 11; n <= 12; ++n) EXPECT_NEAR(app.steps[n - 1], 0.01f, 1e-6f) << n;
  EXPECT_NEAR(app.steps[2], (0.1f + 0.01f) * 0.125f, 1e-6f);          // 0.1 and one 10 ms frame
  EXPECT_NEAR(app.steps[9], (0.1f + 7 * 0.01f) * 0.125f, 1e-6f);      // still in the mean
  EXPECT_NEAR(app.steps[10], 8 * 0.01f * 0.125f, 1e-6f);              // gone from it
}

TEST(FrameClockStep, WrapsAroundTheMillisecondClock) {
  FrameClock clock;
  clock.Start(0xFFFFFFF0u);
  EXPECT_NEAR(clock.Step(0x10u), 0.032f * 0.125f, 1e-8f);  // 32 ms across the wrap
  EXPECT_NEAR(clock.Step(0x10u), 0.032f * 0.125f, 1e-8f);  // a zero step still averages
  FrameClock first;
  first.Start(500);
  EXPECT_NEAR(first.Step(516), 0.016f / 8, 1e-9f);  // the first frame gets an eighth of its time
}

TEST_F(Entry, InactiveLoopSleepsBeforeEachFrame) {
  app.onFrame = [](int n) {
    if (n == 1) SetActiveWindow(nullptr);  // someone else has the activation
    if (n == 4) quitRequested = true;
  };
  ASSERT_EQ(Run(), 0);
  EXPECT_FALSE(appActive);
  EXPECT_EQ(headless::Sleeps(), (std::vector<DWORD>{30, 30, 30}));
  // The sleep is part of the frame's time: 30 ms per frame under the test clock.
  EXPECT_NEAR(app.steps[3], 3 * 0.030f * 0.125f, 1e-6f);
  EXPECT_EQ(app.calls[1], "OnActivate");
  EXPECT_EQ(app.calls[2], "RegisterNatives");
  EXPECT_EQ(app.calls[3], "OnDeactivate");
}

TEST_F(Entry, MessagesBecomeInputEvents) {
  KeyListener keys;
  CharListener chars;
  std::vector<KeyEvent> seen;
  std::u16string typed;
  app.onFrame = [&](int n) {
    HWND w = app.params->mainWindow;
    if (n == 1) {
      input.keyListeners.PushBack(&keys);
      input.charListeners.PushBack(&chars);
      PostMessageA(w, WM_KEYDOWN, 'A', 0);
      PostMessageA(w, WM_LBUTTONDOWN, 0, 0);
      PostMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(12, 34));
    }
    if (n == 2) {
      EXPECT_EQ(input.keys['A'], 1);
      EXPECT_EQ(input.keys[kKeyMouseLeft], 1);
      EXPECT_EQ(input.mouseX, 12);
      PostMessageA(w, WM_KEYUP, 'A', 0);
      PostMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, -30), 0);
    }
    if (n == 3) {
      for (KeyEvent e; keys.Read(e);) seen.push_back(e);
      for (char16_t c; chars.Read(c);) typed += c;
      quitRequested = true;
    }
  };
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(seen, (std::vector<KeyEvent>{{'A', 1}, {256, 1}, {'A', 0}, {260, 1}, {260, 0}}));
  EXPECT_EQ(typed, u"a");  // from the translated key-down
}

// A click or a tap that starts and ends between two frames is seen by a frame
// as down, then by the next as up; two taps in a row are two presses. The
// queue keeps its order, so what follows a held-back release waits too.
TEST_F(Entry, APressAndItsReleaseBetweenTwoFramesAreEachSeenByAFrame) {
  constexpr std::uint32_t kSpace = 0x20;  // the virtual key of Space
  KeyListener keys;
  std::vector<std::pair<int, int>> states;  // left button and Space, per frame
  app.onFrame = [&](int n) {
    HWND w = app.params->mainWindow;
    if (n > 1) states.emplace_back(input.keys[kKeyMouseLeft], input.keys[kSpace]);
    if (n == 1) {
      input.keyListeners.PushBack(&keys);
      PostMessageA(w, WM_LBUTTONDOWN, 0, 0);
      PostMessageA(w, WM_LBUTTONUP, 0, 0);
      PostMessageA(w, WM_KEYDOWN, kSpace, 0);
      PostMessageA(w, WM_KEYUP, kSpace, 0);
      PostMessageA(w, WM_KEYDOWN, kSpace, 0);
      PostMessageA(w, WM_KEYUP, kSpace, 0);
    }
    if (n == 6) quitRequested = true;
  };
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(states, (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {0, 0}, {0, 1}, {0, 0}}));
  std::vector<KeyEvent> seen;
  for (KeyEvent e; keys.Read(e);) seen.push_back(e);
  EXPECT_EQ(seen, (std::vector<KeyEvent>{{256, 1}, {256, 0}, {kSpace, 1}, {kSpace, 0}, {kSpace, 1}, {kSpace, 0}}));
}

TEST_F(Entry, QuitMessageStillRunsThePassThatTakesIt) {
  app.onFrame = [](int n) {
    if (n == 2) PostQuitMessage(0);
  };
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(app.steps.size(), 3u);
}

TEST_F(Entry, CloseEndsTheLoopAndLeavesTheWindowToShutdown) {
  app.onFrame = [&](int n) {
    if (n == 1) PostMessageA(app.params->mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (n == 2) {
      EXPECT_TRUE(quitRequested);  // the pass that took the close still runs its frame
      EXPECT_TRUE(IsWindow(app.params->mainWindow));
    }
  };
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(app.steps.size(), 2u);
  EXPECT_EQ(app.calls.back(), "OnDeactivate");  // Shutdown destroyed the window
}

TEST_F(Entry, CloseWhileMinimisedEndsTheProgram) {
  app.onFrame = [&](int n) {
    if (n == 2) {
      SendMessageA(app.params->mainWindow, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      PostMessageA(app.params->mainWindow, WM_CLOSE, 0, 0);
    }
  };
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(app.steps.size(), 2u);  // no frame while minimised
  EXPECT_EQ(headless::StarvedWaits(), 0);  // ended by the close, not by running dry
}

TEST_F(Entry, MinimisedLoopOnlyWaitsUntilRestored) {
  int waits = 0;
  app.onFrame = [&](int n) {
    if (n == 1) SendMessageA(app.params->mainWindow, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    if (n == 2) {
      EXPECT_TRUE(appActive);
      quitRequested = true;
    }
  };
  headless::SetIdleHook([&] {
    if (++waits == 3) PostMessageA(app.params->mainWindow, WM_SYSCOMMAND, SC_RESTORE, 0);
    else PostMessageA(app.params->mainWindow, WM_NULL, 0, 0);
  });
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(waits, 3);
  EXPECT_EQ(app.steps.size(), 2u);
}

TEST_F(Entry, EngineExceptionInAFrameIsLoggedAndTheLoopGoesOn) {
  app.onFrame = [](int n) {
    if (n == 2) throw Exception("Frame", "broken");
    if (n == 3) quitRequested = true;
  };
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(app.steps.size(), 3u);
  EXPECT_NE(ReadLogText(app.logPath).find("Frame: broken.\n"), std::string::npos);
}

TEST_F(Entry, FailedInitIsFollowedByShutdownAtEveryStep) {
  using Calls = std::vector<std::string>;
  struct Case {
    TestApplication::Step step;
    const char* line;
    Calls calls;
  } cases[] = {
      {TestApplication::Step::Window, "\nCant create window.\n", Calls{"Init", "Shutdown"}},
      {TestApplication::Step::Renderer, "\nCant initialize render.\n", Calls{"Init", "OnActivate", "Shutdown", "OnDeactivate"}},
      {TestApplication::Step::Viewport, "\nCant create viewport.\n", Calls{"Init", "OnActivate", "Shutdown", "OnDeactivate"}},
  };
  for (auto& c : cases) {
    headless::Reset();
    journal().Clear();
    app.calls.clear();
    app.failAt = c.step;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(app.calls, c.calls);  // no RegisterNatives, no frame
    EXPECT_TRUE(app.steps.empty());
    EXPECT_EQ(ReadLogText(app.logPath), c.line);
    EXPECT_FALSE(headless::IsClassRegistered(kWindowClassName));
    EXPECT_EQ(journal().Count("Release"), 1u);
    EXPECT_EQ(journal().liveObjects, 0);
  }
}

TEST_F(Entry, NullDeviceIsLoggedAndEndsBeforeInit) {
  journal().createReturnsNull = true;
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(app.calls.empty());
  EXPECT_EQ(ReadLogText(app.logPath), "Could not create the render device.\n");
}

// The engine's own report of a failed start-up: the reason is code-page text,
// the terminal shows UTF-8, and the box takes the text as it is.
TEST_F(Entry, AStartupFailureIsPrintedAsUtf8) {
  // Pe-io-te-er: CF B8 F2 F0 in the code page.
  ::testing::internal::CaptureStderr();
  app.ReportStartupFailure("no \xCF\xB8\xF2\xF0");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Could not start: no \xD0\x9F\xD1\x91\xD1\x82\xD1\x80.\n");
  const auto boxes = headless::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Could not start: no \xCF\xB8\xF2\xF0.\n");
}

TEST(EntryWithoutApplication, ReturnsOneAndStartsNothing) {
  headless::Reset();
  PrismelJournal().Clear();  // the tests before it in this process drew
  application = nullptr;
  std::string line = "-debug";
  EXPECT_EQ(WinMain(nullptr, nullptr, line.data(), SW_SHOW), 1);
  EXPECT_EQ(PrismelJournal().Count("CreateRenderDevice"), 0u);
}

TEST_F(Entry, CommandLineReachesTheStartUpRecordAndTheFolderIsTheProgramsOwn) {
  ASSERT_EQ(chdir("/"), 0);
  std::vector<std::string> argv;
  app.onFrame = [&](int) {
    for (int i = 0; i < app.params->argc; ++i) argv.push_back(app.params->argv[i]);
    quitRequested = true;
  };
  ASSERT_EQ(Run("-debug  level\t\"two words\""), 0);
  EXPECT_EQ(argv, (std::vector<std::string>{"-debug", "level", "\"two", "words\""}));
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(cwd), std::filesystem::path(std::string(exe, std::size_t(n))).parent_path().string());
}

TEST_F(Entry, EmptyCommandLineGivesNoTokens) {
  app.onFrame = [&](int) {
    EXPECT_EQ(app.params->argc, 0);
    EXPECT_EQ(app.params->argv, nullptr);
    quitRequested = true;
  };
  ASSERT_EQ(Run(""), 0);
}

TEST(CommandLineSplit, TokensAreRunsOfPrintableBytes) {
  struct Case {
    std::string line;
    std::vector<std::string> tokens;
  } cases[] = {
      {"", {}},
      {" \t \x01", {}},
      {"a  b", {"a", "b"}},
      {"a\tb\x7f" "c\xC6" "d", {"a", "b", "c", "d"}},
      {"\"quoted text\"", {"\"quoted", "text\""}},
      {"-debug", {"-debug"}},
  };
  for (auto& c : cases) {
    std::string buffer = c.line;
    KArray<char*> tokens;
    SplitCommandLine(buffer.data(), tokens);
    std::vector<std::string> got;
    for (char* t : tokens) got.emplace_back(t);
    EXPECT_EQ(got, c.tokens) << c.line;
  }
}

}  // namespace
