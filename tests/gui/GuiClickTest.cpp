// Clicks through the window's messages and the engine's own main loop: each
// button change is judged where the pointer was as it changed, however many
// messages one frame takes in, with the same outcome as when every message
// has a frame of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrismelLoader.h"
#include "TestApplication.h"
#include "kengine/app/KApplication.h"
#include "kengine/app/MainWindow.h"
#include "kengine/gui/GuiLabel.h"
#include "kengine/gui/GuiRoot.h"
#include "kengine/input/KInput.h"
#include "win32/headless.h"
#include "windows.h"

using namespace KEngine;

namespace clickflow {

// Two buttons one above the other, the commands they send noted in order.
struct Listener : GuiItem {
  void OnNotify(std::uint32_t id, std::uint32_t) override { commands.push_back(int(id)); }
  std::vector<int> commands;
};

struct Message {
  UINT message;
  int x, y;
};
constexpr int kA = 1, kB = 2;  // the buttons' commands
constexpr int kAy = 20, kBy = 120, kOffX = 300;  // A's and B's middle, and a place beside both
Message Move(int x, int y) { return {WM_MOUSEMOVE, x, y}; }
Message Down(int x, int y) { return {WM_LBUTTONDOWN, x, y}; }
Message Up(int x, int y) { return {WM_LBUTTONUP, x, y}; }

struct Ordering {
  const char* what;
  std::vector<Message> messages;
  std::vector<int> commands;
};

const Ordering kOrderings[] = {
    {"a click on A, then the pointer away", {Move(50, kAy), Down(50, kAy), Up(50, kAy), Move(kOffX, 50)}, {kA}},
    {"a click on A, then the pointer onto B", {Move(50, kAy), Down(50, kAy), Up(50, kAy), Move(50, kBy)}, {kA}},
    {"pressed on A, released on B", {Move(50, kAy), Down(50, kAy), Move(50, kBy), Up(50, kBy)}, {}},
    {"pressed on A, off it and back, released on A",
     {Move(50, kAy), Down(50, kAy), Move(50, kBy), Move(60, kAy), Up(60, kAy)},
     {kA}},
    {"pressed beside both, released on A", {Move(kOffX, 50), Down(kOffX, 50), Move(50, kAy), Up(50, kAy)}, {}},
    {"two clicks on A, then the pointer away",
     {Move(50, kAy), Down(50, kAy), Up(50, kAy), Down(50, kAy), Up(50, kAy), Move(kOffX, 50)},
     {kA, kA}},
    {"a click on A, then one on B",
     {Move(50, kAy), Down(50, kAy), Up(50, kAy), Move(50, kBy), Down(50, kBy), Up(50, kBy), Move(kOffX, 50)},
     {kA, kB}},
    // A button's message alone says where the pointer is.
    {"a click on A with no move before it", {Down(50, kAy), Up(50, kAy), Move(kOffX, 50)}, {kA}},
};

class GuiClick : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    headless::UseTestClock(1000);
    quitRequested = appActive = false;
    ASSERT_NE(PrismelModule(), nullptr);
  }
  void TearDown() override { headless::Reset(); }

  // Runs the program's loop with the two buttons under a root: the pointer
  // rests beside them for a frame, then the messages come, all before one
  // frame or each before a frame of its own; then frames until all is seen.
  std::vector<int> Play(const std::vector<Message>& messages, bool oneFrame) {
    headless::Reset();
    headless::UseTestClock(1000);
    quitRequested = appActive = false;
    app.steps.clear();  // numbers the frames of this run
    GuiRoot root;
    Listener listener;
    GuiButton a, b;
    for (GuiButton* button : {&a, &b}) {
      button->SetParent(&root);
      button->SetSize(100, 40);
      button->SetListener(&listener);
    }
    a.SetCommandId(kA);
    b.SetPosition(0, 100);
    b.SetCommandId(kB);
    const int last = 2 + int(messages.size()) + 4;
    app.onFrame = [&](int n) {
      headless::AdvanceClock(16);
      HWND w = app.params->mainWindow;
      const auto post = [&](const Message& m) { PostMessageA(w, m.message, 0, MAKELPARAM(m.x, m.y)); };
      if (n == 1) {
        root.Activate();
        post(Move(kOffX, 50));
      }
      if (oneFrame && n == 2)
        for (const Message& m : messages) post(m);
      if (!oneFrame && n >= 2 && n - 2 < int(messages.size())) post(messages[std::size_t(n - 2)]);
      root.Update(0.016f);
      if (n == last) quitRequested = true;
    };
    std::string line;
    EXPECT_EQ(WinMain(reinterpret_cast<HINSTANCE>(0x400000), nullptr, line.data(), SW_SHOW), 0);
    root.Deactivate();
    return listener.commands;
  }

  TestApplication app;
};

TEST_F(GuiClick, EachButtonChangeIsJudgedWhereItHappenedHoweverTheFramesFall) {
  for (const Ordering& o : kOrderings) {
    SCOPED_TRACE(o.what);
    EXPECT_EQ(Play(o.messages, false), o.commands) << "a frame for each message";
    EXPECT_EQ(Play(o.messages, true), o.commands) << "all messages before one frame";
  }
}

}  // namespace clickflow
