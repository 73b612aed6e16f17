#pragma once
// The game's screens drawn for real: the renderer plug-in headless on an
// 800 x 600 mode as the engine's render device, the interface data of the UI
// tests with art of this suite's own laid over it (frames in coloured bands,
// a HUD atlas whose regions each have their colour, solid pictures), a guest
// profile, a level list of three levels and the screens' openers and level
// hooks pointed at nothing. Each frame the UI root draws is read back pixel
// by pixel; expected colours follow from the art and the layout rules.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "DrawFixture.h"
#include "UiWorld.h"
#include "fixtures/fs/ScratchFolder.h"
#include "game/ui/Screen.h"

namespace pixels_test {

using prismel_test::Argb;

// Frame art, 128 x 128, one colour per band of rows (the titled frame takes
// rows 0-24, 25-83 and 84-127; the untitled one rows 0-37 and 117-127).
struct FrameArt {
  Argb rows0to24, rows25to83, rows84to116, rows117to127;
};
inline constexpr FrameArt kOpaqueFrame{0xFF802020u, 0xFF208020u, 0xFF202080u, 0xFF808020u};
inline constexpr FrameArt kTransparentFrame{0xFF602060u, 0xFF206060u, 0xFF606020u, 0xFF404040u};

// The HUD's atlas, 256 x 256: every region the HUD draws from has its colour;
// the rest is clear.
namespace atlas {
inline constexpr Argb kLivesPanel = 0xFF3060A0u;    // (0, 0, 167, 74)
inline constexpr Argb kPortrait[5] = {0xFFA03030u, 0xFF30A030u, 0xFF3030A0u, 0xFFA0A030u,
                                      0xFFA030A0u};  // (192, 64 c) for 0-3; (128, 192) the rocket
inline constexpr Argb kHealthFirst = 0xFF40E040u;   // (68, 102, 95, 13)
inline constexpr Argb kHealthSecond = 0xFFE04040u;  // (68, 81, 95, 13)
inline constexpr Argb kScoreIcon = 0xFFF0C000u;     // (15, 80, 40, 40)
// The score bar's four 15 x 15 corner regions from (129, 129).
inline constexpr Argb kScoreTopLeft = 0xFF105010u, kScoreTopRight = 0xFF501010u, kScoreBottomLeft = 0xFF101050u,
                      kScoreBottomRight = 0xFF505010u;
inline constexpr Argb kArtefactFrame = 0xFF70D0D0u;  // (1, 129, 98, 99)
}  // namespace atlas

inline constexpr Argb kBlack = 0xFF000000u;
inline constexpr Argb kWhite = 0xFFFFFFFFu;
// Glyphs of the test fonts are solid boxes of their ink (white): Normal 8 x 16,
// Title 10 x 20, Button 9 x 18, Big_Digits 16 x 24.

class PixelWorld : public prismel_test::DrawTest {
 protected:
  static constexpr float kDt = 1.0f / 16.0f;

  void SetUp() override;
  void TearDown() override;

  // Frames of the UI root at the fixed step.
  static void Steps(int n) { gameui_test::UiWorld::Steps(n, kDt); }
  // Frames until no screen fades any more.
  static void Settle() { gameui_test::UiWorld::Settle(kDt); }
  // Draws the UI root once through the device and keeps the frame.
  void Draw();
  // Deletes a screen as at the end of a run: it opens nothing.
  static void CloseQuietly(fennicks::game::Screen* screen);
  // Another mode; the root takes its GUI size from the next frame, which this draws.
  void SetMode(int width, int height);
  // The frame as a PNG in the scratch folder's parent (the system's temporary
  // folder), for looking at a failure.
  void SaveFrame(const std::string& name) const;

  struct Point {
    int x, y;
    Argb colour;
    const char* what;  // where the expectation comes from
  };
  // Every point within `tolerance` per channel (the blenders round); on a
  // miss the frame is saved, named after the test.
  void ExpectPoints(const std::vector<Point>& points, unsigned tolerance = 2) const;

  // A titled frame's title text starts at (ceil(x) + 5, y - 33) for a window
  // at (x, y) (T = 24 for the 20-high Title font at scale 1.2): its first
  // pixel, and the title band's pixels left of and above it.
  static std::vector<Point> TitleCorner(int x, int y, Argb band) {
    return {{x + 5, y - 33, kWhite, "title's first pixel"},
            {x + 4, y - 33, band, "left of the title"},
            {x + 5, y - 34, band, "above the title"}};
  }
  // Material files of a suite, written before the material folder is read.
  virtual void WriteMaterials() {}
  // Pictures written below the data root (texels top row first); they are
  // read when a material is first asked for.
  void WritePicture(const std::string& path, std::uint32_t w, std::uint32_t h, const std::vector<Argb>& texels);
  void WriteSolid(const std::string& path, std::uint32_t w, std::uint32_t h, Argb colour);

  fixtures::ScratchFolder folder;
  int modeWidth = 800, modeHeight = 600;
};

}  // namespace pixels_test
