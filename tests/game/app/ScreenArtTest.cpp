// The sample art as the game draws it, read off the drawn frames: the about
// page's text stays inside its picture's frame at every listed mode, and the
// studio logo of the intro shows a round emblem beside a name it does not
// cover. A frame a test looks at is saved as a PNG in the system's temporary
// folder when it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GameRig.h"
#include "game/core/Profiles.h"
#include "game/core/Video.h"
#include "game/screens/AboutScreen.h"
#include "game/screens/IntroScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/NewProfileScreen.h"
#include "game/ui/GameUiRoot.h"
#include "game/ui/Screen.h"
#include "game/ui/UiCursor.h"
#include "kengine/app/KApplication.h"
#include "prismel/Journal.h"
#include "win32/headless.h"
#include "windows.h"

namespace {

using namespace fennicks::game;
using gametest::GameRig;

using Frame = std::vector<std::uint32_t>;

int Red(std::uint32_t p) { return int(p >> 16 & 0xFF); }
int Green(std::uint32_t p) { return int(p >> 8 & 0xFF); }
int Blue(std::uint32_t p) { return int(p & 0xFF); }
bool NearWhite(std::uint32_t p) { return std::min({Red(p), Green(p), Blue(p)}) >= 0xF0; }
// Ink of the text and of the plate under the key line; the frame's orange,
// the paper and white are all lighter in some channel.
bool Dark(std::uint32_t p) { return std::max({Red(p), Green(p), Blue(p)}) < 0x80; }
// The picture's frame line: orange.
bool FrameLine(std::uint32_t p) { return Red(p) > 0xC0 && Green(p) > 0x50 && Green(p) < 0xA8 && Blue(p) < 0x70; }
bool Differ(std::uint32_t a, std::uint32_t b, int by) {
  return std::abs(Red(a) - Red(b)) > by || std::abs(Green(a) - Green(b)) > by || std::abs(Blue(a) - Blue(b)) > by;
}

void SavePng(const std::string& name) {
  const prismel::Journal& j = GameRig::Journal();
  auto save = reinterpret_cast<PrismelSavePngFn>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryA("Prismel8.dll"), "PrismelSavePng")));
  const std::string path = (std::filesystem::temp_directory_path() / ("fennicks-" + name + ".png")).string();
  if (save != nullptr) save(path.c_str(), j.frame.data(), j.frameWidth, j.frameHeight);
}

template <class T>
T* Find() {
  for (Screen* s = OpenScreenList.Head(); s; s = ScreenList::Next(s))
    if (auto* t = dynamic_cast<T*>(s)) return t;
  return nullptr;
}

void Key(GameRig& rig, WPARAM key) {
  PostMessageA(rig.Window(), WM_KEYDOWN, key, 0);
  rig.Frames(1, 50);
  PostMessageA(rig.Window(), WM_KEYUP, key, 0);
  rig.Frames(1, 50);
}

// Past the intro (sped up by a key) and the first-run dialog, to the main
// menu: nothing opens over the page under test afterwards.
bool ToTheMainMenu(GameRig& rig) {
  rig.Frames(20, 50);
  Key(rig, ' ');
  for (int i = 0; i < 200 && Find<IntroScreen>() != nullptr; ++i) rig.Frames(1, 50);
  if (Find<NewProfileScreen>() == nullptr) return false;
  rig.Frames(20, 50);
  PostMessageA(rig.Window(), WM_CHAR, 'A', 0);
  rig.Frames(1, 50);
  Key(rig, 0x0D);
  rig.Frames(20, 50);
  return Find<NewProfileScreen>() == nullptr && Find<MainMenuScreen>() != nullptr;
}

