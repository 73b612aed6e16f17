// The screens over a level: pause menu, end of level, lost life and the
// congratulations at the end of a run. The level itself is not drawn: with the
// backdrop hidden, as the HUD leaves it, what the screens do not cover is black.
#include <gtest/gtest.h>

#include "PixelWorld.h"
#include "fixture/TextObjectWriter.h"
#include "fixtures/movie/OggMovieWriter.h"
#include "game/core/GameState.h"
#include "game/levelscreens/CongratulationsScreen.h"
#include "game/levelscreens/EndOfLevelScreen.h"
#include "game/levelscreens/LevelScreenHooks.h"
#include "game/levelscreens/LostLifeScreen.h"
#include "game/levelscreens/MovieScreen.h"
#include "game/levelscreens/PauseMenuScreen.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/app/KApplication.h"
#include "win32/headless.h"

namespace pixels_test {
namespace {

using namespace fennicks::game;

constexpr Argb kGreyText = 0xFFBFBFBFu;  // a menu button's text at rest: 0.75 white
constexpr Argb kBackground = 0xFF203040u;

class LevelScreenPixels : public PixelWorld {
 protected:
  void SetUp() override {
    PixelWorld::SetUp();
    gameState = kPlaying;  // frames opaque, dialogs centred for play
    backdropHidden = true;
  }
};

TEST_F(LevelScreenPixels, PauseMenuInItsPulsingFrame) {
  OpenScreen<PauseMenuScreen>(nullptr);
  Settle();
  Draw();
  // 260 x 240 centred during play at ((800 - 260) / 2, (600 - 240) / 2) = (270, 180);
  // the frame at full alpha has the window's size. Untitled opaque frame bands:
  // top (y - 10, 38 rows of art 0-37) = 170..207, body from 208 (art row 117),
  // bottom 420..430; columns from x - 10 = 260 to x + w + 10 = 539.
  // Buttons in Button (9 x 18), sized at 1.1 x scale: "Resume" ceil(59.4) = 60 wide
  // at (100, 50) -> (370, 230), its text 54 x 18 centred: (373..426, 238.5..256.5).
  ExpectPoints({
      {265, 175, kOpaqueFrame.rows0to24, "top band, art rows 0-24 (170..194)"},
      {400, 200, kOpaqueFrame.rows25to83, "top band, art rows 25-37 (195..207)"},
      {265, 300, kOpaqueFrame.rows117to127, "body: art row 117"},
      {535, 428, kOpaqueFrame.rows117to127, "bottom band"},
      {265, 170, kOpaqueFrame.rows0to24, "the frame's top row"},
      {265, 169, kBlack, "above the frame"},
      {260, 300, kOpaqueFrame.rows117to127, "the frame's left column"},
      {259, 300, kBlack, "left of the frame"},
      {539, 300, kOpaqueFrame.rows117to127, "the frame's right column"},
      {540, 300, kBlack, "right of the frame"},
      {400, 430, kOpaqueFrame.rows117to127, "the frame's last row"},
      {400, 431, kBlack, "below the frame"},
      {400, 247, kGreyText, "Resume"},
      {371, 247, kOpaqueFrame.rows117to127, "left of Resume's text"},
      {400, 282, kGreyText, "Restart at (365, 265)"},
      {5, 5, kWhite, "the pointer is shown"},
  });
}

// A cut-scene smaller than the screen fills the largest 4:3 rectangle (all of
// 800 x 600): a 192 x 144 picture, left half Y 235 and right half Y 126 with
// neutral chroma, gives grey levels ((Y - 16) x 298 + 128) >> 8 = 255 and 128,
// scaled by 800 / 192 so the halves meet at x 400.
TEST_F(LevelScreenPixels, ACutSceneFillsTheScreenScaled) {
  fixtures::movie::MovieSpec spec;
  spec.video = true;
  spec.videoSpec.width = 192;
  spec.videoSpec.height = 144;
  spec.videoSpec.fps = 10;
  std::vector<fixtures::movie::Yuv> picture(192 * 144);
  for (int y = 0; y < 144; ++y)
    for (int x = 0; x < 192; ++x) picture[std::size_t(y) * 192 + x] = {std::uint8_t(x < 96 ? 235 : 126), 128, 128};
  spec.videoSpec.pictures.assign(5, picture);
  const std::vector<std::uint8_t> movie = fixtures::movie::WriteOggMovie(spec);
  fixture::WriteDataFile(folder.Path(), "Data\\Movies\\Split.ogv", std::string(movie.begin(), movie.end()));
  levelList[0].cutscenesAtBegin = {(folder.Path() / "Data" / "Movies" / "Split.ogv").string()};

  // The movie's clock is the engine's: held still, then moved past the
  // first frame's time (0.1 s at 10 frames a second).
  headless::UseTestClock(1000);
  ASSERT_TRUE(OpenScreen<MovieScreen>(nullptr, 0, false, false, 0)->Opened());
  Settle();
  Draw();
  headless::AdvanceClock(150);
  Draw();
  headless::UseRealClock();
  constexpr Argb kLight = 0xFFFFFFFFu, kMid = 0xFF808080u;
  ExpectPoints(
      {
          {20, 20, kLight, "near the top-left corner"},
          {300, 300, kLight, "left half, below the picture's own 144 rows"},
          {380, 580, kLight, "left half, bottom"},
          {420, 20, kMid, "right half, top"},
          {700, 300, kMid, "right half, right of the picture's own 192 columns"},
          {780, 580, kMid, "near the bottom-right corner"},
      },
      6);
}

TEST_F(LevelScreenPixels, EndOfLevelWithTitleRowsAndPicture) {
  levelScreenHooks().hudCharacter = [] { return 1; };
  OpenScreen<EndOfLevelScreen>(false);
  Settle();
  Draw();
  // 400 x 310 at (trunc(2W/3 - 200), trunc(H/2 - 155 + 15)) = (333, 160).
  // Titled frame, T = ceil(20 x 1.2) = 24: title top 117..141 (art rows 0-24),
  // title bottom 138..196 (rows 25-83), body 197..435 (row 84), bottom 436..479
  // (rows 84-116 to 468, 117-127 after); columns 323..742. Title "Done" (12 x 24
  // glyphs) at (ceil(333) + 5, round(160 - 9 - 24)) = (338..385, 127..150).
  // Rows: caption right-aligned in (333, 160 + y, 190, 30), value left-aligned
  // from x 543. Rank row (y 185) in Title: "Rank" (483..522, 350..369), "Great"
  // (no items: ratio 1) at (543..592, 350..369).
  // Character 1's picture, 100 x 200, at (W / 5 - 50, H / 2 - 100) = (110..209, 200..399).
  ExpectPoints(TitleCorner(333, 160, kOpaqueFrame.rows0to24));
  ExpectPoints({
      {330, 125, kOpaqueFrame.rows0to24, "title top band"},
      {360, 138, kWhite, "title text"},
      {395, 130, kOpaqueFrame.rows0to24, "right of the title text"},
      {600, 170, kOpaqueFrame.rows25to83, "title bottom band"},
      {600, 300, kOpaqueFrame.rows84to116, "body"},
      {600, 465, kOpaqueFrame.rows84to116, "bottom band, upper part"},
      {600, 475, kOpaqueFrame.rows117to127, "bottom band, last rows"},
      {740, 300, kOpaqueFrame.rows84to116, "right column"},
      {745, 300, kBlack, "right of the frame"},
      {600, 482, kBlack, "below the frame"},
      {500, 360, kWhite, "Rank caption"},
      {480, 360, kOpaqueFrame.rows84to116, "left of the caption"},
      {590, 360, kWhite, "rank value"},
      {596, 360, kOpaqueFrame.rows84to116, "after the rank value"},
      {150, 300, 0xFF40C080u, "character 1's picture"},
      {215, 300, kBlack, "right of the picture"},
  });
  Steps(48);  // 3 s: the press-key line is fully in from 2.5 s
  Draw();
  // "Press a key" in Title, centred: ((800 - 110) / 2, H - 50) = (345..454, 550..569).
  ExpectPoints({{400, 560, kWhite, "press-key line"}, {342, 560, kBlack, "left of it"}});
}

TEST_F(LevelScreenPixels, EndOfLevelShowsTheRocketsPicture) {
  WriteSolid("Data\\Gfx\\Ui\\Character_05.tga", 80, 120, 0xFF9050D0u);
  levelScreenHooks().hudCharacter = [] { return 4; };
  OpenScreen<EndOfLevelScreen>(false);
  Settle();
  Draw();
  // 80 x 120 at (W / 5 - 40, H / 2 - 60) = (120..199, 240..359).
  ExpectPoints({{125, 245, 0xFF9050D0u, "rocket picture"},
                {118, 300, kBlack, "left of it"},
                {150, 362, kBlack, "below it"}});
}

TEST_F(LevelScreenPixels, LostLifeHeadingAndPressKeyLine) {
  struct Case {
    std::int32_t lives;
    int headingX;  // inside this heading only
    const char* what;
  };
  // Heading at scale 1.6 (12.8 x 25.6 a glyph) at y 0.2 H = 120, centred:
  // "Ouch" 51.2 wide (374.4..425.6), "Game over" 115.2 wide (342.4..457.6).
  for (const Case& c : {Case{2, 400, "life lost"}, Case{-1, 350, "game over"}}) {
    SCOPED_TRACE(c.what);
    levelScreenHooks().heroLives = [c] { return c.lives; };
    auto* screen = OpenScreen<LostLifeScreen>(nullptr, false);
    Steps(8);  // 0.5 s: faded in, the press-key line at full alpha
    Draw();
    ExpectPoints({
        {c.headingX, 130, kWhite, "heading"},
        {c.lives < 0 ? 460 : 372, 130, kBlack, "beside the heading"},
        // "Press a key" at scale 0.6: 52.8 x 9.6 at ((800 - 52.8) / 2, 0.8 H) = (373.6.., 480..).
        {400, 485, kWhite, "press-key line"},
        {400, 492, kBlack, "below it"},
    });
    CloseQuietly(screen);
  }
}

TEST_F(LevelScreenPixels, LostLifeWithAKeyDelayAsksForAKeyAfterThreeSeconds) {
  levelScreenHooks().heroLives = [] { return 2; };
  OpenScreen<LostLifeScreen>(nullptr, true);
  Steps(8);  // 0.5 s
  Draw();
  ExpectPoints({{400, 130, kWhite, "heading"}, {400, 485, kBlack, "no press-key line yet"}});
  Steps(48);  // 3.5 s: the line has faded in over 3 to 3.5 s
  Draw();
  ExpectPoints({{400, 485, kWhite, "press-key line"}});
}

TEST_F(LevelScreenPixels, CongratulationsBringBackTheBackdropUnderADarkBand) {
  OpenScreen<CongratulationsScreen>(nullptr);
  Steps(40);  // 2.5 s
  Draw();
  // Backdrop at alpha 1 from 1 s. Band (0, 0.15 H, W, 0.7 H) = (0, 90, 800, 420)
  // black at 0.6: the background 0x203040 becomes 0.4 of itself (0x0D131A), the
  // portrait 0xC08040 at (110..209, 275..474) 0x4D331A.
  // The logo (256 x 64 at (272, 0)) is dimmed by the screen whose top is at 0:
  // tint 0.5 in all four components over the background:
  // 0.5 x 0.5 x (0xE0, 0xA0, 0x20) + 0.5 x (0x20, 0x30, 0x40) = (0x48, 0x40, 0x28).
  // "Well done" (72 x 16) at y = (0.85 H + 0.25 H - 16) / 2 = 322, centred: (364..435).
  // "Press a key" (88 x 16) at y = 0.925 H - 8 = 547, centred: (356..443).
  ExpectPoints({
      {700, 300, 0xFF0D131Au, "background under the band"},
      {700, 60, kBackground, "background above the band"},
      {700, 515, kBackground, "background below the band"},
      {150, 300, 0xFF4D331Au, "portrait under the band"},
      {400, 30, 0xFF484028u, "logo at half tint"},
      {400, 330, kWhite, "heading"},
      {360, 330, 0xFF0D131Au, "left of the heading"},
      {400, 555, kWhite, "press-key line"},
      {400, 480, 0xFF0D131Au, "no credits line visible yet"},
      {5, 5, kWhite, "the pointer is shown"},
  }, 3);
  Steps(40);  // 5 s: everything scrolls up by s = 15 x (5 - 3) = 30
  Draw();
  // The heading now at 292. Credits start at 0.85 H - 35 - s = 445: "Team" (the
  // heading line, "$" dropped) in Title, 40 x 20 at (380..419, 445..464), alpha
  // (475 - 445) / 50 = 0.6 over the band: 0.6 x 255 + 0.4 x (0x0D, 0x13, 0x1A).
  ExpectPoints({
      {400, 300, kWhite, "heading moved up"},
      {400, 330, 0xFF0D131Au, "where the heading was"},
      {400, 455, 0xFF9EA1A3u, "first credits line fading in"},
      {376, 455, 0xFF0D131Au, "left of it"},
  }, 3);
}

}  // namespace
}  // namespace pixels_test
