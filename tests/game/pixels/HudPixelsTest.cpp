// The HUD over a level with no hero (full health, the run's 3 lives, score 0)
// and the loading screen before it, drawn in an 800 x 600 GUI. The HUD hides
// the backdrop and the pointer, so what it does not draw stays black.
#include <gtest/gtest.h>

#include "PixelWorld.h"
#include "fixture/TextObjectWriter.h"
#include "game/core/GameState.h"
#include "game/hud/HudScreen.h"
#include "game/hud/LoadingScreen.h"
#include "game/core/Video.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/material/KMaterial.h"

namespace pixels_test {
namespace {

using namespace fennicks::game;

// Tip frame art: four 64 x 64 quadrants; the nine-slice's edges and centre
// stretch texel column 64 and row 64, so they show the right and lower ones.
constexpr Argb kTipTopLeft = 0xFF904010u, kTipTopRight = 0xFF109040u, kTipBottomLeft = 0xFF401090u,
               kTipBottomRight = 0xFF909090u;
constexpr Argb kOgden = 0xFFC06090u;

class HudPixels : public PixelWorld {
 protected:
  void SetUp() override {
    PixelWorld::SetUp();
    WriteQuadrants("Data\\Gfx\\Ui\\FrameHint.tga");
    WriteSolid("Data\\Gfx\\Ui\\FrameHint_Ogden.tga", 128, 128, kOgden);
    gameSession.quick = true;  // no controls tip
    gameSession.lives = 3;
    hud = OpenScreen<HudScreen>(nullptr);
    Settle();
  }
  void WriteQuadrants(const std::string& path) {
    std::vector<Argb> texels(128 * 128);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x)
        texels[std::size_t(y) * 128 + std::size_t(x)] =
            y < 64 ? (x < 64 ? kTipTopLeft : kTipTopRight) : (x < 64 ? kTipBottomLeft : kTipBottomRight);
    WritePicture(path, 128, 128, texels);
  }

  HudScreen* hud = nullptr;
};

TEST_F(HudPixels, LivesPanelScoreBarAndLabels) {
  ASSERT_EQ(hud->State(), kShown);
  Draw();
  ExpectPoints({
      // Lives panel: quad (10, H - 84, 167, 74) = (10..176, 516..589) from its atlas region.
      {170, 530, atlas::kLivesPanel, "lives panel right of the lives label"},
      {12, 588, atlas::kLivesPanel, "lives panel's lower left corner"},
      {170, 516, atlas::kLivesPanel, "lives panel's top row"},
      {170, 515, kBlack, "above the lives panel"},
      {100, 590, kBlack, "below the lives panel"},
      {9, 550, kBlack, "left of the lives panel"},
      {178, 530, kBlack, "right of the lives panel"},
      // Portrait of character 0: quad (15, H - 79, 64, 64) = (15..78, 521..584).
      {40, 550, atlas::kPortrait[0], "portrait of character 0"},
      // Full health: the first picture alone, (78, H - 27, 95, 13) = (78..172, 573..585).
      {120, 579, atlas::kHealthFirst, "health bar at full health"},
      {175, 579, atlas::kLivesPanel, "the panel beyond the bar's 95 units"},
      // Lives "3" in Big_Digits (16 x 24), label at (115, H - 75) 50 high, centred
      // vertically: glyph at (115..130, 538..561).
      {122, 550, kWhite, "the lives digit"},
      // Score bar (10, 10, 116 + 46, 36) = (10..171, 10..45); the icon (8, 8, 40, 40) on top.
      {20, 20, atlas::kScoreIcon, "score icon at (8, 8)"},
      {165, 15, atlas::kScoreTopRight, "top-right corner"},
      {100, 15, atlas::kScoreTopRight, "top edge: texel column 144 of the top row"},
      {165, 28, atlas::kScoreBottomRight, "right edge: texel row 144"},
      {100, 28, atlas::kScoreBottomRight, "centre: texel (144, 144)"},
      {165, 40, atlas::kScoreBottomRight, "bottom-right corner"},
      {100, 44, atlas::kScoreBottomRight, "bottom edge"},
      {171, 20, atlas::kScoreTopRight, "the score bar's last column"},
      {172, 20, kBlack, "right of the score bar"},
      {100, 45, atlas::kScoreBottomRight, "the score bar's last row"},
      {100, 46, kBlack, "below the score bar"},
      // Score "0" in Normal (8 x 16): label at (51, 10), 36 high: glyph (51..58, 20..35).
      {54, 28, kWhite, "the score digit"},
      {62, 28, atlas::kScoreBottomRight, "after the one digit"},
      // Neither backdrop nor pointer under the HUD.
      {400, 300, kBlack, "no backdrop"},
      {3, 3, kBlack, "no pointer at (0, 0)"},
  });
}

TEST_F(HudPixels, HealthBarPictures) {
  struct Case {
    float health, phase;
    int x;  // a point on the bar
    Argb bar;
    int beyond;  // a point past the bar's end, on the panel
  };
  const Case cases[] = {
      // cos(2 pi 0.5) = -1: only the second picture, 95 x 0.5 = 47.5 wide (78..125).
      {0.5f, 0.5f, 100, atlas::kHealthSecond, 127},
      // cos(0) = 1: only the first picture, 95 x 0.25 = 23.75 wide (78..101).
      {0.25f, 0.0f, 90, atlas::kHealthFirst, 103},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.health);
    hud->displayedHealth = c.health;
    hud->warningPhase = c.phase;
    Draw();
    ExpectPoints({{c.x, 579, c.bar, "bar"}, {c.beyond, 579, atlas::kLivesPanel, "panel past the bar"}});
  }
}

