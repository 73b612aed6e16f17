// The full-screen game under real window managers on private X servers, as a
// player meets it: a tiling manager that takes full screen away from a window
// that asks to be minimised, and an old one that knows no full-screen hint
// and frames every window it manages.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "fixture/x11/Server.h"
#include "fixture/x11/WindowPixels.h"
#include "ProgramRig.h"

namespace {

using namespace programrig;
using namespace std::chrono_literals;

constexpr char kFullScreen[] = "_NET_WM_STATE_FULLSCREEN";
constexpr int kScreenWidth = 1024, kScreenHeight = 768;  // the fixture server's screen

std::string Describe(const fixture::x11::ScreenArea& a) {
  return std::to_string(a.width) + " x " + std::to_string(a.height) + " at " + std::to_string(a.x) + ", " +
         std::to_string(a.y);
}

// Each test starts its own X server and manager: they run beside the tests
// that share one display.
class WindowManagerTest : public ProgramProcessTest {
 protected:
  void TearDown() override {
    i3_.reset();
    x_.reset();
    server_.reset();
    ProgramProcessTest::TearDown();
  }
  // A private X server with i3 running on it.
  void StartI3() {
    server_.emplace();
    ASSERT_FALSE(server_->Display().empty()) << server_->Why();
    display_ = server_->Display();
    x_.emplace(display_.c_str());
    ASSERT_TRUE(x_->IsOpen());
    i3_.emplace(root_, display_);
    ASSERT_TRUE(i3_->Started()) << "i3 could not be started (install the i3-wm package)";
    ASSERT_TRUE(WaitUntil(20s, [&] { return x_->HasWindowManager(); })) << i3_->Err();
  }

