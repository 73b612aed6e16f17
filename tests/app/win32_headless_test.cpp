// The headless User32/WinMM layer: re-entrant sends, queue order, the test clock
// and scripted joysticks.
#include <gtest/gtest.h>
#include <csignal>
#include <vector>
#include "win32/headless.h"
#include "win32/signalquit.h"
#include "windows.h"

namespace {

// Plays a program's part against the emulated window, queue, clock and joystick calls and checks
// what comes back. Window tests share one flow: the fixture registers a class whose procedure
// notes each message in a shared list, a test creates windows, sends or posts messages, then
// compares that list and the values returned. The list is filled while windows are created too, so
// tests that count later messages clear it first. The clock and joystick tests use no fixture and
// reset the emulated state themselves at both ends.
struct Heard {
  HWND window;
  UINT message;
  WPARAM wParam;
};

// File-wide, so it outlives a test; SetUp empties it. Entries stand in the order the procedure was
// entered.
std::vector<Heard> heard;
bool keepOnClose = false;

// The message is noted before it is handled, so one that DefWindowProcA sends from inside this
// call lands after its cause. With keepOnClose set, WM_CLOSE stops here and never reaches the
// default handling that destroys the window.
LRESULT CALLBACK RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  heard.push_back({w, m, wp});
  if (m == WM_CLOSE && keepOnClose) return 0;
  return DefWindowProcA(w, m, wp, lp);
}

class Win32Headless : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs without its window
  // class.
  void SetUp() override {
    headless::Reset();
    heard.clear();
    keepOnClose = false;
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "TestClass";
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void TearDown() override { headless::Reset(); }

  HWND Create(DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU) {
    return CreateWindowExA(0, "TestClass", "t", style, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  }
  // Keeps wParam whole: the low word is the new activation state, the high word tells whether the
  // window is minimised. Comparing the full list also catches a repeated or misplaced activation.
  std::vector<WPARAM> Activations() const {
    std::vector<WPARAM> out;
    for (auto& h : heard)
      if (h.message == WM_ACTIVATE) out.push_back(h.wParam);
    return out;
  }
};

TEST_F(Win32Headless, VisibleWindowIsActivatedWhileBeingCreated) {
  HWND w = Create();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetActiveWindow(), w);
  EXPECT_EQ(Activations(), std::vector<WPARAM>{MAKEWPARAM(WA_ACTIVE, 0)});
  EXPECT_FALSE(RegisterClassA(nullptr));

  // Without WS_VISIBLE the new window stays hidden and must not take the activation from the first
  // one.
  HWND hidden = Create(WS_CAPTION);
  EXPECT_FALSE(IsWindowVisible(hidden));
  EXPECT_EQ(GetActiveWindow(), w);
}

TEST_F(Win32Headless, SystemCommandsMinimiseRestoreAndClose) {
  HWND w = Create();
  heard.clear();
  // The low four bits of a system command belong to the system.
  SendMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE | 2, 0);
  // SC_MINIMIZE is 0xF020, so the command sent was 0xF022; with the low four bits masked off it is
  // 0xF020 again and the window minimises.
  EXPECT_TRUE(IsIconic(w));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  // Starts at ones so that the zero checked below must have been written by GetClientRect.
  RECT client{1, 1, 1, 1};
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 0);
  SendMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(w));
  EXPECT_EQ(GetActiveWindow(), w);
  // The high word 1 marks a window that lost its activation by being minimised; restoring it gives
  // a plain WA_ACTIVE. The activation from Create is absent because the list was cleared after it.
  EXPECT_EQ(Activations(), (std::vector<WPARAM>{MAKEWPARAM(WA_INACTIVE, 1), MAKEWPARAM(WA_ACTIVE, 0)}));

  // First round: the procedure swallows WM_CLOSE and the window lives. Second round: the default
  // handling gets it and destroys the window.
  keepOnClose = true;
  SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(heard.back().message, WM_CLOSE);
  EXPECT_TRUE(IsWindow(w));
  keepOnClose = false;
  SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(UnregisterClassA("testclass", nullptr) == FALSE);  // names ignore case
}