TEST_F(HudPixels, ArtefactFramesSlideInAtTheBottomRight) {
  gameSession.artefactsTotal = 2;
  hud->panelShown = true;
  hud->panelAlpha = 1.0f;
  Draw();
  // Frame i: (W - 120 - 100 i, H - 120 a, 98, 99): (680..777, 480..578) and (580..677, 480..578).
  ExpectPoints({
      {700, 500, atlas::kArtefactFrame, "first frame"},
      {600, 570, atlas::kArtefactFrame, "second frame"},
      {678, 500, kBlack, "the gap between the frames"},
      {779, 500, kBlack, "right of the first frame"},
      {700, 478, kBlack, "above the frames"},
      {500, 500, kBlack, "no third frame"},
  });
  hud->panelAlpha = 0.5f;  // half in: y = H - 60 = 540
  Draw();
  ExpectPoints({{700, 538, kBlack, "above the half-risen frame"}, {700, 545, atlas::kArtefactFrame, "half-risen frame"}});
}

TEST_F(HudPixels, TipPanelWithTheHintPortrait) {
  HudShowTip("IG_TIP_CONTROLS");  // "Run"
  Steps(4);                       // the tip fades in at 4 a second
  ASSERT_EQ(hud->tipAlpha, 1.0f);
  Draw();
  // "Run" at scale 0.7: box 16 x 12. Panel 300 x 60 (the minimum) at
  // (W - 120 - 300, H - 60 - 24) = (380, 516); text at (380 + 142, 516 + 24) = (522, 540).
  // Frame over (330, 481, 400, 130) = (330..729, 481..610), corners 64 x 64.
  ExpectPoints({
      {340, 490, kTipTopLeft, "top-left corner (330..393, 481..544)"},
      {500, 490, kTipTopRight, "top edge: texel column 64"},
      {670, 484, kTipTopRight, "top-right corner, left of the portrait"},
      {340, 546, kTipBottomLeft, "left edge: texel row 64 at (330..393, 545..546)"},
      {450, 546, kTipBottomRight, "centre"},
      {450, 580, kTipBottomRight, "bottom edge (394..665, 547..610)"},
      {327, 500, kBlack, "left of the frame"},
      // Ogden at (W - 112, H - 112, 128, 128) = (688.., 488..).
      {700, 500, kOgden, "hint portrait"},
      {690, 486, kTipTopRight, "above the portrait"},
      // The tip text, white, (522..538, 540..551).
      {530, 542, kWhite, "tip text"},
      {518, 542, kTipTopRight, "left of the tip text, on the top band"},
  });
}

TEST_F(HudPixels, AWaitingTipMakesRoomForThePressKeyLine) {
  HudShowModalTip("IG_TIP_CONTROLS");
  Steps(4);  // in at 4 a second; the tip time reaches 0.25 s
  ASSERT_EQ(hud->tipAlpha, 1.0f);
  ASSERT_EQ(hud->tipTime, 0.25f);
  Draw();
  // Panel 300 x 60 at (380, 516) as before; the text box now at
  // (522, 516 + (60 - 30 - 12) / 2) = (522, 525). "Press" in Button (9 x 18)
  // at scale 1.1 + 0.1 sin(pi / 4) = 1.1707: 52.7 x 21.1, centred in the panel,
  // its middle 15 above the panel's bottom: (503.7..556.3, 550.5..571.5).
  ExpectPoints({
      {530, 530, kWhite, "tip text raised"},
      {530, 538, kTipTopRight, "below the raised text, on the top band"},
      {530, 560, kWhite, "press-key line"},
      {500, 560, kTipBottomRight, "left of the press-key line"},
      {530, 575, kTipBottomRight, "below it"},
  });
}

