// The sky level as a player meets it in a real window with real X input: the
// last life lost to the mine ends in game over and the top scores, never in a
// completed level, and nothing of the lost-life screen stays on the screen.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "ProgramRig.h"

namespace {

using namespace programrig;
using namespace std::chrono_literals;

using Pixels = fixture::x11::WindowPixels;

std::uint32_t At(const Pixels& p, int x, int y) {
  return x < p.width && y < p.height ? p.rgb[std::size_t(y) * std::size_t(p.width) + std::size_t(x)] : 0;
}
bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}
// Pixels whose every channel is at least `floor` in the rectangle.
long WhiteIn(const Pixels& p, int x0, int y0, int w, int h, int floor) {
  long n = 0;
  for (int y = y0; y < y0 + h && y < p.height; ++y)
    for (int x = x0; x < x0 + w && x < p.width; ++x) {
      const std::uint32_t c = At(p, x, y);
      if (int(c >> 16) >= floor && int((c >> 8) & 0xFF) >= floor && int(c & 0xFF) >= floor) ++n;
    }
  return n;
}

// The pictures as the sample data draws them on a 1024 x 768 screen (the
// GUI's 800 x 600 scaled): the main menu's first button (Continue, shown for a
// game in progress) filled in navy; the sky's blue; the same sky under the
// lost-life screen's dim veil (black at three quarters).
constexpr std::uint32_t kButtonNavy = 0x2E3A59, kSky = 0x82B2E7, kDimmedSky = 0x212D3A;
constexpr int kContinueX = 766, kContinueY = 236;
// The lost-life heading: centred, at a fifth of the height, white.
constexpr int kHeadingX = 392, kHeadingY = 150, kHeadingW = 240, kHeadingH = 50;

TEST_F(ProgramProcessTest, OnADisplayTheLastLifeLostInTheSkyEndsInGameOverNotAWonLevel) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under an X server (ctest starts Xvfb)";
  const std::string display = std::getenv("DISPLAY");
  const fixture::x11::Connection x;
  ASSERT_TRUE(x.IsOpen()) << "no X server answers on " << display;
  // A returning player on the last level, the sky, with no life to spare.
  fs::create_directories(UserFolder() / "Profiles");
  std::ofstream(UserFolder() / "Profiles" / "Pilot.xml")
      << "<Pilot uid='4d4'><Progress difficulty='1' levelsCompleted='2' level='2' score='0' lives='0'/></Pilot>";
  ProgramRun run(root_, "sky", 5, false);
  ASSERT_TRUE(Running(run)) << run.Err();
  Pixels shot;
  const auto capture = [&] { return x.Read(x.FindViewableWindow("Fennicks"), shot) && ShowsTheGame(shot); };
  const auto key = [&](const char* name) { return Xdotool(display, std::string("key ") + name); };
  const auto gameLog = [&] { return ReadFile(UserFolder() / "Game.log"); };

  // Past the intro with keys, to the main menu.
  ASSERT_TRUE(WaitUntil(90s, [&] {
    if (capture() && Near(At(shot, kContinueX - 110, kContinueY + 14), kButtonNavy, 10) &&
        Near(At(shot, kContinueX + 110, kContinueY - 10), kButtonNavy, 10))
      return true;
    key("space");
    return false;
  })) << "no main menu with Continue; last capture " << shot.width << " x " << shot.height;
  // Continue; the pointer then rests in the middle, where it gives the rocket no push.
  ASSERT_EQ(Xdotool(display, "mousemove --sync " + std::to_string(kContinueX) + " " + std::to_string(kContinueY) +
                                 " click 1"),
            0)
      << "xdotool could not be run (install the xdotool package)";
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(Xdotool(display, "mousemove --sync 512 384"), 0);
  // The loading screen waits for a key; then the sky fills the screen.
  ASSERT_TRUE(WaitUntil(90s, [&] {
    if (capture() && 2 * shot.CountNear(kSky, 24) > long(shot.rgb.size())) return true;
    key("space");
    std::this_thread::sleep_for(1s);
    return false;
  })) << "the sky level never showed";

  // No key from here on: the rocket flies straight into the mine, 8 s of play in.
  const bool lost = WaitUntil(120s, [&] { return gameLog().find("lost its last life") != std::string::npos; });
  EXPECT_TRUE(lost) << gameLog();
  // Long enough for a rocket flying on to pass the gate (11 s at its speed).
  std::this_thread::sleep_for(25s);
  ASSERT_TRUE(capture());
  {
    SCOPED_TRACE("25 s after the hit");
    // The dimmed sky with the game-over heading: no page of results over it.
    EXPECT_GE(100 * shot.CountNear(kDimmedSky, 12), 85 * long(shot.rgb.size()))
        << "the dimmed level does not fill the screen";
    EXPECT_GT(WhiteIn(shot, kHeadingX, kHeadingY, kHeadingW, kHeadingH, 0xE0), 200) << "no heading";
  }
  std::string log = gameLog();
  EXPECT_EQ(log.find("Level 2 complete"), std::string::npos) << log;

  // A key: the top scores over the menu backdrop, the level and its heading gone.
  ASSERT_EQ(key("space"), 0);
  EXPECT_TRUE(WaitUntil(30s, [&] { return capture() && shot.CountNear(kDimmedSky, 12) < 1000; }))
      << "the level stays on the screen";
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(capture());
  EXPECT_EQ(WhiteIn(shot, kHeadingX, kHeadingY, kHeadingW, kHeadingH, 0xE0), 0)
      << "the lost-life screen's heading outlived the level";

  // The shutdown save: the game was not won.
  ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
  ASSERT_TRUE(run.Wait(30s)) << "the game did not end";
  const std::string profile = ReadFile(UserFolder() / "Profiles" / "Pilot.xml");
  EXPECT_NE(profile.find("levelsCompleted = \"2\""), std::string::npos) << profile;
  EXPECT_NE(profile.find("level = \"2\""), std::string::npos) << profile;
  EXPECT_EQ(profile.find("secondGame"), std::string::npos) << profile;
  log = gameLog();
  EXPECT_EQ(log.find("Level 2 complete"), std::string::npos) << log;
}

}  // namespace
