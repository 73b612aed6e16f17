// The main window: creation and placement, and the window procedure turning
// activation and input messages into engine state.
#include <gtest/gtest.h>
#include "PrismelLoader.h"
#include "kengine/app/KApplication.h"
#include "kengine/app/MainWindow.h"
#include "kengine/input/KInput.h"
#include "win32/headless.h"

using namespace KEngine;

namespace {

// Drives the engine's window procedure over the headless window layer, where a test can set the
// screen size and read back system settings. The fixture makes a window with CreateMainWindow, and
// Send delivers messages to it synchronously, so results can be checked on the next line. They are
// read from engine globals: input, appActive, quitRequested and renderDevice. SetUp clears the
// input and the flags before it creates the window, because creation already activates it and sets
// appActive.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    input.Init();
    quitRequested = appActive = false;
    window = CreateMainWindow(nullptr, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    if (renderDevice) renderDevice->Release();
    // This global outlives the test, so it must not keep pointing at the released device when the
    // next window is activated.
    renderDevice = nullptr;
    headless::Reset();
  }
  LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(window, m, w, l); }

  HWND window = nullptr;
};

TEST_F(MainWindow, IsCreatedActiveWithItsClassTitleAndCentredFrame) {
  EXPECT_TRUE(headless::IsClassRegistered("KestrumEngine_WindowClass"));
  char title[16];
  GetWindowTextA(window, title, sizeof title);
  EXPECT_STREQ(title, "Game");
  EXPECT_TRUE(appActive);  // activated while being created
  RECT client, frame;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 240);
  GetWindowRect(window, &frame);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  // With a 326 x 262 frame on the 1024 x 768 screen this gives 349 and 253. As 349 is below twice
  // 253, x is not halved again.
  EXPECT_EQ(frame.left, (1024 - w) / 2);
  EXPECT_EQ(frame.top, (768 - h) / 2);
  EXPECT_EQ(CreateMainWindow(nullptr, nullptr), nullptr);  // the class exists already
  EXPECT_EQ(GetLastError(), 1410u);                        // ERROR_CLASS_ALREADY_EXISTS
}

TEST_F(MainWindow, CenteringRules) {
  // screen, window size -> position: truncating halves, x halved again when it
  // exceeds twice y, negatives to 0.
  struct Case {
    int sw, sh, w, h, x, y;
  } cases[] = {
      {1024, 768, 326, 262, 349, 253},
      {2560, 1024, 326, 262, 558, 381},
      {200, 100, 326, 262, 0, 0},
      {1025, 769, 326, 262, 349, 253},
      {100, 1000, 50, 100, 25, 450},
  };
  // Second row: (2560 - 326) / 2 is 1117 and (1024 - 262) / 2 is 381; 1117 exceeds 762, so x
  // becomes 558. Third row: 200 - 326 is negative, so x is 0. Fourth row: 699 / 2 and 507 / 2 drop
  // their halves.
  for (auto& c : cases) {
    headless::SetScreenSize(c.sw, c.sh);
    CenterWindow(window, c.w, c.h);
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, c.x) << c.sw << "x" << c.sh;
    EXPECT_EQ(r.top, c.y) << c.sw << "x" << c.sh;
  }
}

// DefWindowProc would destroy the window on WM_CLOSE. Here the message just sets a flag, which
// leaves the window alive until the application shuts down in its own order.
TEST_F(MainWindow, CloseRequestsQuitAndKeepsTheWindow) {
  EXPECT_EQ(Send(WM_CLOSE), 0);
  EXPECT_TRUE(quitRequested);
  EXPECT_TRUE(IsWindow(window));
  quitRequested = false;
  Send(WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_TRUE(quitRequested);
  EXPECT_TRUE(IsWindow(window));
}

TEST_F(MainWindow, KeysButtonsAndMouseReachTheInputLayer) {
  KeyListener l;
  input.keyListeners.PushBack(&l);
  CharListener chars;
  input.charListeners.PushBack(&chars);
  Send(WM_KEYDOWN, 'A');
  // A system key message counts for the same key, and a second press without a release raises its
  // state from 1 to 2.
  Send(WM_SYSKEYDOWN, 'A');
  Send(WM_KEYDOWN, 400);  // beyond the key table
  EXPECT_EQ(input.keys['A'], 2);
  Send(WM_SYSKEYUP, 'A');
  Send(WM_RBUTTONDOWN);
  Send(WM_MBUTTONDOWN);
  Send(WM_MBUTTONUP);
  EXPECT_EQ(input.keys[kKeyMouseRight], 1);
  // The coordinates are signed 16-bit halves of lParam: -5 travels as 0xFFFB and would read as
  // 65531 without sign extension.
  Send(WM_MOUSEMOVE, 0, MAKELPARAM(-5, 300));
  EXPECT_EQ(input.mouseX, -5);
  EXPECT_EQ(input.mouseY, 300);
  Send(WM_CHAR, 0x10416);  // the low 16 bits
  char16_t c = 0;
  ASSERT_TRUE(chars.Read(c));
  EXPECT_EQ(c, u'\u0416');
  std::vector<KeyEvent> events;
  for (KeyEvent e; l.Read(e);) events.push_back(e);
  EXPECT_EQ(events, (std::vector<KeyEvent>{{'A', 1}, {'A', 2}, {'A', 0}, {257, 1}, {258, 1}, {258, 0}}));
}

// A wheel has no held state, so one message gives a press and a release together. The size of the
// delta does not matter: -240, two notches, is still one click of key 260.
TEST_F(MainWindow, WheelGivesOnePressAndReleaseBySign) {
  KeyListener l;
  input.keyListeners.PushBack(&l);
  // delta -> key that clicks (0: none). Deltas under one notch still count.
  const std::pair<int, std::uint32_t> cases[] = {{120, 259}, {-240, 260}, {-120, 260}, {30, 259}, {-1, 260}, {0, 0}};
  for (auto [delta, key] : cases) {
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, delta));
    std::vector<KeyEvent> events;
    for (KeyEvent e; l.Read(e);) events.push_back(e);
    if (key == 0)
      EXPECT_TRUE(events.empty()) << delta;
    else
      EXPECT_EQ(events, (std::vector<KeyEvent>{{key, 1}, {key, 0}})) << delta;
    EXPECT_EQ(input.keys[259] + input.keys[260], 0);
  }
}