TEST_F(HudPixels, ArtefactArrowAtTheViewsEdge) {
  // Arrow art: upper half one colour, lower half another, to see the turn.
  constexpr Argb kUpper = 0xFFF08000u, kLower = 0xFF0080F0u;
  std::vector<Argb> arrow(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) arrow[std::size_t(y) * 64 + std::size_t(x)] = y < 32 ? kUpper : kLower;
  WritePicture("Data\\Gfx\\Ui\\arrow.tga", 64, 64, arrow);
  hud->arrowMaterial = KEngine::KMaterial::GetMaterial("Data\\Gfx\\Ui\\arrow.tga");
  const KEngine::Camera saved = camera;
  camera.orthoWidth = 800.0f, camera.orthoHeight = 600.0f;  // one world unit a GUI unit
  struct Case {
    float dx, dy;  // direction from the hero (at the view's centre) to the target
    Point upper, lower, outside;
  };
  // At time 0: no bob (s1 = 0), s2 = sin(-1.57): the arrow 48 x 64.
  // Far right: P = (960, 0) clamped to x = (800 - 40) / 2 = 380: centre (780, 300);
  // the turn (1, 0; 0, -1) maps (x, y) to (x, -y): the art's upper half below.
  // Far up: P = (0, 960) clamped to y = (600 - 40) / 2 = 280: centre (400, 20);
  // the turn (0, -1; -1, 0) maps (x, y) to (-y, -x): the upper half on the right.
  const Case cases[] = {
      {1000.0f, 0.0f, {770, 320, kUpper, "right: art's upper half"}, {770, 280, kLower, "right: lower half"},
       {750, 300, kBlack, "left of the arrow (756..)"}},
      {0.0f, 1000.0f, {420, 20, kUpper, "up: art's upper half"}, {380, 20, kLower, "up: lower half"},
       {400, 48, kBlack, "below the arrow (..44)"}},
  };
  for (const Case& c : cases) {
    hud->arrowOn = true;
    hud->timeAlive = 0.0f;
    hud->heroOffset[0] = hud->heroOffset[1] = 0.0f;
    hud->arrowDirection[0] = c.dx, hud->arrowDirection[1] = c.dy;
    Draw();
    ExpectPoints({c.upper, c.lower, c.outside});
  }
  camera = saved;
}

TEST_F(HudPixels, CinematicMomentsShowOnlyTheLetterbox) {
  backdropHidden = false;  // something behind the bars to tell them from
  hud->cinematicFade = 1.0f;
  Draw();
  constexpr Argb kBackground = 0xFF203040u;
  // b = H x 1 / 10 = 60: bars (0, 0, 800, 60) and (0, 540, 800, 61).
  ExpectPoints({
      {400, 30, kBlack, "upper bar over the logo"},
      {600, 59, kBlack, "upper bar's last row"},
      {600, 61, kBackground, "below the upper bar"},
      {600, 539, kBackground, "above the lower bar"},
      {600, 540, kBlack, "lower bar"},
      {170, 530, kBackground, "no lives panel"},
      {165, 28, kBlack, "inside the upper bar, where the score bar would be"},
  });
}

TEST_F(HudPixels, PauseLabelWhileFrozen) {
  worldFrozen = true;
  Steps(1);
  Draw();
  // "Paused" in Normal at scale 2: 96 x 32; the label (96 x 100) centred at
  // ((800 - 96) / 2, (600 - 100) / 2) = (352, 250), its text at the top left.
  ExpectPoints({
      {355, 255, kWhite, "first letter"},
      {446, 280, kWhite, "last letter"},
      {350, 260, kBlack, "left of the label"},
      {400, 284, kBlack, "below the text"},
  });
  worldFrozen = false;
  Steps(1);
  Draw();
  ExpectPoints({{400, 265, kBlack, "no label while playing"}});
}

// The loading screen over the backdrop (it hides only the portrait and, as it
// does not show the logo, the logo): the colour picture of the character and
// its sketch over it, the level's title, and the press-key line once loaded.
class LoadingPixels : public PixelWorld {
 protected:
  static constexpr Argb kBackground = 0xFF203040u;
  static constexpr Argb kSketch = 0xFF705030u, kColour = 0xFF30A0F0u;
  static constexpr Argb kInfoTop = 0xFFB04080u, kInfoMiddle = 0xFF40B080u, kInfoBottom = 0xFF4080B0u;