// The about page at every mode the device lists, in a window and full screen
// on a wide and on a tall desktop (GUIs wider and taller than 4:3). The
// frame line of the picture is found on the drawn frame; inside it lies every
// pixel of the key line (the frames with its line faded out and at its
// largest differ there alone), and outside it within the picture nothing
// is dark: no text, and no plate, runs over it or past it.
TEST(ScreenArt, TheAboutPageKeepsItsTextInsideThePicturesFrameAtEveryListedMode) {
  GameRig rig;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  ASSERT_TRUE(ToTheMainMenu(rig));
  std::set<std::pair<std::uint32_t, std::uint32_t>> modes;
  for (const VideoMode& m : videoModes) modes.insert({m.width, m.height});
  ASSERT_GE(modes.size(), 4u);
  SetCursorVisible(false);  // the pointer is no part of the page
  GameRig::Journal().keepFrames = true;
  struct Desktop {
    int width, height;
    bool fullscreen;
  };
  const Desktop desktops[] = {{1920, 1200, false}, {1920, 1200, true}, {1280, 1024, true}};
  for (const Desktop& d : desktops)
    for (auto [width, height] : modes) {
      const std::string where = std::to_string(width) + "x" + std::to_string(height) +
                                (d.fullscreen ? "-full-on-" + std::to_string(d.width) + "x" + std::to_string(d.height)
                                              : "-window");
      SCOPED_TRACE(where);
      headless::SetScreenSize(d.width, d.height);
      desktopWidth = d.width;
      desktopHeight = d.height;
      ASSERT_TRUE(SetVideoMode(std::int32_t(width), std::int32_t(height), d.fullscreen, 32));
      rig.Frames(2, 50);  // the GUI takes its size
      auto* about = OpenScreen<AboutScreen>(nullptr);
      ASSERT_NE(about, nullptr);
      for (int i = 0; i < 100 && about->State() != kShown; ++i) rig.Frames(1, 50);
      ASSERT_EQ(about->State(), kShown);
      ASSERT_LT(about->ShownTime(), 0.06f);
      const Frame faded = GameRig::Journal().frame;
      // The line at its full alpha and its largest: 1.05 - 0.05 cos(pi t) at t = 1.
      rig.Frames(1, unsigned(std::lround((1.0f - about->ShownTime()) * 1000.0f)));
      ASSERT_NEAR(about->ShownTime(), 1.0f, 0.002f);
      const prismel::Journal& j = GameRig::Journal();
      const Frame& shown = j.frame;
      const float kx = uiRoot.ScaleX(), ky = uiRoot.ScaleY();
      const AboutScreen::Rect q = about->Billboard();
      ASSERT_GT(q.w, 0.0f);
      // The picture's pixels, and a pixel's place on the shown 512 x 384 texels.
      const int left = int(std::ceil(q.x / kx)), right = int(std::floor((q.x + q.w) / kx));
      const int top = int(std::ceil(q.y / ky)), bottom = int(std::floor((q.y + q.h) / ky));
      const auto texelX = [&](int px) { return ((float(px) + 0.5f) * kx - q.x) / q.w * 512.0f; };
      const auto texelY = [&](int py) { return ((float(py) + 0.5f) * ky - q.y) / q.h * 384.0f; };
      // The frame line's inner edge, scanning in from each side through the
      // picture's middle row and column.
      const int midX = (left + right) / 2, midY = (top + bottom) / 2;
      const auto innerEdge = [&](int from, int to, int step, auto pixel) {
        bool inLine = false;
        for (int at = from; at != to; at += step) {
          if (FrameLine(pixel(at))) inLine = true;
          else if (inLine) return at;
        }
        return -1;
      };
      const int innerLeft = innerEdge(left, right, 1, [&](int x) { return j.Pixel(x, midY); });
      const int innerRight = innerEdge(right - 1, left, -1, [&](int x) { return j.Pixel(x, midY); });
      const int innerTop = innerEdge(top, bottom, 1, [&](int y) { return j.Pixel(midX, y); });
      const int innerBottom = innerEdge(bottom - 1, top, -1, [&](int y) { return j.Pixel(midX, y); });
      ASSERT_TRUE(innerLeft > 0 && innerRight > 0 && innerTop > 0 && innerBottom > 0) << "no frame line found";
      const auto inside = [&](int x, int y) { return x >= innerLeft && x <= innerRight && y >= innerTop && y <= innerBottom; };
      int keyLine = 0, keyOutside = 0, darkOutside = 0;
      std::string firstOutside;  // where, in texels
      const auto note = [&](int x, int y) {
        if (firstOutside.empty())
          firstOutside = "first at texel (" + std::to_string(texelX(x)) + ", " + std::to_string(texelY(y)) + ")";
      };
      for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
          const std::size_t at = std::size_t(y) * std::size_t(j.frameWidth) + std::size_t(x);
          if (Differ(faded[at], shown[at], 40)) {
            ++keyLine;
            keyOutside += !inside(x, y);
            if (!inside(x, y)) note(x, y);
          }
          if (!inside(x, y) && Dark(shown[at])) ++darkOutside, note(x, y);
        }
      EXPECT_GT(keyLine, 100) << "no key line drawn";
      EXPECT_EQ(keyOutside, 0) << "key line pixels past the frame line (inner edge at texels " << texelX(innerLeft)
                               << ".." << texelX(innerRight) << " x " << texelY(innerTop) << ".."
                               << texelY(innerBottom) << "), " << firstOutside;
      EXPECT_EQ(darkOutside, 0) << "dark pixels on or past the frame line, " << firstOutside;
      if (::testing::Test::HasFailure()) SavePng("about-" + where);
      KEngine::quitRequested = true;  // deleted as at the end of a run: it opens nothing
      DeleteScreen(about);
      KEngine::quitRequested = false;
    }
  GameRig::Journal().keepFrames = false;
  SetCursorVisible(true);
}

