// A click as a player makes it on a slow frame: the game in a window on a
// real X server, the pointer moved by real X input while the game is held
// still, so that the press, the release and the move away all reach it
// before its next frame.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "ProgramRig.h"
#include "fixture/x11/WindowPixels.h"

namespace clickdisplay {

using namespace programrig;
using namespace std::chrono_literals;

// The main menu's buttons and the loading screen's prompt are drawn in these.
constexpr std::uint32_t kFrameNavy = 0x2E3A59, kWhite = 0xFFFFFF;

struct Box {
  int left, top, right, bottom;
};

long CountNearIn(const fixture::x11::WindowPixels& shot, const Box& box, std::uint32_t colour, int tolerance) {
  long n = 0;
  for (int y = box.top; y < box.bottom && y < shot.height; ++y)
    for (int x = box.left; x < box.right && x < shot.width; ++x) {
      const std::uint32_t p = shot.rgb[std::size_t(y) * std::size_t(shot.width) + std::size_t(x)];
      bool near = true;
      for (int shift : {16, 8, 0})
        near &= std::abs(int((p >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) <= tolerance;
      n += near;
    }
  return n;
}

// A player with a profile in an 800 x 600 window, where GUI units are window
// pixels. With no run under way the menu shows New game, Quick game, Options,
// Top scores and Quit, each 35 high and 60 apart in a column 275 high, 300
// wide for these texts and 100 more for the icons. The column is placed
// right of centre, x = trunc(2 x 800 / 3 - 400 / 2) = 333, and at
// y = trunc(5 x 600 / 8 - 275 / 2) = 237, raised to keep 100 free below it:
// y = 600 - 275 - 100 = 225. The buttons start
// (400 - 300 - 64) / 2 + 64 = 82 into it. New game's middle is therefore
// (333 + 82 + 150, 225 + 17) = (565, 242), Quit's 240 lower.
// New game opens the loading screen, whose "Press any key to go on" is a
// line of white near the bottom, where the menu has none.
TEST_F(ProgramProcessTest, OnADisplayAClickThatThePointerLeavesAtOnceLandsOnTheItemClicked) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under an X server (ctest starts Xvfb)";
  const std::string display = std::getenv("DISPLAY");
  const fixture::x11::Connection x;
  ASSERT_TRUE(x.IsOpen()) << "no X server answers on " << display;
  fs::create_directories(UserFolder() / "Profiles");
  std::ofstream(UserFolder() / "Profiles" / "Player.xml")
      << "<Player><VideoOptions fullscreen='0' width='800' height='600' colorDepth='32' brightness='0.5'/></Player>";
  ProgramRun run(root_, "click", 5, false);
  ASSERT_TRUE(Running(run)) << run.Err();

  const Box quit{490, 470, 710, 500};    // inside Quit's frame, beside its text
  const Box prompt{250, 530, 550, 575};  // the loading screen's prompt
  fixture::x11::WindowId window = 0;
  fixture::x11::WindowPixels shot;
  const auto read = [&] {
    window = x.FindViewableWindow("Fennicks");
    return window != 0 && x.Read(window, shot) && shot.width == 800 && shot.height == 600;
  };
  ASSERT_EQ(Xdotool(display, "key space"), 0);  // the intro hurries
  ASSERT_TRUE(WaitUntil(60s, [&] { return read() && CountNearIn(shot, quit, kFrameNavy, 12) > 3000; }))
      << "the main menu does not show in an 800 x 600 window";
  const std::string on = "--window " + std::to_string(window) + " ";
  ASSERT_EQ(Xdotool(display, "mousemove --sync " + on + "565 242"), 0);
  std::this_thread::sleep_for(1s);  // the menu has long finished fading in; New game is hovered
  ASSERT_TRUE(read());
  EXPECT_LT(CountNearIn(shot, prompt, kWhite, 8), 200) << "white where the prompt will be, before the click";

  // Held still, the game takes in the press, the release and the move away
  // in the one frame that follows.
  ASSERT_EQ(kill(run.Pid(), SIGSTOP), 0);
  const int clicked = Xdotool(display, "mousedown 1 mouseup 1 mousemove " + on + "100 100");
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(kill(run.Pid(), SIGCONT), 0);
  ASSERT_EQ(clicked, 0);

  EXPECT_TRUE(WaitUntil(30s, [&] {
    return read() && CountNearIn(shot, quit, kFrameNavy, 12) == 0 && CountNearIn(shot, prompt, kWhite, 8) > 800;
  })) << "New game was not clicked: the menu stays (navy in Quit's frame "
      << CountNearIn(shot, quit, kFrameNavy, 12) << ", white of the prompt " << CountNearIn(shot, prompt, kWhite, 8)
      << ")";
  ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
  EXPECT_TRUE(run.Wait(30s)) << run.Err();
}

}  // namespace clickdisplay