  void SetUp() override {
    // The sketch, 120 x 160, is drawn on its left half only; the colour picture is solid.
    std::vector<Argb> sketch(120 * 160, 0u);
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 60; ++x) sketch[std::size_t(y) * 120 + std::size_t(x)] = kSketch;
    PixelWorld::SetUp();
    WritePicture("Data\\Gfx\\Ui\\Loading\\Sketch_01.tga", 120, 160, sketch);
    WriteSolid("Data\\Gfx\\Ui\\Loading\\Color_01.tga", 120, 160, kColour);
    // Level-info frame art: rows 0-27 (top band), 28-106, 107-127 (body row and bottom).
    std::vector<Argb> info(128 * 128);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x)
        info[std::size_t(y) * 128 + std::size_t(x)] = y < 28 ? kInfoTop : y < 107 ? kInfoMiddle : kInfoBottom;
    WritePicture("Data\\Gfx\\Ui\\FrameLevelInfo.tga", 128, 128, info);
    levelList[0].character = 0;
  }
  // Materials are read from the material folder at set-up; these two go in a
  // file of their own before it.
  void WriteMaterials() override {
    fixture::WriteDataFile(
        folder.Path(), "Data\\Materials\\Loading.mtl",
        fixture::TextObject::OfClass("ClassTexture", "mtlUiLoadingCharacter_01_Sketch")
                .Set("Texture", fixture::Quote("Data\\Gfx\\Ui\\Loading\\Sketch_01.tga"))
                .Text() +
            "\n" +
            fixture::TextObject::OfClass("ClassTexture", "mtlUiLoadingCharacter_01_Color")
                .Set("Texture", fixture::Quote("Data\\Gfx\\Ui\\Loading\\Color_01.tga"))
                .Text() +
            "\n");
  }
};

TEST_F(LoadingPixels, SketchTitleAndPressKeyLine) {
  OpenScreen<LoadingScreen>(nullptr, false, 0, -1);
  Settle();  // fades in, then loads the level (no file: nothing is read)
  Draw();
  // Sketch 120 x 160 at (W / 2 - 60, (H - 160) / 2) = (340..459, 220..379).
  // Title "Dunes" (the first-game key has no text) in Title, centred in
  // (0, 0, 800, 100): (375..424, 40..59). "Press a key" in Title centred in
  // (0, 525, 800, 50): about (345..454, 540..559).
  ExpectPoints({
      {350, 300, kSketch, "the sketch's drawn half"},
      {450, 300, kColour, "the colour picture under the sketch's clear half"},
      {338, 300, kBackground, "left of the pictures"},
      {450, 381, kBackground, "below the pictures"},
      {400, 50, kWhite, "level title"},
      {370, 50, kBackground, "left of the title"},
      {300, 30, kBackground, "no logo"},
      {150, 300, kBackground, "no portrait"},
      {400, 550, kWhite, "press-key line"},
      {335, 550, kBackground, "left of the press-key line"},
  });
}

TEST_F(LoadingPixels, NewObstaclesMoveTheSketchLeft) {
  levelList[0].info = {{"IG_LOSTLIFE", ""}};  // one row of text: "Ouch"
  OpenScreen<LoadingScreen>(nullptr, false, 0, -1);
  Settle();
  Draw();
  // Frame 2W/5 = 320 wide: title to y 50, the text box (22 x 12 at scale 0.7)
  // at (10, 50), then 10: height 72; placed at (600 - 160, 300 - 36) = (440, 264).
  // Frame art: top (430..769, 254..281), body row (282..335), bottom (336..356).
  // Title "New" at scale 0.77 centred in (450, 274, 300, 25): (588..611, 279..294).
  // Sketch now at (W / 4 - 60, 220) = (140..259, 220..379).
  ExpectPoints({
      {600, 262, kInfoTop, "info frame's top band"},
      {700, 320, kInfoBottom, "info frame's body"},
      {700, 350, kInfoBottom, "info frame's bottom band"},
      {700, 359, kBackground, "below the info frame"},
      {428, 320, kBackground, "left of the info frame"},
      {598, 285, kWhite, "info title"},
      {452, 320, kWhite, "info text at (450, 314)"},
      {150, 300, kSketch, "the sketch moved to W / 4"},
      {250, 300, kColour, "its colour half"},
  });
}

}  // namespace
}  // namespace pixels_test