// The studio logo as the intro draws it: the emblem opens over two seconds,
// then the name fades in over two more, both quads centred on one point. The
// frame just after the emblem has opened shows it alone: its ink is as wide
// as it is high in GUI units (round on the screen, whatever the texture's
// shape). Once the name shows, it has changed only pixels the emblem left
// white: the two never share a pixel.
TEST(ScreenArt, TheIntroShowsARoundEmblemBesideTheStudiosName) {
  GameRig rig;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  auto* intro = Find<IntroScreen>();
  ASSERT_NE(intro, nullptr);
  ASSERT_FALSE(intro->Items().empty());
  auto* logo = dynamic_cast<IntroStudioLogo*>(intro->Items()[0].get());
  ASSERT_NE(logo, nullptr) << "the sample intro starts with the studio logo";
  GameRig::Journal().keepFrames = true;
  rig.Frames(1, 50);  // the logo starts
  ASSERT_EQ(intro->Current(), 0);
  const auto until = [&](float time) {
    while (logo->time + 0.05f < time) rig.Frames(1, 50);
    rig.Frames(1, unsigned(std::lround((time - logo->time) * 1000.0f)));
  };
  // Just open: the name's alpha, (time - 2) / 2, is still too faint to see.
  until(2.02f);
  ASSERT_NEAR(logo->time, 2.02f, 0.002f);
  const prismel::Journal& j = GameRig::Journal();
  const Frame emblem = j.frame;
  const float kx = uiRoot.ScaleX(), ky = uiRoot.ScaleY();
  int minX = j.frameWidth, maxX = -1, minY = j.frameHeight, maxY = -1;
  for (int y = 0; y < j.frameHeight; ++y)
    for (int x = 0; x < j.frameWidth; ++x)
      if (!NearWhite(emblem[std::size_t(y) * std::size_t(j.frameWidth) + std::size_t(x)])) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  ASSERT_GE(maxX, minX) << "no emblem drawn";
  const float width = float(maxX - minX + 1) * kx, height = float(maxY - minY + 1) * ky;
  EXPECT_GT(width, 40.0f);
  EXPECT_NEAR(width, height, 2.0f) << "the emblem is not round";
  if (::testing::Test::HasFailure()) SavePng("intro-emblem");

  until(4.5f);
  ASSERT_NEAR(logo->time, 4.5f, 0.002f);
  int name = 0, overEmblem = 0;
  for (std::size_t at = 0; at < emblem.size(); ++at)
    if (Differ(emblem[at], j.frame[at], 24)) {
      ++name;
      overEmblem += !NearWhite(emblem[at]);
    }
  EXPECT_GT(name, 500) << "no name drawn";
  EXPECT_EQ(overEmblem, 0) << "pixels of the name drawn over the emblem";
  if (::testing::Test::HasFailure()) SavePng("intro-name");
  GameRig::Journal().keepFrames = false;
}

}  // namespace