TEST_F(MainWindow, StickyKeysHotKeyIsOffWhileActiveAndRestoredAfter) {
  const DWORD user = headless::StickyKeysFlags() | SKF_HOTKEYACTIVE;
  headless::SetStickyKeysFlags(user);
  Send(WM_ACTIVATE, WA_ACTIVE);
  EXPECT_EQ(headless::StickyKeysFlags(), user & ~SKF_HOTKEYACTIVE);
  EXPECT_FALSE(headless::ScreenSaverActive());
  // Someone turns it back on while we are active.
  STICKYKEYS sk{sizeof sk, user};
  // SPIF_SENDCHANGE broadcasts the change to windows, and by the time the call returns the hot key
  // is off again. The user's own flags must survive this, as they are restored on deactivation.
  SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof sk, &sk, SPIF_SENDCHANGE);
  EXPECT_EQ(headless::StickyKeysFlags(), user & ~SKF_HOTKEYACTIVE);
  Send(WM_ACTIVATE, WA_INACTIVE);
  EXPECT_EQ(headless::StickyKeysFlags(), user);
  EXPECT_TRUE(headless::ScreenSaverActive());
  EXPECT_FALSE(appActive);
}

TEST_F(MainWindow, LosingActivationInFullscreenMinimisesWithoutActivating) {
  renderDevice = CreatePrismelDevice();
  ASSERT_NE(renderDevice, nullptr);
  ASSERT_TRUE(renderDevice->SetMode(800, 600, 32, 0, RenderDevice::kModeDefault | RenderDevice::kFullscreen));
  // One key and one mouse button are held because their release messages would go to the other
  // window; without the reset they would stay pressed.
  input.OnKeyDown('W');
  input.OnKeyDown(kKeyMouseLeft);
  // Another window takes the activation.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Other";
  RegisterClassA(&wc);
  // Creating a visible top-level window activates it, so the main window receives its deactivation
  // inside this call.
  HWND other = CreateWindowExA(0, "Other", "", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(appActive);
  EXPECT_TRUE(IsIconic(window));
  EXPECT_NE(GetActiveWindow(), window);
  for (int k = 0; k < static_cast<int>(kKeyCount); ++k) ASSERT_EQ(input.keys[k], 0) << k;
}

// Filled by RecordingMainProc, a plain function that cannot carry state of its own. The test
// clears it after creating the window, to drop the activation that creation causes.
std::vector<WPARAM> activations;

// The engine's procedure behind a recorder of what it is sent.
LRESULT CALLBACK RecordingMainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_ACTIVATE) activations.push_back(wp);
  return MainWindowProc(w, m, wp, lp);
}

// The system uses the low four bits of a WM_SYSCOMMAND value itself, so they have to be masked off
// before comparing: SC_MINIMIZE with 2 added is 0xF022, not 0xF020.
TEST_F(MainWindow, MinimiseCommandIsRecognisedWithItsLowBitsSet) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecordingMainProc;
  wc.lpszClassName = "Recorded";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND w = CreateWindowExA(0, "Recorded", "", WS_VISIBLE | WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  activations.clear();
  // A minimise from the mouse gives the activation up before the system
  // minimises: the deactivation arrives while the window is not yet minimised.
  SendMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE | 0x2, MAKELPARAM(10, 10));
  EXPECT_TRUE(IsIconic(w));
  EXPECT_FALSE(appActive);
  // A single entry also shows that minimising afterwards sends no second WM_ACTIVATE.
  EXPECT_EQ(activations, std::vector<WPARAM>{MAKEWPARAM(WA_INACTIVE, 0)});
  SendMessageA(w, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(w));
  EXPECT_TRUE(appActive);
}

}  // namespace