TEST_F(Win32Headless, DestroyingTheActiveWindowDeactivatesItFirst) {
  HWND w = Create();
  // Left in the queue on purpose, so that destroying the window has something to remove.
  PostMessageA(w, WM_USER, 1, 0);
  heard.clear();
  EXPECT_FALSE(UnregisterClassA("TestClass", nullptr));  // still in use
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_EQ(Activations(), std::vector<WPARAM>{MAKEWPARAM(WA_INACTIVE, 0)});
  // Nothing is heard after WM_DESTROY, so the deactivation above came before it, while the window
  // still existed.
  EXPECT_EQ(heard.back().message, WM_DESTROY);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // its posted messages went with it
  EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
}

TEST_F(Win32Headless, QueueKeepsOrderAndQuitComesLast) {
  HWND w = Create();
  // Posted first, yet expected last: the quit is held back until the posted messages have been
  // taken.
  PostQuitMessage(3);
  PostMessageA(w, WM_KEYDOWN, 'A', 0);
  PostMessageA(w, WM_USER, 7, 0);
  MSG m;
  // PM_NOREMOVE leaves the key in the queue, so the GetMessageA that follows gets the same
  // message.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_KEYDOWN);
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  // The character goes ahead of the WM_USER that was already waiting. The full order is key,
  // character, WM_USER, quit; with no shift key down, 'A' becomes 'a'.
  EXPECT_TRUE(TranslateMessage(&m));
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, WM_CHAR);
  EXPECT_EQ(m.wParam, WPARAM('a'));
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, WM_USER);
  EXPECT_EQ(DispatchMessageA(&m), 0);
  EXPECT_EQ(heard.back().message, WM_USER);
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  // Taking the quit uses it up; it is not reported twice.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Win32Headless, WaitingCallsTheIdleHookAndEndsWhenNothingCanArrive) {
  HWND w = Create();
  int calls = 0;
  // Runs when a wait finds nothing to take. Only its first call posts, so the first wait is
  // answered and later ones get no help from it.
  headless::SetIdleHook([&] {
    if (++calls == 1) PostMessageA(w, WM_USER, 0, 0);
  });
  MSG m;
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, WM_USER);
  EXPECT_EQ(headless::StarvedWaits(), 0);
  // The hook posts nothing this time, so the wait could last forever. It returns and is counted as
  // starved, and the next GetMessageA answers FALSE, which ends an ordinary message loop.
  EXPECT_TRUE(WaitMessage());
  EXPECT_EQ(headless::StarvedWaits(), 1);
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
  // A message this call may not take does not end its wait.
  PostMessageA(w, WM_USER, 0, 0);
  // WM_USER lies outside the range WM_KEYDOWN to WM_KEYUP, so it cannot answer this call. Over
  // this call and the GetMessageA before it, the count rises by just one.
  EXPECT_EQ(GetMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYUP), FALSE);
  EXPECT_EQ(headless::StarvedWaits(), 2);
}

// A signal handler's quit comes after what was already posted, and it answers
// a wait that nothing else would: the idle hook raises the signal.
TEST_F(Win32Headless, AQuitPostedFromASignalHandlerComesLastAndEndsAWait) {
  // Signal handlers belong to the whole process, so the previous one is kept in old and put back
  // at the end.
  struct sigaction action = {}, old = {};
  action.sa_handler = [](int) { win32::PostQuitMessageFromSignal(5); };
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
  HWND w = Create();
  PostMessageA(w, WM_USER, 0, 0);
  // raise returns only after the handler has run, so the quit is requested between the two posts
  // and still has to come after both.
  std::raise(SIGUSR1);
  PostMessageA(w, WM_USER + 1, 0, 0);
  MSG m;
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, WM_USER);
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, WM_USER + 1u);
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // one signal, one quit

  int waits = 0;
  headless::SetIdleHook([&] {
    ++waits;
    std::raise(SIGUSR1);
  });
  // The hook's signal answers this wait. GetMessageA then finds the quit already there, so the
  // hook runs once and no wait starves.
  EXPECT_TRUE(WaitMessage());
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(headless::StarvedWaits(), 0);
  sigaction(SIGUSR1, &old, nullptr);
}

