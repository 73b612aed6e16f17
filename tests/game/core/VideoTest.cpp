/*
 * Runs the game's video code against a scripted render device and a headless Windows layer, and
 * checks what reaches the device, the window, the log and the shared view globals. Each test sets
 * up a desktop size, a mode list and a player profile, calls one of the mode, brightness or window
 * functions, then compares the recorded device calls with worked-out numbers. The video code keeps
 * its state in globals such as videoModes, viewport, camera and pixelToView, so the fixture has to
 * point them at its own objects before a test and clear them afterwards.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "fixture/render/NullDevice.h"
#include "game/core/Video.h"
#include "kengine/app/MainWindow.h"

#include <windows.h>
#include "win32/headless.h"

namespace {

using namespace fennicks::game;
using KEngine::VideoMode;

// One recorded SetMode call. The defaulted equality lets a test compare a whole call, or a whole
// vector of calls, with a braced list, so an extra or missing call fails as surely as a wrong
// number.
struct ModeCall {
  std::int32_t width, height, depth, flags;
  bool operator==(const ModeCall&) const = default;
};

// A render device that does no drawing: the public fields in its first half choose what it reports
// or refuses, and the rest keep what the game passed in. The records grow until a test clears
// them.
class VideoDevice final : public fixture::render::NullDevice {
 public:
  std::int32_t GetModeCount() override { return static_cast<std::int32_t>(modes.size()); }
  // A refused index returns false and leaves *mode unwritten. The default of -1 matches no valid
  // index, so nothing is refused unless a test asks for it.
  bool GetMode(std::int32_t index, VideoMode* mode) override {
    if (index == refuse) return false;
    *mode = modes[static_cast<std::size_t>(index)];
    return true;
  }
  // The path is stored before the result is returned, so initLog is filled even when initOk makes
  // the start fail.
  bool Init(KEngine::KAppParams*, const char* logPath) override {
    initLog = logPath;
    return initOk;
  }
  // The call is recorded before the refusal is decided, so a refused mode still shows up in calls.
  // The unnamed fourth argument is dropped: no test here checks it.
  bool SetMode(std::int32_t w, std::int32_t h, std::int32_t d, std::int32_t, std::int32_t flags) override {
    calls.push_back({w, h, d, flags});
    return !(refuseWidth == w);
  }
  void SetGamma(float g) override { gamma.push_back(g); }
  KEngine::KUnknownPtr<KEngine::RenderViewport> CreateViewport(KEngine::KAppParams*) override {
    // An empty pointer stands for a device that cannot make a viewport, which SetVideoMode has to
    // report as a failure.
    if (!viewports) return {};
    return KEngine::MakeManaged<KEngine::RenderViewport>();
  }

  std::vector<VideoMode> modes;
  int refuse = -1;
  std::int32_t refuseWidth = -1;
  bool initOk = true;
  bool viewports = true;
  std::string initLog;
  std::vector<ModeCall> calls;
  std::vector<float> gamma;
};

class VideoTest : public CoreTest {
 protected:
  // The base fixture goes first, and the profile is selected before any test runs because the
  // video code reads brightness, size and the full-screen flag from it. The hooks are globals, so
  // they are cleared in case an earlier test left one set.
  void SetUp() override {
    CoreTest::SetUp();
    headless::Reset();
    KEngine::renderDevice = &device_;
    profile_ = NewProfile(nullptr, true);
    SelectProfile(profile_);
    params_.instance = reinterpret_cast<HINSTANCE>(0x400000);
    appParams = &params_;
    guiScaleHook = nullptr;
    viewChangedHook = nullptr;
  }
  // renderDevice and appParams point at members of this fixture, so they must be null before it is
  // destroyed. The viewport is let go while the device is still in place, and the base fixture is
  // torn down last, in the reverse order of SetUp.
  void TearDown() override {
    viewport = nullptr;
    videoModes.clear();
    appParams = nullptr;
    KEngine::renderDevice = nullptr;
    guiScaleHook = nullptr;
    viewChangedHook = nullptr;
    headless::Reset();
    CoreTest::TearDown();
  }
  // Writes the desktop size globals directly, so tests of SetVideoMode need not go through
  // CreateGameWindow, which fills them from the screen size.
  void Desktop(int w, int h) {
    desktopWidth = w;
    desktopHeight = h;
  }
  // Fills videoModes through the real enumeration, so the list is sorted as the game would have
  // it, whatever order the test gives. A failed ASSERT here leaves only this helper; the calling
  // test goes on.
  void Modes(std::vector<VideoMode> modes) {
    device_.modes = std::move(modes);
    ASSERT_TRUE(EnumerateVideoModes());
  }

  VideoDevice device_;
  PlayerProfile* profile_ = nullptr;
  KEngine::KAppParams params_{};
};

TEST_F(VideoTest, ModesSortOnEveryKeyAsUnsignedNumbers) {
  // 0x80000000 would be negative as a signed number and sort first; compared as unsigned it must
  // come last. The repeated 800 x 600 x 32 shows that duplicates are kept.
  Modes({{1024, 768, 32, 60}, {800, 600, 32, 0}, {1024, 768, 16, 0}, {0x80000000u, 1, 1, 1}, {1024, 768, 32, 50},
         {800, 600, 32, 0}, {640, 480, 32, 0}});
  const std::vector<VideoMode> expected = {{640, 480, 32, 0},   {800, 600, 32, 0},   {800, 600, 32, 0},
                                           {1024, 768, 16, 0},  {1024, 768, 32, 50}, {1024, 768, 32, 60},
                                           {0x80000000u, 1, 1, 1}};
  ASSERT_EQ(videoModes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(CompareVideoModes(videoModes[i], expected[i]), 0) << i;
  EXPECT_EQ(CompareVideoModes({1, 2, 3, 4}, {1, 2, 3, 5}), -1);
  // The height, 3 against 2, decides before the later keys are looked at, although those are
  // smaller on the left (0 against 9).
  EXPECT_EQ(CompareVideoModes({1, 3, 0, 0}, {1, 2, 9, 9}), 1);
}

TEST_F(VideoTest, ARefusedModeEndsTheListing) {
  // Mode 0 is read without trouble and mode 1 is refused. The list must then be empty rather than
  // hold the one mode already read.
  device_.modes = {{800, 600, 32, 0}, {1024, 768, 32, 0}};
  device_.refuse = 1;
  EXPECT_FALSE(EnumerateVideoModes());
  EXPECT_TRUE(videoModes.empty());
  EXPECT_EQ(LogText(), "An error occured while enumerating video modes.");
}

// The request is compared key by key, not as a box to be covered. In the third case 1024 x 600 x
// 32 settles on 1024 x 768 x 16: the widths tie, 768 beats 600, and the lower depth no longer
// counts. In the last case 16 is below 32 with all else equal, so the 800 x 600 x 0 fallback picks
// the 16-bit mode.
TEST_F(VideoTest, FindVideoModeChoices) {
  const struct {
    std::vector<VideoMode> modes;
    VideoMode request, chosen;
  } cases[] = {
      {{{800, 600, 32, 0}, {1280, 1024, 32, 0}}, {1024, 768, 32, 0}, {1280, 1024, 32, 0}},
      {{{800, 600, 32, 0}, {1024, 768, 16, 0}, {1024, 768, 32, 0}}, {1024, 768, 24, 0}, {1024, 768, 32, 0}},
      {{{800, 600, 32, 0}, {1024, 768, 16, 0}}, {1024, 600, 32, 0}, {1024, 768, 16, 0}},  // width, then height
      // Nothing covers 2048 x 1536: the first mode not below 800 x 600 x 0.
      {{{640, 480, 32, 0}, {800, 600, 16, 0}, {1600, 1200, 32, 0}}, {2048, 1536, 32, 0}, {800, 600, 16, 0}},
      // Nothing covers 800 x 600 either: the last mode.
      {{{640, 480, 32, 0}, {800, 480, 16, 0}}, {2048, 1536, 32, 0}, {800, 480, 16, 0}},
      {{{640, 480, 16, 0}, {800, 600, 16, 0}}, {800, 600, 32, 0}, {800, 600, 16, 0}},
  };
  for (const auto& c : cases) {
    Modes(c.modes);
    // FindVideoMode overwrites its argument with the mode chosen, so each case works on a copy and
    // keeps the original for the failure message.
    VideoMode request = c.request;
    ASSERT_TRUE(FindVideoMode(request));
    EXPECT_EQ(request.width, c.chosen.width) << c.request.width;
    EXPECT_EQ(request.height, c.chosen.height) << c.request.width;
    EXPECT_EQ(request.depth, c.chosen.depth) << c.request.width;
  }
  // With an empty list there is not even a last mode to fall back on: the call fails and the
  // request keeps its width.
  Modes({});
  VideoMode request{1024, 768, 32, 0};
  EXPECT_FALSE(FindVideoMode(request));
  EXPECT_EQ(request.width, 1024u);
}

// The view keeps one side of the chosen mode and takes the other from the desktop's shape. A
// desktop wider than the mode keeps the height: 600 x 1.6 = 960. A narrower one keeps the width:
// 800 / 1.25 = 640.
TEST_F(VideoTest, FullScreenViewFollowsTheMonitorsShape) {
  Modes({{800, 600, 32, 0}, {1280, 1024, 32, 0}});
  const struct {
    int desktopW, desktopH;
    std::int32_t width, height;
    float viewW, viewH;
  } cases[] = {
      {1680, 1050, 800, 600, 960, 600},    // 1.6: the height stays
      {1280, 1024, 800, 600, 800, 640},    // 1.25: the width stays
      {1024, 768, 800, 600, 800, 600},     // 4:3
      {1024, 768, 1024, 768, 1024 * 4.0f / 3.0f, 1024},  // 1024 x 768 is not listed: 1280 x 1024
  };
  profile_->brightness = 0.25f;
  for (const auto& c : cases) {
    Desktop(c.desktopW, c.desktopH);
    device_.calls.clear();
    device_.gamma.clear();
    ASSERT_TRUE(SetVideoMode(c.width, c.height, true, 32));
    EXPECT_FLOAT_EQ(camera.orthoWidth, c.viewW) << c.desktopW;
    EXPECT_FLOAT_EQ(camera.orthoHeight, c.viewH) << c.desktopW;
    ASSERT_EQ(device_.calls.size(), 1u);
    // The device must get the listed mode, not the size asked for, so the 1024 x 768 case expects
    // 1280 x 1024. The view then starts from that mode too: height 1024, width 1024 x 4/3, about
    // 1365.
    const std::int32_t w = c.width == 1024 ? 1280 : c.width, h = c.width == 1024 ? 1024 : c.height;
    EXPECT_EQ(device_.calls[0], (ModeCall{w, h, 32, 5}));
    // View units per pixel, taken from the mode actually set: 960 / 800 = 1.2 across in the first
    // case and 600 / 600 = 1 down.
    EXPECT_FLOAT_EQ(pixelToView.x, c.viewW / static_cast<float>(w));
    EXPECT_FLOAT_EQ(pixelToView.y, c.viewH / static_cast<float>(h));
    // Full screen leaves the viewport null; the windowed tests below expect one to be made.
    EXPECT_TRUE(viewport.IsNull());
    EXPECT_EQ(device_.gamma, (std::vector<float>{0.25f * 1.6f + 0.2f}));
  }
}

TEST_F(VideoTest, WindowedModesFitTheDesktopAndLeaveFullScreenFirst) {
  Desktop(1280, 1024);
  HWND window = KEngine::CreateMainWindow(params_.instance, nullptr);
  ASSERT_NE(window, nullptr);
  params_.mainWindow = window;
  // The frame of a fixed window: AdjustWindowRect's sizes.
  RECT frame{0, 0, 0, 0};
  // Adjusting an empty rectangle gives the frame's thickness alone: left and top go negative, so
  // the differences are the total width and height the frame adds to a client area.
  AdjustWindowRect(&frame, WS_VISIBLE | WS_CAPTION | WS_SYSMENU, FALSE);
  const int frameW = frame.right - frame.left, frameH = frame.bottom - frame.top;
  ASSERT_GT(frameH, frameW);

  float hookX = 0, hookY = 0;
  // The hooks are lambdas that capture nothing, so they reach the test's locals through static
  // pointers. These are set again on each run, and TearDown clears the hooks before the next test
  // could call through them.
  static float* hx;
  static float* hy;
  static int viewChanges;
  hx = &hookX;
  hy = &hookY;
  viewChanges = 0;
  guiScaleHook = [](float x, float y) { *hx = x, *hy = y; };
  viewChangedHook = [] { ++viewChanges; };

  // The profile's own flag and size, not the arguments, tell SetVideoMode that it is leaving full
  // screen, which accounts for the extra first device call at 1024 x 768.
  profile_->fullscreen = true;
  profile_->width = 1024;
  profile_->height = 768;
  ASSERT_TRUE(SetVideoMode(1280, 1024, false, 32));
  // The profile was full screen: the device leaves it at the profile's size first.
  ASSERT_EQ(device_.calls.size(), 2u);
  EXPECT_EQ(device_.calls[0], (ModeCall{1024, 768, 0, 4}));
  // A 1280 x 1024 client area plus its frame would overrun the desktop, so the client shrinks by
  // the frame and the outer window covers the desktop exactly from (0, 0).
  EXPECT_EQ(device_.calls[1], (ModeCall{1280 - frameW, 1024 - frameH, 32, 4}));
  RECT placed;
  GetWindowRect(window, &placed);
  EXPECT_EQ(placed.left, 0);
  EXPECT_EQ(placed.top, 0);
  EXPECT_EQ(placed.right - placed.left, 1280);
  EXPECT_EQ(placed.bottom - placed.top, 1024);
  EXPECT_EQ(camera.orthoWidth, static_cast<float>(1280 - frameW));
  EXPECT_EQ(camera.orthoHeight, static_cast<float>(1024 - frameH));
  EXPECT_FALSE(viewport.IsNull());
  // Two device calls were made, but the view hook runs once for the whole change.
  EXPECT_EQ(viewChanges, 1);

  // With the profile windowed there is no full screen to leave, so a single device call is
  // expected.
  profile_->fullscreen = false;
  device_.calls.clear();
  ASSERT_TRUE(SetVideoMode(640, 480, false, 16));
  EXPECT_EQ(device_.calls, (std::vector<ModeCall>{{640, 480, 16, 4}}));
  GetWindowRect(window, &placed);
  // The outer window, frame included, is centred on the desktop, not the client area.
  EXPECT_EQ(placed.left, (1280 - (640 + frameW)) / 2);
  EXPECT_EQ(placed.top, (1024 - (480 + frameH)) / 2);
  // In a window the view is as large as the client area, so one pixel is one view unit and both
  // scales are 1.
  EXPECT_EQ(pixelToView.x, 1.0f);
  EXPECT_EQ(pixelToView.y, 1.0f);
  EXPECT_EQ(hookX, 1.0f);
  EXPECT_EQ(hookY, 1.0f);
  EXPECT_EQ(guiScale.x, 1.0f);
  EXPECT_EQ(viewChanges, 2);
  EXPECT_TRUE(device_.gamma.empty());  // brightness is for full screen only
  DestroyWindow(window);
}

// A window takes the client size asked for, listed or not, up to what the
// desktop shows with the frame; no size is too large to ask for.
TEST_F(VideoTest, AWindowOfAnySizeIsMadeAndShrunkToTheDesktop) {
  Desktop(1280, 1024);
  // None of the sizes below is in this list. A full-screen request for 1000 x 700 would move to
  // 1024 x 768, while a window must keep it.
  Modes({{800, 600, 32, 0}, {1024, 768, 32, 0}});
  HWND window = KEngine::CreateMainWindow(params_.instance, nullptr);
  ASSERT_NE(window, nullptr);
  params_.mainWindow = window;
  RECT frame{0, 0, 0, 0};
  AdjustWindowRect(&frame, WS_VISIBLE | WS_CAPTION | WS_SYSMENU, FALSE);
  const int frameW = frame.right - frame.left, frameH = frame.bottom - frame.top;
  // The second row fits the desktop's width exactly and stays; the third is one pixel over on both
  // sides and loses that pixel. In the last row, adding the frame to INT32_MAX would not fit in 32
  // bits, so the limit has to hold without that sum.
  const struct {
    std::int32_t width, height;  // asked for
    std::int32_t madeW, madeH;   // the client size set
  } cases[] = {
      {1000, 700, 1000, 700},
      {1280 - frameW, 700, 1280 - frameW, 700},
      {1281 - frameW, 1024 - frameH + 1, 1280 - frameW, 1024 - frameH},
      {5000, 4000, 1280 - frameW, 1024 - frameH},
      {INT32_MAX, INT32_MAX, 1280 - frameW, 1024 - frameH},
  };
  profile_->fullscreen = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    device_.calls.clear();
    ASSERT_TRUE(SetVideoMode(c.width, c.height, false, 32));
    EXPECT_EQ(device_.calls, (std::vector<ModeCall>{{c.madeW, c.madeH, 32, 4}}));
    RECT placed;
    GetWindowRect(window, &placed);
    EXPECT_EQ(placed.right - placed.left, c.madeW + frameW);
    EXPECT_EQ(placed.bottom - placed.top, c.madeH + frameH);
    // A side that was cut to the desktop gives an offset of 0; a smaller one is centred, so the
    // two axes can differ, as in the second row.
    EXPECT_EQ(placed.left, (1280 - (c.madeW + frameW)) / 2);
    EXPECT_EQ(placed.top, (1024 - (c.madeH + frameH)) / 2);
    EXPECT_EQ(camera.orthoWidth, static_cast<float>(c.madeW));
    EXPECT_EQ(camera.orthoHeight, static_cast<float>(c.madeH));
  }
  DestroyWindow(window);
}

TEST_F(VideoTest, FailuresAreLoggedAndNoModeListedFallsBackToAWindow) {
  Desktop(1024, 768);
  Modes({});
  profile_->fullscreen = false;
  // Full screen is asked for, but with no mode listed the call still succeeds with a window of 800
  // x 600, not of the 1600 x 1200 requested. The final 4 in the recorded call is the value the
  // windowed calls carry; full screen passes 5.
  ASSERT_TRUE(SetVideoMode(1600, 1200, true, 32));
  EXPECT_EQ(device_.calls.back(), (ModeCall{800, 600, 32, 4}));
  EXPECT_FALSE(viewport.IsNull());
  EXPECT_EQ(camera.orthoWidth, 800.0f);
  EXPECT_EQ(LogText(), "\nNo full-screen video mode is listed: using a window of 800 x 600.\n");

  // The log file is deleted so that the text checked at the end holds just the two failures that
  // follow.
  std::filesystem::remove(scratch_.Path() / "game.log");
  device_.viewports = false;
  EXPECT_FALSE(SetVideoMode(640, 480, false, 32));
  EXPECT_TRUE(viewport.IsNull());
  // Viewports are still refused here, yet only the render message is added: the device's mode is
  // set first, and a refusal there ends the call before a viewport is tried.
  device_.refuseWidth = 640;
  EXPECT_FALSE(SetVideoMode(640, 480, false, 32));
  EXPECT_EQ(LogText(), "Cant create viewport.Cant initialize render.");
  EXPECT_EQ(KEngine::lastError, 1);
}

TEST_F(VideoTest, BrightnessBecomesGamma) {
  const struct {
    float brightness, gamma;
  } cases[] = {{1.5f, 1.8f}, {-1.0f, 0.2f}, {0.0f, 0.2f}, {1.0f, 1.8f}, {0.5f, 1.0f}, {NAN, 0.2f}};
  for (const auto& c : cases) {
    device_.gamma.clear();
    SetBrightness(c.brightness);
    ASSERT_EQ(device_.gamma.size(), 1u);
    EXPECT_FLOAT_EQ(device_.gamma[0], c.gamma) << c.brightness;
  }
}

// Hand-edited options: a full-screen mode becomes a listed one once the modes
// are read (start-up order: profiles, then modes), a window keeps any size it
// can have; brightness and volumes become a share of 0-1 as the profile loads;
// NaN takes the default. Each change is logged.
TEST_F(VideoTest, AProfilesOptionsBecomeAListedModeAndSharesOfOne) {
  // Enumeration sorts these to 640 x 480 x 32, 800 x 600 x 16, 800 x 600 x 32, 1280 x 1024 x 32.
  // That is why depth 0 at 800 x 600 finds the 16-bit mode. A size of 0 or less turns into 800 x
  // 600 before the search: 0 x 0 x 0 ends at 800 x 600 x 16, not at 640 x 480.
  const std::vector<VideoMode> listed = {{1280, 1024, 32, 0}, {640, 480, 32, 0}, {800, 600, 16, 0}, {800, 600, 32, 0}};
  const struct {
    const char* video;  // attributes of VideoOptions
    const char* sound;  // attributes of SoundOptions
    std::vector<VideoMode> modes;
    std::int32_t width, height, depth;
    float brightness, music, fx;
    const char* logged;  // null: nothing logged
  } cases[] = {
      {"width='-800' height='-600'", "", listed, 800, 600, 32, 0.5f, 0.5f, 1.0f,
       "Profile 'P': video mode -800 x -600 x 32 is not listed; 800 x 600 x 32 is used."},
      // Not listed: the first listed mode not below it, as full screen picks.
      {"width='1024' height='768'", "", listed, 1280, 1024, 32, 0.5f, 0.5f, 1.0f,
       "Profile 'P': video mode 1024 x 768 x 32 is not listed; 1280 x 1024 x 32 is used."},
      // Depth 0 or less: any depth of that size.
      {"width='640' height='480' colorDepth='0'", "", listed, 640, 480, 32, 0.5f, 0.5f, 1.0f,
       "video mode 640 x 480 x 0 is not listed; 640 x 480 x 32 is used."},
      {"width='800' height='600' colorDepth='0'", "", listed, 800, 600, 16, 0.5f, 0.5f, 1.0f,
       "video mode 800 x 600 x 0 is not listed; 800 x 600 x 16 is used."},
      {"width='640' height='480' colorDepth='-8'", "", listed, 640, 480, 32, 0.5f, 0.5f, 1.0f,
       "video mode 640 x 480 x -8 is not listed; 640 x 480 x 32 is used."},
      {"width='0' height='0' colorDepth='0'", "", listed, 800, 600, 16, 0.5f, 0.5f, 1.0f,
       "video mode 0 x 0 x 0 is not listed; 800 x 600 x 16 is used."},
      {"fullscreen='1' width='1000' height='700'", "", listed, 1280, 1024, 32, 0.5f, 0.5f, 1.0f,
       "video mode 1000 x 700 x 32 is not listed; 1280 x 1024 x 32 is used."},
      // A window has any size the player gave it; the desktop limits it when it is made.
      {"fullscreen='0' width='1000' height='700'", "", listed, 1000, 700, 32, 0.5f, 0.5f, 1.0f, nullptr},
      {"fullscreen='0' width='5000' height='4000' colorDepth='16'", "", listed, 5000, 4000, 16, 0.5f, 0.5f, 1.0f,
       nullptr},
      {"fullscreen='0' width='640' height='480' colorDepth='0'", "", listed, 640, 480, 0, 0.5f, 0.5f, 1.0f, nullptr},
      {"fullscreen='0' width='0' height='700'", "", listed, 800, 600, 32, 0.5f, 0.5f, 1.0f,
       "Profile 'P': window size 0 x 700 is out of range; 800 x 600 is used."},
      {"fullscreen='0' width='-1000' height='-700' colorDepth='16'", "", listed, 800, 600, 16, 0.5f, 0.5f, 1.0f,
       "window size -1000 x -700 is out of range; 800 x 600 is used."},
      {"fullscreen='0' width='1000' height='0'", "", {}, 800, 600, 32, 0.5f, 0.5f, 1.0f,
       "window size 1000 x 0 is out of range; 800 x 600 is used."},
      {"width='640' height='480' colorDepth='32'", "", listed, 640, 480, 32, 0.5f, 0.5f, 1.0f, nullptr},
      {"width='800' height='600' colorDepth='16'", "", listed, 800, 600, 16, 0.5f, 0.5f, 1.0f, nullptr},
      // No mode listed: nothing to compare with, but no window has a size of 0 or less.
      {"width='-800' height='600'", "", {}, 800, 600, 32, 0.5f, 0.5f, 1.0f,
       "video mode -800 x 600 x 32 is not listed; 800 x 600 x 32 is used."},
      {"width='1000' height='700'", "", {}, 1000, 700, 32, 0.5f, 0.5f, 1.0f, nullptr},
      {"brightness='nan'", "", listed, 800, 600, 32, 0.5f, 0.5f, 1.0f,
       "Profile 'P': brightness nan is out of range 0-1; 0.5 is used."},
      {"brightness='1.5'", "", listed, 800, 600, 32, 1.0f, 0.5f, 1.0f,
       "brightness 1.5 is out of range 0-1; 1 is used."},
      {"", "volumeMusic='1e30'", listed, 800, 600, 32, 0.5f, 1.0f, 1.0f,
       "Profile 'P': volumeMusic 1e+30 is out of range 0-1; 1 is used."},
      {"", "volumeFx='-1e30'", listed, 800, 600, 32, 0.5f, 0.5f, 0.0f,
       "Profile 'P': volumeFx -1e+30 is out of range 0-1; 0 is used."},
      {"", "volumeMusic='-0.25' volumeFx='nan'", listed, 800, 600, 32, 0.5f, 0.0f, 1.0f,
       "volumeFx nan is out of range 0-1; 1 is used."},
      {"brightness='0'", "volumeMusic='1' volumeFx='0.25'", listed, 800, 600, 32, 0.0f, 1.0f, 0.25f, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.video) + " " + c.sound);
    // Old profiles are removed so that the list holds exactly one entry, P. The log runs on from
    // case to case, so its length is noted here and only the text added after it is searched.
    std::filesystem::remove_all("Profiles");
    const std::size_t logStart = LogText().size();
    Write("Profiles/P.xml", std::string("<P><VideoOptions ") + c.video + "/><SoundOptions " + c.sound + "/></P>");
    LoadProfiles();
    Modes(c.modes);
    FitProfileVideoModes();
    ASSERT_EQ(profileList.size(), 1u);
    const PlayerProfile& p = profileList.front();
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.colorDepth, c.depth);
    EXPECT_EQ(p.brightness, c.brightness);
    EXPECT_EQ(p.volumeMusic, c.music);
    EXPECT_EQ(p.volumeFx, c.fx);
    const std::string log = LogText().substr(logStart);
    // The expected message is looked for as a part of the log, so other lines may stand beside it,
    // as when both volumes are corrected. With no message expected, nothing may name the profile
    // at all.
    if (c.logged != nullptr)
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    else
      EXPECT_EQ(log.find("Profile 'P'"), std::string::npos) << log;
  }
  // The guest record, outside the list, is fitted too.
  std::filesystem::remove_all("Profiles");
  LoadProfiles();
  // With no profile file on disk, loading leaves a guest as the current profile. Its width of 0
  // must be corrected to 800 like that of a listed profile.
  ASSERT_TRUE(currentProfile->guest);
  currentProfile->width = 0;
  Modes(listed);
  FitProfileVideoModes();
  EXPECT_EQ(currentProfile->width, 800);
}

TEST_F(VideoTest, TheWindowAndTheRendererStart) {
  headless::SetScreenSize(1440, 900);
  appDataFolder = "C:\\Users\\Data\\";
  ASSERT_TRUE(CreateGameWindow(&params_));
  EXPECT_NE(params_.mainWindow, nullptr);
  EXPECT_EQ(desktopWidth, 1440);
  EXPECT_EQ(desktopHeight, 900);
  // The log's path is the folder and the file name simply joined, so appDataFolder has to end with
  // a backslash.
  EXPECT_EQ(device_.initLog, "C:\\Users\\Data\\Render.log");
  EXPECT_EQ(LogText(), "\nCreate window... SUCCESS\n\nInitialize render... SUCCESS\n");
  EXPECT_EQ(KEngine::lastError, 0);
  DestroyWindow(params_.mainWindow);

  // The window class is registered once per run.
  headless::Reset();
  std::filesystem::remove(scratch_.Path() / "game.log");
  // The window is made before the renderer starts, so the log shows a success followed by a
  // failure, and the whole call returns false.
  device_.initOk = false;
  EXPECT_FALSE(CreateGameWindow(&params_));
  headless::Reset();
  // A folder so long that the log's path does not fit.
  device_.initOk = true;
  // The folder has 256 characters and "Render.log" adds 10, so the path is 266 long. The device
  // would accept the start, so the failure comes from the path alone.
  appDataFolder = std::string(255, 'x') + "\\";
  EXPECT_FALSE(CreateGameWindow(&params_));
  headless::Reset();
  // Null parameters fail at the window step, so the log has no renderer line for this call.
  EXPECT_FALSE(CreateGameWindow(nullptr));
  EXPECT_EQ(LogText(),
            "\nCreate window... SUCCESS\n\nInitialize render... FAIL.\n"
            "\nCreate window... SUCCESS\n\nInitialize render... FAIL.\n"
            "\nCreate window...  FAIL.\n");
}

}  // namespace
