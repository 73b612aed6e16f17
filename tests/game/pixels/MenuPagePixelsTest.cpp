// The menu pages over the menu backdrop, outside a level: options, controls,
// profiles, top scores, about, credits and statistics. Their frames are the
// transparent frame art (here opaque bands of its own colours), placed right
// of centre by the dialogs' rule: x = trunc(2W/3 - w/2), y = trunc(5H/8 - h/2).
#include <gtest/gtest.h>

#include "PixelWorld.h"
#include "fixture/TextObjectWriter.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/core/Settings.h"
#include "game/screens/AboutScreen.h"
#include "game/ui/MenuWidgets.h"
#include "game/screens/ControlsScreen.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/OptionsScreen.h"
#include "game/screens/ProfilesScreen.h"
#include "game/screens/QuitQuestionScreen.h"
#include "game/screens/StatisticsScreen.h"
#include "game/screens/TopScoresScreen.h"
#include "kengine/app/KApplication.h"
#include "support/texmo/ImageFiles.h"

namespace pixels_test {
namespace {

using namespace fennicks::game;

constexpr Argb kGreyText = 0xFFBFBFBFu;      // a menu button's text at rest: 0.75 white
constexpr Argb kDisabledText = 0xFF808080u;  // a disabled one: 0.5 white
constexpr Argb kYellow = 0xFFFFFF00u;
constexpr Argb kBackground = 0xFF203040u;
constexpr Argb kPortrait = 0xFFC08040u;
constexpr Argb kBody = kTransparentFrame.rows84to116;  // a titled frame's body

// Half of each channel: art drawn in the grey of a disabled button.
constexpr Argb Halved(Argb c) { return 0xFF000000u | ((c >> 1) & 0x007F7F7Fu); }

class MenuPagePixels : public PixelWorld {
 protected:
  void Open(Screen* s) {
    ASSERT_NE(s, nullptr);
    Settle();
    ASSERT_EQ(s->State(), kShown);
  }
  void TearDown() override {
    topScores = {};
    FreeSliderMaterial();  // the program lets it go at shutdown
    PixelWorld::TearDown();
  }
};

TEST_F(MenuPagePixels, TheQuitQuestionOverTheBackdrop) {
  OpenScreen<QuitQuestionScreen>(nullptr);
  Steps(8);
  Draw();
  ExpectPoints({
      {795, 595, kBackground, "background of character 0"},
      {120, 300, kPortrait, "portrait at (110, 275)"},
      {400, 30, 0xFFE0A020u, "logo, centred at the top, untinted"},
      {428, 340, kWhite, "first letter of the question at (425, 332)"},
      {445, 400, kGreyText, "the Yes label, grey at rest, from x 439.5 and y 394"},
      {10, 10, kWhite, "the idle cursor at the pointer"},
  });
}

TEST_F(MenuPagePixels, OptionsWithSlidersAndApply) {
  // Slider art, 64 x 16: left end texels 0-19, middle 20-25, right end 26-44, knob 45-63.
  constexpr Argb kLeftEnd = 0xFF10A0A0u, kMiddle = 0xFFA010A0u, kRightEnd = 0xFFA0A010u, kKnob = 0xFF1010F0u;
  std::vector<Argb> slider(64 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x)
      slider[std::size_t(y) * 64 + std::size_t(x)] = x < 20 ? kLeftEnd : x < 26 ? kMiddle : x < 45 ? kRightEnd : kKnob;
  WritePicture("Data\\Gfx\\Ui\\Slider.tga", 64, 16, slider);
  currentProfile->fullscreen = false;  // brightness disabled, Apply offered
  currentProfile->volumeFx = 0.5f;
  Open(OpenScreen<OptionsScreen>(nullptr));
  Draw();
  // 400 x 395 at (trunc(533.3 - 200), trunc(375 - 197.5)) = (333, 177); title
  // "Options" (12 x 24 glyphs) at (338, 144), 84 wide.
  // Sliders 200 x 30 at (533, 177 + 80 / 110 / 140): track L = 160, 16 high, from
  // X0 = 553 and Y0 = y + 7: left end 553..572, middle 573..692, right end 693..712;
  // the effects knob (value 0.5) at X0 + 10 + 0.5 x 141 - 8.5 = 625..642.
  // With a windowed profile Back and Apply (each 120 wide) share the bottom:
  // Back at ((190 - 120) / 2 + 10, 355) -> (378, 532), its text "Back" (36 x 18)
  // at (420..455, 538..555); Apply at (400 - 155 - 10, 355) -> (568, 532), its
  // text in Normal (40 x 16) at (608..647, 539..554).
  ExpectPoints(TitleCorner(333, 177, kTransparentFrame.rows0to24));
  ExpectPoints({
      {380, 150, kWhite, "title"},
      {600, 240, kBody, "body between the rows"},
      {560, 302, kLeftEnd, "effects slider's left end"},
      {600, 302, kMiddle, "effects slider's middle"},
      {705, 302, kRightEnd, "effects slider's right end"},
      {633, 302, kKnob, "effects slider's knob at 0.5"},
      {550, 302, kBody, "left of the track"},
      {600, 291, kBody, "above the track"},
      {600, 272, Halved(kMiddle), "the disabled brightness slider, grey"},
      {633, 272, Halved(kMiddle), "no knob on the disabled slider"},
      {438, 547, kGreyText, "Back moved to the left half"},
      {628, 547, kGreyText, "Apply on the right"},
      {150, 300, kPortrait, "the portrait beside the dialog"},
  });
}

TEST_F(MenuPagePixels, OptionsOfAFullscreenProfile) {
  currentProfile->fullscreen = true;
  currentProfile->brightness = 1.0f;
  Open(OpenScreen<OptionsScreen>(nullptr));
  Draw();
  // No Apply: Back centred at ((400 - 120) / 2, 355) -> (473, 532), text (515..550, 538..555).
  // The brightness slider (y 257) is enabled: white, with its knob at value 1:
  // X0 + 10 + 141 - 8.5 = 695.5..712.5, rows 264..279 (the plain art is one grey).
  ExpectPoints({
      {533, 547, kGreyText, "Back centred"},
      {438, 547, kBody, "nothing in the left half"},
      {628, 547, kBody, "no Apply"},
      {600, 272, 0xFFA0A0A0u, "brightness slider at full colour"},
      {705, 272, 0xFFA0A0A0u, "its knob over the right end"},
      {550, 272, kBody, "left of the track"},
  });
}

TEST_F(MenuPagePixels, ControlsShowOneTwoOrNoKeys) {
  currentProfile->left1 = 65, currentProfile->left2 = 27;   // "A"
  currentProfile->right1 = 90, currentProfile->right2 = 88;  // "Z or X"
  currentProfile->up1 = 27, currentProfile->up2 = 27;        // "???"
  Open(OpenScreen<ControlsScreen>(nullptr));
  Draw();
  // 460 x 260 at (trunc(533.3 - 230), trunc(375 - 130)) = (303, 245). Label i
  // right-aligned in (303, 255 + 30 i, 160, 30); binding button i (290 x 30) at
  // (473, 255 + 30 i), its text centred in Normal: "A" 8 wide (614..621), "Z or X"
  // 48 wide (594..641), "???" 24 wide (606..629); rows 262..277, 292..307, 322..337.
  ExpectPoints(TitleCorner(303, 245, kTransparentFrame.rows0to24));
  // The first row lies on the title's lower band (y - 22 = 223 to 281), the
  // others on the body (from y + 37 = 282).
  ExpectPoints({
      {460, 270, kWhite, "\"Left\" ends at the label's right edge (431..462)"},
      {428, 270, kTransparentFrame.rows25to83, "left of \"Left\""},
      {617, 270, kGreyText, "A"},
      {600, 270, kTransparentFrame.rows25to83, "one key: nothing at 600"},
      {598, 300, kGreyText, "two keys joined by \"or\""},
      {610, 330, kGreyText, "no key"},
      {602, 330, kBody, "\"???\" is narrow"},
  });
}

TEST_F(MenuPagePixels, ControlsCaptureMarksItsRowInRed) {
  currentProfile->left1 = 65, currentProfile->left2 = 27;    // "A"
  currentProfile->right1 = 90, currentProfile->right2 = 88;  // "Z or X"
  auto* controls = OpenScreen<ControlsScreen>(nullptr);
  Open(controls);
  controls->OnNotify(0xA70FF, 0);  // the first row's button: capture a key for "left"
  Steps(1);
  Draw();
  // The captured row in red at 1.1 x scale: "A" 8.8 x 17.6 centred in (473, 255, 290, 30):
  // (613.6..622.4, 261.2..278.8). Every other button is disabled: grey 0.5.
  ExpectPoints({
      {617, 270, 0xFFFF0000u, "captured row"},
      {598, 300, kDisabledText, "the other rows, disabled"},
  });
}

TEST_F(MenuPagePixels, ProfilesOfAGuest) {
  Open(OpenScreen<ProfilesScreen>(nullptr));
  Draw();
  // Buttons "New", "Del", "Use" (Button font) measure 30: b = 110, the window
  // (3b + 80) x 355 = 410 x 355 at (trunc(533.3 - 205), trunc(375 - 177.5)) = (328, 197).
  // The list panel (untitled frame) at (348, 217), 370 x 265: top band 207..231
  // (art rows 0-24), 232..244 (25-37), body from 245 (row 117); columns 338..727.
  // Buttons at (348, 502), (478, 502), (608, 502), 110 x 30, each in its frame; a
  // guest can neither be deleted nor selected: those two are grey, frame and text.
  ExpectPoints(TitleCorner(328, 197, kTransparentFrame.rows0to24));
  ExpectPoints({
      {380, 170, kWhite, "title \"Players\" at (333, 164)"},
      {330, 300, kBody, "window body left of the panel"},
      {345, 220, kTransparentFrame.rows0to24, "panel's top band"},
      {400, 240, kTransparentFrame.rows25to83, "panel's top band, lower rows"},
      {400, 300, kTransparentFrame.rows117to127, "panel's body"},
      {403, 517, kGreyText, "New, enabled"},
      {533, 517, kDisabledText, "Del, disabled"},
      {663, 517, kDisabledText, "Use, disabled"},
      {470, 495, Halved(kTransparentFrame.rows0to24), "Del's frame in grey"},
      {150, 300, kPortrait, "the guest's character"},
  });
}

TEST_F(MenuPagePixels, TopScoresRowsAndHighlight) {
  topScores[0].playerName = KEngine::KUString(u"Ada");
  topScores[0].score = 500;
  struct Case {
    std::int32_t place;
    Argb firstRow;
  };
  // 400 x 360 at (333, trunc(375 - 180)) = (333, 195). Row 0 (y 40) at scale 0.8:
  // "1." in Normal 12.8 x 12.8 centred in (333, 235, 40, 30) -> (347..359, 244..256),
  // grey; highlighted, in Title 16 x 16 -> (345..360, 242..257), white.
  for (const Case& c : {Case{-1, kGreyText}, Case{0, kWhite}}) {
    SCOPED_TRACE(c.place);
    auto* screen = OpenScreen<TopScoresScreen>(nullptr, c.place);
    Open(screen);
    Draw();
    ExpectPoints(TitleCorner(333, 195, kTransparentFrame.rows0to24));
    ExpectPoints({
        {352, 220, kWhite, "header \"N\" (348..357, 210..229)"},
        {480, 220, kWhite, "header \"Player\" (453..512)"},
        {352, 250, c.firstRow, "place 1"},
        {480, 250, c.firstRow, "Ada, centred in (373, 235, 220, 30): 473..492"},
        {470, 250, kBody, "left of Ada"},
        {470, 300, kGreyText, "\"-------\" of an empty row (461..505)"},
        {660, 300, kGreyText, "\"---\" (653..672)"},
        // No posting: Back centred at ((400 - 120) / 2, 320) -> (473, 515), text (515..550, 521..538).
        {533, 530, kGreyText, "Back"},
    });
    CloseQuietly(screen);
  }
}

TEST_F(MenuPagePixels, TopScoresPostButtonBesideBack) {
  gameSettings.postScores = true;
  topScores[0].playerName = KEngine::KUString(u"Ada");
  topScores[0].score = 500;
  struct Case {
    std::int32_t place;
    Argb postText;
  };
  // Back (120) and "Post" (ceil(39.6) = 40) take the common width 120; with
  // half = 190 Back goes to ((190 - 120) / 2 + 10, 320) -> (378, 515) and Post to
  // (400 - 155 - 10, 320) -> (568, 515). Post's text (at most 39.6 x 19.8) is
  // centred on x 628, y 530: white when marked for the highlighted place, grey
  // 0.5 when disabled.
  for (const Case& c : {Case{0, kWhite}, Case{-1, kDisabledText}}) {
    SCOPED_TRACE(c.place);
    auto* screen = OpenScreen<TopScoresScreen>(nullptr, c.place);
    Open(screen);
    Draw();
    ExpectPoints({
        {438, 530, kGreyText, "Back on the left"},
        {533, 530, kTransparentFrame.rows84to116, "nothing in the middle"},
        {628, 530, c.postText, "Post on the right"},
    });
    CloseQuietly(screen);
  }
}

class AboutPixels : public MenuPagePixels {
 protected:
  // 64 x 64: the upper three quarters in one colour, the rest in another that
  // must not show (the quad takes v 0 to 0.75).
  static constexpr Argb kShown = 0xFF2080C0u, kCut = 0xFFC02080u;
  void SetUp() override {
    MenuPagePixels::SetUp();
    std::vector<Argb> texels(64 * 64);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) texels[std::size_t(y) * 64 + std::size_t(x)] = y < 48 ? kShown : kCut;
    const auto dds = texmo_test::WriteDds(texmo_test::DdsArgb8888(), 64, 64, 1, texmo_test::Argb8888Level(texels));
    fixture::WriteDataFile(folder.Path(), "Data\\Gfx\\Ui\\AboutFundBillboard.dds", std::string(dds.begin(), dds.end()));
  }
};

TEST_F(AboutPixels, BillboardFillsAFourToThreeGui) {
  auto* about = OpenScreen<AboutScreen>(nullptr);
  Open(about);
  Steps(16);
  ASSERT_EQ(about->ShownTime(), 1.0f);
  Draw();
  // The whole 800 x 600 GUI is 4:3: the billboard covers it. The key line "Any
  // key" in Title at scale 1.05 - 0.05 cos(pi) = 1.1 (77 x 22), centred on
  // x = 800 x 212 / 1024 = 165.6 and y = H - 30: (127.1..204.1, 559..581).
  ExpectPoints({
      {400, 300, kShown, "billboard over the portrait's place"},
      {5, 590, kShown, "billboard's lower left corner, v 0.75"},
      {795, 5, kShown, "billboard's upper right"},
      {165, 570, kWhite, "key line"},
      {124, 570, kShown, "left of the key line"},
      {208, 570, kShown, "right of the key line"},
  });
}

TEST_F(AboutPixels, BillboardCentredWithWhiteOnAWideGui) {
  SetMode(1000, 600);
  Open(OpenScreen<AboutScreen>(nullptr));
  Steps(16);
  Draw();
  // q = 1000 / 4 = 250 > t = 600 / 3 = 200: the billboard is 4t x H = 800 x 600
  // at ((1000 - 800) / 2, 0) = (100..899); white either side. The key line is
  // centred on x = 100 + 800 x 212 / 1024 = 265.6: (227.1..304.1).
  ExpectPoints({
      {99, 300, kWhite, "white left of the billboard"},
      {100, 300, kShown, "billboard's first column"},
      {899, 300, kShown, "billboard's last column"},
      {900, 300, kWhite, "white right of it"},
      {265, 570, kWhite, "key line"},
      {224, 570, kShown, "left of the key line"},
  });
}

TEST_F(MenuPagePixels, CreditsScrollUpThroughTheWindow) {
  auto* credits = OpenScreen<CreditsScreen>(nullptr);
  Open(credits);
  Steps(156);  // scroll time 0.25 + 9.75 = 10 s: offset 150
  ASSERT_EQ(credits->ScrollTime(), 10.0f);
  Draw();
  // 440 x 400 at (trunc(533.3 - 220), trunc(375 - 200)) = (313, 175). Line i at
  // y = 320 - 150 + 30 i: "$Team" as a heading "Team" in Title (40 x 20) at
  // x = (440 - 40) / 2 -> (513..552, 345..364); "Ada" in Normal (24 x 16) at
  // (521..544, 375..390), both fully visible between y 90 and 270.
  ExpectPoints(TitleCorner(313, 175, kTransparentFrame.rows0to24));
  ExpectPoints({
      {515, 355, kWhite, "heading"},
      {510, 355, kBody, "left of the heading"},
      {530, 382, kWhite, "second line"},
      {518, 382, kBody, "left of the second line"},
      {530, 369, kBody, "between the lines"},
      {530, 400, kBody, "nothing below"},
  });
}

TEST_F(MenuPagePixels, StatisticsCaptionsWhiteValuesYellow) {
  currentProfile->totalTime = 3725.4;  // 1:02:06
  Open(OpenScreen<StatisticsScreen>(nullptr));
  Draw();
  // 400 x 340 at (333, trunc(375 - 170)) = (333, 205); labels centred in
  // (333, 205 + y, 400, 30), Normal: "Time" (517..548, 222..237), "1:02:06"
  // (505..560, 252..267), "0" (529..536, 322..337), "None" (517..548, 392..407).
  ExpectPoints(TitleCorner(333, 205, kTransparentFrame.rows0to24));
  ExpectPoints({
      {530, 230, kWhite, "time caption"},
      {507, 260, kYellow, "time value"},
      {502, 260, kBody, "left of the time value"},
      {532, 330, kYellow, "total score"},
      {540, 330, kBody, "after the one digit"},
      {530, 400, kYellow, "no records"},
      {545, 520, kGreyText, "Back at ((400 - 120) / 2, 300) -> (473, 505), text (515..550, 511..528)"},
  });
}

}  // namespace
}  // namespace pixels_test