TEST_F(Win32Headless, SettingChangesAreBroadcastOnlyWhenAsked) {
  HWND w = Create();
  heard.clear();
  STICKYKEYS sk{sizeof(STICKYKEYS), 0};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETSTICKYKEYS, sizeof sk, &sk, 0));
  EXPECT_TRUE(sk.dwFlags & SKF_HOTKEYACTIVE);
  sk.dwFlags &= ~SKF_HOTKEYACTIVE;
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof sk, &sk, 0));
  // The last argument of the call was 0, so the flags changed without a message to the window.
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(headless::StickyKeysFlags() & SKF_HOTKEYACTIVE, 0u);
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_SENDCHANGE));
  EXPECT_FALSE(headless::ScreenSaverActive());
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].window, w);
  EXPECT_EQ(heard[0].message, WM_SETTINGCHANGE);
  // A size of 4 is less than the structure's 8 bytes, and the call refuses it.
  STICKYKEYS bad{4, 0};
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETSTICKYKEYS, 4, &bad, 0));
}

TEST(Win32Clock, TestClockWrapsAndSleepAdvancesIt) {
  headless::Reset();
  // Sixteen milliseconds before the 32-bit counter wraps: sleeping 30 gives 30 - 16 = 14, and
  // advancing by 6 gives 20.
  headless::UseTestClock(0xFFFFFFF0u);
  EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
  Sleep(30);
  EXPECT_EQ(timeGetTime(), 14u);
  headless::AdvanceClock(6);
  EXPECT_EQ(timeGetTime(), 20u);
  // Only the Sleep call is listed; AdvanceClock moves the time without leaving an entry.
  EXPECT_EQ(headless::Sleeps(), std::vector<DWORD>{30});
  EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
  EXPECT_EQ(headless::TimerPeriodDepth(), 1);
  EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
  // Begin and end calls are counted in pairs, so an end with nothing open is refused.
  EXPECT_EQ(timeEndPeriod(1), TIMERR_NOCANDO);
  headless::Reset();
}

TEST(Win32Joystick, ScriptedDevicesAnswerAsWinmmDoes) {
  headless::Reset();
  headless::SetJoystickCount(2);
  // A reference to the live device: the result set through it near the end changes what the next
  // joyGetPosEx answers.
  auto& j = headless::Joystick(0);
  j.caps.wNumButtons = 4;
  j.state.dwXpos = 123;
  j.state.dwPOV = JOY_POVCENTERED;
  // Device 1 exists but is unplugged, while number 2 is beyond the count of two; the errors below
  // tell these cases apart.
  headless::Joystick(1).plugged = false;

  EXPECT_EQ(joyGetNumDevs(), 2u);
  JOYINFO pos{};
  EXPECT_EQ(joyGetPos(0, &pos), JOYERR_NOERROR);
  EXPECT_EQ(joyGetPos(1, &pos), JOYERR_UNPLUGGED);
  EXPECT_EQ(joyGetPos(2, &pos), JOYERR_PARMS);
  JOYCAPSA caps{};
  EXPECT_EQ(joyGetDevCapsA(0, &caps, 12), MMSYSERR_INVALPARAM);
  EXPECT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), JOYERR_NOERROR);
  EXPECT_EQ(caps.wNumButtons, 4u);
  JOYINFOEX ex{};
  ex.dwSize = sizeof ex;
  ex.dwFlags = JOY_RETURNALL | JOY_USEDEADZONE;
  EXPECT_EQ(joyGetPosEx(0, &ex), JOYERR_NOERROR);
  EXPECT_EQ(ex.dwXpos, 123u);
  EXPECT_EQ(ex.dwFlags, JOY_RETURNALL | JOY_USEDEADZONE);
  EXPECT_EQ(joyGetPosEx(0xFFFFFFFFu, &ex), JOYERR_PARMS);
  j.posExResult = JOYERR_UNPLUGGED;
  EXPECT_EQ(joyGetPosEx(0, &ex), JOYERR_UNPLUGGED);
  headless::Reset();
}

}  // namespace