  std::optional<fixture::x11::Server> server_;
  std::optional<fixture::x11::Connection> x_;
  std::optional<I3> i3_;
  std::string display_;
};

bool CoversTheScreen(const fixture::x11::ScreenArea& a) {
  return a.x == 0 && a.y == 0 && a.width == kScreenWidth && a.height == kScreenHeight;
}

// The player switches to another workspace and back, twice: each time the
// game loses the focus and asks to be minimised, which i3 does not do, and
// SDL takes full screen away for it. Back on the game's workspace the window
// is full screen again (marked so, covering the screen) and the game draws.
TEST_F(WindowManagerTest, UnderATilingManagerAFullScreenGameIsFullScreenAgainAfterAWorkspaceRoundTrip) {
  ASSERT_NO_FATAL_FAILURE(StartI3());
  const fixture::x11::Connection& x = *x_;
  const std::string& display = display_;
  I3& i3 = *i3_;

  ProgramRun run(root_, "tiled", 5, false, "DISPLAY=" + display);
  ASSERT_TRUE(Running(run)) << run.Err();
  fixture::x11::WindowPixels shot;
  ASSERT_TRUE(Draws(x, shot, 60s)) << "the game does not draw full screen; last capture " << shot.width << " x "
                                   << shot.height;
  const fixture::x11::WindowId game = x.FindViewableWindow("Fennicks");
  fixture::x11::ScreenArea place;
  const auto fullScreen = [&] {
    return x.HasState(game, kFullScreen) && x.Place(game, place) && CoversTheScreen(place);
  };
  ASSERT_TRUE(WaitUntil(10s, fullScreen)) << "a first start is not full screen: " << Describe(place);

  for (int trip = 1; trip <= 2; ++trip) {
    SCOPED_TRACE("round trip " + std::to_string(trip));
    ASSERT_EQ(i3.Command("workspace 2"), 0) << "i3-msg could not be run: " << i3.Err();
    ASSERT_TRUE(WaitUntil(10s, [&] { return x.FindViewableWindow("Fennicks") == 0; }))
        << "the game's workspace is still shown";
    // SDL tells of a lost focus a moment late; the game then asks to be minimised.
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(i3.Command("workspace 1"), 0) << i3.Err();
    EXPECT_TRUE(WaitUntil(10s, fullScreen)) << "the window is " << (x.HasState(game, kFullScreen) ? "" : "not ")
                                            << "marked full screen and lies " << Describe(place);
    // Settled: it stays so, and the game draws.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(x.HasState(game, kFullScreen));
    EXPECT_TRUE(x.Place(game, place) && CoversTheScreen(place)) << Describe(place);
    EXPECT_TRUE(Draws(x, shot, 30s)) << "the game no longer draws; last capture " << shot.width << " x "
                                     << shot.height;
  }
  ASSERT_FALSE(run.Wait(0ms)) << run.Err();
  ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
  ASSERT_TRUE(run.Wait(30s)) << "the game did not end";
}

// Of `rows` rows from `top`, the share of pixels that the screen shows as the
// game's window has them.
double SameShare(const fixture::x11::WindowPixels& screen, const fixture::x11::WindowPixels& window, int top,
                 int rows) {
  long same = 0, all = 0;
  for (int y = top; y < top + rows && y < screen.height && y < window.height; ++y)
    for (int x = 0; x < screen.width && x < window.width; ++x, ++all)
      same += screen.rgb[std::size_t(y) * std::size_t(screen.width) + std::size_t(x)] ==
              window.rgb[std::size_t(y) * std::size_t(window.width) + std::size_t(x)];
  return all == 0 ? 0.0 : double(same) / double(all);
}

// twm knows no full-screen hint and frames every window with a caption: the
// full-screen game's own area must still lie on the whole screen, its caption
// nowhere on it, and the player see the whole picture, its top and bottom
// rows (the lives panel, the world map's buttons) among it. SDL frames a
// borderless window in one of two ways, chosen by whether the server knows
// the Motif decoration hints' atom: on a desktop where any program used
// them, twm (which ignores them) gives the game a caption.
TEST_F(WindowManagerTest, UnderTwmAFullScreenGameCoversTheWholeScreen) {
  for (const bool motifHints : {true, false}) {
    SCOPED_TRACE(motifHints ? "a desktop that knows the Motif hints" : "a fresh desktop");
    fixture::x11::Server server;
    ASSERT_FALSE(server.Display().empty()) << server.Why();
    const std::string display = server.Display();
    const fixture::x11::Connection x(display.c_str());
    ASSERT_TRUE(x.IsOpen());
    if (motifHints) ASSERT_TRUE(x.MakeAtom("_MOTIF_WM_HINTS"));
    Twm twm(root_, display);
    ASSERT_TRUE(twm.Started()) << "twm could not be started (install the twm package)";
    ASSERT_TRUE(WaitUntil(20s, [&] { return x.HasWindowManager(); })) << twm.Err();

    fs::remove_all(root_ / "xdg");
    ProgramRun run(root_, "framed", 5, false, "DISPLAY=" + display);
    ASSERT_TRUE(Running(run)) << run.Err();
    fixture::x11::WindowId game = 0;
    ASSERT_TRUE(WaitUntil(60s, [&] { return (game = x.FindViewableWindow("Fennicks")) != 0; }))
        << "the game's window is not on the screen";
    fixture::x11::ScreenArea place;
    EXPECT_TRUE(WaitUntil(20s, [&] { return x.Place(game, place) && CoversTheScreen(place); }))
        << "the game's window lies " << Describe(place);

    // The screen and the window read one after the other while the game
    // draws: a pair of captures between two of its frames shows the same
    // picture.
    constexpr int kRows = 40;
    double top = 0, bottom = 0;
    fixture::x11::WindowPixels screen, shot;
    EXPECT_TRUE(WaitUntil(30s, [&] {
      if (!x.ReadScreen(screen) || !x.Read(game, shot)) return false;
      top = SameShare(screen, shot, 0, kRows);
      bottom = SameShare(screen, shot, kScreenHeight - kRows, kRows);
      return top > 0.99 && bottom > 0.99;
    })) << "of the game's top " << kRows << " rows the screen shows " << 100 * top << " %, of its bottom rows "
        << 100 * bottom << " %";
    EXPECT_TRUE(Draws(x, shot, 30s)) << "the game does not draw; last capture " << shot.width << " x " << shot.height;
    ASSERT_FALSE(run.Wait(0ms)) << run.Err();
    ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
    ASSERT_TRUE(run.Wait(30s)) << "the game did not end";
  }
}

// The player runs the game full screen under i3 and starts it again for the
// same user folder: the second copy's start-up error box is shown over the
// first copy's window (i3 shows, over a full-screen window, only the pop-ups
// that belong to it), the player reads it on the screen and closes it with
// Return, and the second copy ends; the first plays on.
TEST_F(WindowManagerTest, UnderATilingManagerASecondCopysErrorBoxShowsOverTheFullScreenGame) {
  ASSERT_NO_FATAL_FAILURE(StartI3());
  const fixture::x11::Connection& x = *x_;
  const std::string& display = display_;

  ProgramRun first(root_, "first", 5, false, "DISPLAY=" + display);
  ASSERT_TRUE(Running(first)) << first.Err();
  fixture::x11::WindowPixels shot;
  ASSERT_TRUE(Draws(x, shot, 60s)) << "the game does not draw full screen";
  const fixture::x11::WindowId game = x.FindViewableWindow("Fennicks");
  fixture::x11::ScreenArea place;
  const auto fullScreen = [&] {
    return x.HasState(game, kFullScreen) && x.Place(game, place) && CoversTheScreen(place);
  };
  ASSERT_TRUE(WaitUntil(10s, fullScreen)) << "the first copy is not full screen: " << Describe(place);

  ProgramRun second(root_, "second", 5, false, "DISPLAY=" + display);
  fixture::x11::WindowId box = 0;
  const bool shown = WaitUntil(30s, [&] {
    for (const fixture::x11::WindowId w : x.ViewableWindows("Fennicks"))
      if (w != game) box = w;
    return box != 0 || second.Wait(0ms);
  });
  EXPECT_NE(second.Err().find("Fennicks could not start: the game is already running"), std::string::npos)
      << second.Err();
  ASSERT_TRUE(shown && box != 0) << "the second copy's box is not on the screen: " << second.Err();

  // The box's area as the screen shows it (the part on the screen: a long
  // text makes the box wider than it) is the box's flat panel, not the
  // game's picture: one colour fills most of it. (The box cannot be read
  // itself while part of it is off the screen.)
  fixture::x11::ScreenArea at;
  fixture::x11::WindowPixels screen;
  double flat = 0;
  EXPECT_TRUE(WaitUntil(10s, [&] {
    if (!x.Place(box, at) || !x.ReadScreen(screen)) return false;
    std::map<std::uint32_t, long> colours;
    long all = 0, most = 0;
    for (int y = std::max(0, -at.y); y < at.height && at.y + y < screen.height; ++y)
      for (int c = std::max(0, -at.x); c < at.width && at.x + c < screen.width; ++c, ++all)
        most = std::max(most, ++colours[screen.rgb[std::size_t(at.y + y) * std::size_t(screen.width) +
                                                    std::size_t(at.x + c)]]);
    flat = all == 0 ? 0.0 : double(most) / double(all);
    return all > 0 && flat > 0.8;
  })) << "the box (" << Describe(at) << ") is not seen: one colour fills only " << 100 * flat << " % of its area";

  // The player closes the box: it has the focus, and Return presses its button.
  EXPECT_TRUE(WaitUntil(10s, [&] { return x.FocusedWindow() == box; }))
      << "the box has not the focus: " << x.FocusedWindow();
  ASSERT_EQ(Xdotool(display, "key Return"), 0);
  EXPECT_TRUE(second.Wait(20s)) << "the second copy did not end once its box was closed";
  EXPECT_TRUE(WIFEXITED(second.Status()) && WEXITSTATUS(second.Status()) == 1) << second.Status();
  // The box took the focus from the game, which gave up full screen for it
  // meanwhile; with the focus back, the game is full screen again and draws.
  EXPECT_TRUE(WaitUntil(10s, fullScreen)) << "the window lies " << Describe(place);
  EXPECT_TRUE(Draws(x, shot, 30s)) << "the game no longer draws";

  ASSERT_FALSE(first.Wait(0ms)) << first.Err();
  ASSERT_EQ(kill(first.Pid(), SIGTERM), 0);
  ASSERT_TRUE(first.Wait(30s)) << "the game did not end";
}

}  // namespace
