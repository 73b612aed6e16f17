// The brightness on a real display: full screen at the lowest brightness, the
// darkened picture covers the whole screen, as the undarkened one does (the
// ramp is applied on the frame's way to the window, and stretched with it).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>

#include "ProgramRig.h"

using namespace programrig;

namespace {

TEST_F(ProgramProcessTest, OnADisplayTheDarkenedPictureFillsTheScreen) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under an X server (ctest starts Xvfb)";
  const fixture::x11::Connection x;
  ASSERT_TRUE(x.IsOpen()) << "no X server answers on " << std::getenv("DISPLAY");
  // The intro's page at brightness 0 (gamma 0.2): 255 (255/256)^5 = 250.02.
  constexpr std::uint32_t kDarkWhite = 0xFAFAFA;
  fs::create_directories(UserFolder() / "Profiles");
  std::ofstream(UserFolder() / "Profiles" / "Player.xml")
      << "<Player><VideoOptions fullscreen='1' width='800' height='600' colorDepth='32' brightness='0'/></Player>";
  ProgramRun run(root_, "dark", 5, false);
  ASSERT_TRUE(Running(run)) << run.Err();
  fixture::x11::WindowPixels shot;
  long white = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until && !run.Wait(std::chrono::milliseconds(50))) {
    if (!x.Read(x.FindViewableWindow("Fennicks"), shot)) continue;
    white = shot.CountNear(kDarkWhite, 0);
    if (10 * white >= 9 * long(shot.rgb.size())) break;
  }
  ASSERT_FALSE(shot.rgb.empty()) << "no viewable window titled Fennicks";
  SCOPED_TRACE("the last capture, " + std::to_string(shot.width) + " x " + std::to_string(shot.height));
  // The test display is 1024 x 768; the mode, 800 x 600, is stretched over it.
  EXPECT_EQ(shot.width, 1024);
  EXPECT_EQ(shot.height, 768);
  // The emblem and the studio's name take a little of the page; the page's
  // white, ramped, the rest, to every corner.
  EXPECT_GE(10 * white, 9 * long(shot.rgb.size())) << "the page's ramped white covers less than 90% of the screen";
  const auto at = [&](int px, int py) { return shot.rgb[std::size_t(py) * std::size_t(shot.width) + std::size_t(px)]; };
  for (const auto& [px, py] : {std::pair{0, 0}, {shot.width - 1, 0}, {0, shot.height - 1},
                               {shot.width - 1, shot.height - 1}})
    EXPECT_EQ(at(px, py), kDarkWhite) << "corner " << px << ", " << py;
  ASSERT_EQ(kill(run.Pid(), SIGTERM), 0) << run.Err();
  ASSERT_TRUE(run.Wait(std::chrono::seconds(30)));
}

}  // namespace