namespace {

// A captioned window at (10, 20), 100 x 100: frame 3 and caption 19, so its
// client area of 94 x 75 starts at (13, 42) on the screen.
TEST_F(Win32Headless, ThePointerFollowsMouseMessagesAndSetCursorPosMovesIt) {
  HWND w = CreateWindowExA(0, "TestClass", "t", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 10, 20, 100, 100, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  POINT p{5, 6};
  ASSERT_TRUE(ClientToScreen(w, &p));
  // Client origin plus point: 13 + 5 = 18 across and 42 + 6 = 48 down.
  EXPECT_EQ(p.x, 18);
  EXPECT_EQ(p.y, 48);
  EXPECT_FALSE(ClientToScreen(w, nullptr));
  EXPECT_FALSE(ClientToScreen(reinterpret_cast<HWND>(0x7777), &p));

  POINT cursor{-1, -1};
  ASSERT_TRUE(GetCursorPos(&cursor));
  EXPECT_EQ(cursor.x, 0);
  EXPECT_EQ(cursor.y, 0);
  EXPECT_FALSE(GetCursorPos(nullptr));

  // The pointer moves when the program takes the user's move from its queue.
  PostMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
  // The move is only posted so far, so the pointer is still at 0.
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 0);
  MSG m{};
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  GetCursorPos(&cursor);
  // 13 + 30 = 43 and 42 + 40 = 82: the message holds client coordinates, the pointer screen ones.
  EXPECT_EQ(cursor.x, 43);
  EXPECT_EQ(cursor.y, 82);

  // Setting it tells the window under it, in client coordinates.
  ASSERT_TRUE(SetCursorPos(50, 60));
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 50);
  EXPECT_EQ(cursor.y, 60);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, w);
  EXPECT_EQ(m.message, WM_MOUSEMOVE);
  // The reverse conversion: 50 - 13 = 37 and 60 - 42 = 18. Taking this message leaves the pointer
  // at 50, because both conversions agree.
  EXPECT_EQ(GET_X_LPARAM(m.lParam), 37);
  EXPECT_EQ(GET_Y_LPARAM(m.lParam), 18);
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 50);

  // Off the screen (1024 x 768) it stops at the edge; outside the window nothing is told.
  ASSERT_TRUE(SetCursorPos(5000, -7));
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 1023);
  EXPECT_EQ(cursor.y, 0);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));

  headless::Reset();
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 0);
}

}  // namespace

namespace {

TEST_F(Win32Headless, WindowStyleIsReadAndWrittenAndTheFrameFollowsIt) {
  HWND w = Create();
  RECT client{};
  ASSERT_TRUE(GetClientRect(w, &client));
  EXPECT_LT(client.right, 100) << "the caption's frame takes room";
  const LONG framed = GetWindowLongA(w, GWL_STYLE);
  EXPECT_EQ(DWORD(framed), WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
  // The visible bit is the window's state: a style without it leaves the window shown.
  EXPECT_EQ(SetWindowLongA(w, GWL_STYLE, LONG(WS_POPUP)), framed);
  // The caption and system menu bits are gone, but WS_VISIBLE was added back to what was written.
  EXPECT_EQ(DWORD(GetWindowLongA(w, GWL_STYLE)), WS_POPUP | WS_VISIBLE);
  EXPECT_TRUE(IsWindowVisible(w));
  ASSERT_TRUE(GetClientRect(w, &client));
  // With no caption there is no frame, so the client area grows to the full 100 x 100.
  EXPECT_EQ(client.right, 100);
  EXPECT_EQ(client.bottom, 100);
  EXPECT_EQ(SetWindowLongA(w, GWL_EXSTYLE, 8), 0);
  EXPECT_EQ(GetWindowLongA(w, GWL_EXSTYLE), 8);
  // Unknown windows and indices answer 0 and change nothing.
  EXPECT_EQ(SetWindowLongA(nullptr, GWL_STYLE, 1), 0);
  EXPECT_EQ(SetWindowLongA(w, -4, 1), 0);
  EXPECT_EQ(DWORD(GetWindowLongA(w, GWL_STYLE)), WS_POPUP | WS_VISIBLE);
}

TEST_F(Win32Headless, ShowCursorKeepsTheDisplayCounterAsWindowsDoes) {
  EXPECT_EQ(headless::CursorDisplayCount(), 0);
  const struct {
    BOOL show;
    int count;
  } steps[] = {{FALSE, -1}, {FALSE, -2}, {TRUE, -1}, {TRUE, 0}, {TRUE, 1}, {FALSE, 0}};
  // The counter is not held at zero or at one: two hides need two shows to get back to 0, and each
  // call returns the count after its change.
  for (const auto& s : steps) EXPECT_EQ(ShowCursor(s.show), s.count);
  EXPECT_EQ(headless::CursorDisplayCount(), 0);
  // Leaves the counter at -1 so that Reset has something to undo.
  ShowCursor(FALSE);
  headless::Reset();
  EXPECT_EQ(headless::CursorDisplayCount(), 0);
}

}  // namespace
