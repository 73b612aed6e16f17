// The frame-rate overlay drawn on the real GL, and the recorder's files, with
// the tick clock driven by the test.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "GLFixture.h"

namespace {

using pellar_test::HostD3D;
using pellar_test::TestSurface;

class OverlayTest : public pellar_test::GLDriverTest {
 protected:
  // The value is stored as two characters, '1' and an explicit NUL, because registry string data
  // carries its terminator along.
  void ConfigureMore() override {
    wine::testing::SetRegistryValue(pellar_test::kDriverKey, "ShowFPS", std::string("1") + '\0');
  }
};

// The context is created on the primary surface and then pointed at the back buffer, so the flip
// finds a render target in which to draw the rate.
TEST_F(OverlayTest, TheRateIsDrawnWithItsShadowBeforeTheFlip) {
  CreateDriverObject();
  HostD3D::Register();
  DDRAWI_DIRECTDRAW_GBL ddraw{1, nullptr, nullptr};
  TestSurface primary{DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_3DDEVICE, 64, 48};
  TestSurface back{DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE, 64, 48};
  ASSERT_EQ(primary.Create(&ddraw), DD_OK);
  ASSERT_EQ(back.Create(&ddraw), DD_OK);
  D3DHAL_CONTEXTCREATEDATA create{&ddraw, &primary.lcl, nullptr, 1, 0, -1};
  PELLAR_SDLGL_ContextCreate(&create);
  auto* device = reinterpret_cast<GLContextRecord*>(create.dwhContext);
  ASSERT_NE(device, nullptr);
  // The last field starts at -1, so the DD_OK checked below must have been written by the call.
  D3DHAL_SETRENDERTARGETDATA target{create.dwhContext, &back.lcl, nullptr, -1};
  PELLAR_SDLGL_SetRenderTarget(&target);
  ASSERT_EQ(target.ddrval, DD_OK);

  // On opaque blue both parts of the overlay can be measured: the text adds red and green, the
  // shadow only takes blue away.
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  DDHAL_FLIPDATA flip{&ddraw, &primary.lcl, &back.lcl, 0, -1, nullptr, nullptr, nullptr};
  hal_info.lpDDSurfaceCallbacks->Flip(&flip);
  EXPECT_NE(device->fontTexture, 0u);
  EXPECT_EQ(HostD3D::C().starts, 1);
  EXPECT_EQ(HostD3D::C().ends, 1);
  // "F" at the origin: its top bar is glyph row 3, columns 1-5, in (0.5, 1, 0.5).
  const auto text = pellar_test::WindowPixel(1, 3);
  // 0.5 x 255 is 127.5, which may land on 127 or 128, hence the tolerance of 1.
  EXPECT_NEAR(text[0], 128, 1);
  EXPECT_EQ(text[1], 255);
  EXPECT_NEAR(text[2], 128, 1);
  // Its shadow, one pixel right and down, where no text covers it: black at
  // 0.75 over blue leaves 0.25 x 255 of the blue.
  const auto shadow = pellar_test::WindowPixel(6, 4);
  EXPECT_EQ(shadow[0], 0);
  EXPECT_EQ(shadow[1], 0);
  EXPECT_NEAR(shadow[2], 64, 1);
  // Far from the text the clear colour must be exact: the overlay may not tint the rest of the
  // frame.
  EXPECT_EQ(pellar_test::WindowPixel(60, 44), (std::array<int, 3>{0, 0, 255}));

  D3DHAL_CONTEXTDESTROYDATA destroy{create.dwhContext, -1};
  PELLAR_SDLGL_ContextDestroy(&destroy);
}

// Recordings are named relative to the working folder, so each test runs in a fresh temporary one
// and meets only the files it made itself.
class RecorderTest : public pellar_test::WindowedDriverTest {
 protected:
  void SetUp() override {
    WindowedDriverTest::SetUp();
    // mkdtemp writes the chosen name into its argument, so the pattern has to be a writable array.
    char pattern[] = "/tmp/pellar-fps-XXXXXX";
    dir = mkdtemp(pattern);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous = here;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // Frames every 250 ms until the five-interval window holds nothing else: 4 per second.
    for (int i = 0; i < 6; ++i) Frame(250);
    ASSERT_EQ(last_fps, 4);
  }
  void TearDown() override {
    // Step out of the folder before deleting it, so the process does not stay in a directory that
    // is gone.
    if (chdir(previous.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << previous;
    std::system(("rm -rf '" + dir + "'").c_str());
    WindowedDriverTest::TearDown();
  }
  // The clock moves before the frame is counted, so the argument is the length of the interval
  // that this frame ends.
  void Frame(DWORD after) {
    now += after;
    wine::testing::SetTickCount(now);
    compute_fps();
  }
  // A file that cannot be opened gives an empty vector, which the size checks in the tests then
  // report.
  static std::vector<std::string> Lines(const std::string& name) {
    std::ifstream in(name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static void Touch(const std::string& name) { std::ofstream(name) << ""; }
  // "HH:MM:SS, dd/mm/YYYY"
  static bool IsTime(const std::string& text) {
    const std::string shape = "99:99:99, 99/99/9999";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
      if (shape[i] == '9' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) return false;
    }
    return true;
  }

  std::string dir, previous;
  DWORD now = 50000000;
};

TEST_F(RecorderTest, SamplesAndTheSummaryAsTheArithmeticGivesThem) {
  for (const char* name : {"fps00.txt", "fps01.txt", "fps02.txt"}) Touch(name);
  pellaroptions.RecordSamplePeriod = 150;  // below 200: becomes 400
  const DWORD start = now;
  FPS_resetFramerateData("fps%02d.txt");
  EXPECT_EQ(pellaroptions.RecordSamplePeriod, 400);
  Frame(250);
  Frame(250);  // 500 ms > 400: sample 1, two frames
  // The mark belongs to the sample in progress: it shows as a trailing * on the second sample's
  // line and is gone again on the third.
  pellaroptions.markPeriod = 1;
  Frame(250);
  Frame(250);  // sample 2, marked
  // The clock moves without Frame, so saving has to close a sample that contains no frame.
  now += 100;
  wine::testing::SetTickCount(now);
  FPS_saveFramerateData();
  EXPECT_EQ(pellaroptions.recording, 0);

  const auto lines = Lines("fps03.txt");
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_TRUE(IsTime(lines[0])) << lines[0];
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Starting Time Index,Total Frames,Total Time,Average FPS,Min FPS,Max FPS,Flagged Period");
  const std::string s = std::to_string(start);
  EXPECT_EQ(lines[3], s + ",2,500,4,4,4");
  EXPECT_EQ(lines[4], std::to_string(start + 500) + ",2,500,4,4,4,*");
  // The last sample has 100 ms and no frame: no rate, and no interval ended in it.
  EXPECT_EQ(lines[5], std::to_string(start + 1000) + ",0,100,0,100000000,0");
  EXPECT_EQ(lines[6], "");
  // The totals add up the three samples: 2 + 2 + 0 frames and 500 + 500 + 100 ms. The empty
  // sample's 100000000 and 0 leave the overall minimum and maximum alone.
  EXPECT_EQ(lines[7], "total frames =  4");
  EXPECT_EQ(lines[8], "total time =    1100 ms");
  EXPECT_EQ(lines[9], "min FPS =       4");
  EXPECT_EQ(lines[10], "max FPS =       4");
  EXPECT_EQ(lines[11], "avg FPS =       3.63636");  // 4 x 1000 / 1100
  EXPECT_EQ(lines[12], "");
  EXPECT_EQ(lines[13], "sample period = 400 ms");
  EXPECT_TRUE(IsTime(lines[14])) << lines[14];
}

TEST_F(RecorderTest, WithEveryNameTakenTheFileIsTheOneForMinusOne) {
  char name[32];
  for (int i = 0; i < 100; ++i) {
    std::snprintf(name, sizeof name, "fps%02d.txt", i);
    Touch(name);
  }
  FPS_resetFramerateData("fps%02d.txt");
  FPS_saveFramerateData();
  // The number falls to -1 when 00 to 99 are taken, and %02d prints that as "-1".
  EXPECT_GE(Lines("fps-1.txt").size(), 3u);
}

TEST_F(RecorderTest, StoppingAtOnceWritesNoDivisionByZero) {
  FPS_resetFramerateData("fps%02d.txt");
  FPS_saveFramerateData();
  const auto lines = Lines("fps00.txt");
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[3], std::to_string(now) + ",0,0,0,100000000,0");
  // One sample instead of three moves the summary up two lines, so the average stands at index 9,
  // not 11.
  EXPECT_EQ(lines[9], "avg FPS =       0");
}

TEST_F(RecorderTest, WithoutTheOverlayOrARecordingTheCounterStands) {
  RenderTargetSlot slot{};
  for (int i = 0; i < 10; ++i) {
    now += 100;
    wine::testing::SetTickCount(now);
    PELLAR_DisplayFPS(nullptr, &slot);
  }
  // Ten calls 100 ms apart would have given 10 had they been counted.
  EXPECT_EQ(last_fps, 4);
  // While recording it runs: ten frames a second now.
  FPS_resetFramerateData("fps%02d.txt");
  // Thirty intervals of 100 ms push the old 250 ms ones out of the five-interval window, which
  // leaves 1000 / 100.
  for (int i = 0; i < 30; ++i) {
    now += 100;
    wine::testing::SetTickCount(now);
    PELLAR_DisplayFPS(nullptr, &slot);
  }
  EXPECT_EQ(last_fps, 10);
  FPS_saveFramerateData();
}

}  // namespace
