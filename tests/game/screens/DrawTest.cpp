// The screens as the root draws them, checked at draw calls whose places
// follow from the layout rules and the sizes of the test data.
#include <cmath>
#include <string>
#include <vector>

#include "ScreenWorld.h"
#include "game/core/Settings.h"
#include "game/screens/IntroScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/NewProfileScreen.h"
#include "game/screens/QuitQuestionScreen.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/material/KMaterial.h"

namespace screens_test {
namespace {

using namespace fennicks::game;
using gameui_test::QuadsOf;
using KEngine::CanvasQuad;

// Quads are picked out of a rendered canvas by material pointer, so each check looks only at the
// quads of one picture or font.
class DrawTest : public ScreenWorld {
 protected:
  KEngine::RenderMaterial* Material(const char* name) { return KEngine::KMaterial::GetMaterial(name).Get(); }
  KEngine::RenderMaterial* FontMaterial(const char* name) { return Font(name)->Material().Get(); }
  // The first quad of a material at that place, or none.
  static bool Has(const std::vector<CanvasQuad>& quads, float x, float y) {
    // Places are compared with a tolerance of 0.001, because centring and scaling are done in
    // floats and need not hit the whole number exactly.
    for (const CanvasQuad& q : quads)
      if (std::abs(q.x - x) < 1e-3f && std::abs(q.y - y) < 1e-3f) return true;
    return false;
  }
};

TEST_F(DrawTest, TheQuitQuestionDrawsItsTitledFrameTextAndButtonsWhereItsLayoutPutsThem) {
  OpenScreen<QuitQuestionScreen>(nullptr);
  Settle();
  const auto canvas = Render();
  // 400 x 166 centred beside the portrait: (333, 292); title height 24.
  const auto frame = QuadsOf(canvas, Material("mtlUiFrameTransparent"));
  // The frame reaches 10 beyond the dialog on the left: 333 - 10 = 323. The top band lies 19 plus
  // the title height above it: 292 - 19 - 24 = 249.
  EXPECT_TRUE(Has(frame, 323, 292 - 19 - 24)) << "title top band";
  EXPECT_TRUE(Has(frame, 323, 292 + 37)) << "body band";
  const auto title = QuadsOf(canvas, FontMaterial("Title"));
  EXPECT_TRUE(Has(title, 338, 292 - 9 - 24)) << "the title \"Quit\"";
  const auto text = QuadsOf(canvas, FontMaterial("Normal"));
  EXPECT_TRUE(Has(text, 333 + 92, 292 + 40)) << "the question";
  // The Yes button (120 x 30 at 60, 96) draws its frame at its own size.
  EXPECT_TRUE(Has(frame, 393 - 10, 388 - 10)) << "Yes frame";
  // No stands at 220 in the dialog, 333 + 220 = 553, and Yes at 60, 333 + 60 = 393. Both are at
  // 292 + 96 = 388, and their frames reach 10 further out, as the dialog's does.
  EXPECT_TRUE(Has(frame, 553 - 10, 388 - 10)) << "No frame";
}

TEST_F(DrawTest, TheMainMenuDrawsTheBubbleBesideThePortraitTheWelcomeLineAndTheLogotypes) {
  currentProfile->name = KEngine::KUString(u"Tamsin");
  gameSettings.version = KEngine::KUString(u"v1.0");
  gameSettings.copyright = KEngine::KUString(u"(c) Us");
  gameSettings.logotypes.push_back(Logotype{"Data\\Gfx\\Ui\\ArrowRight.tga", 10, 5, true, false});
  // The file does not exist; the menu has to draw everything else all the same.
  gameSettings.logotypes.push_back(Logotype{"Data\\Gfx\\Ui\\NoSuchLogo.tga", 0, 0, false, false});
  MainMenuScreen* m = OpenScreen<MainMenuScreen>();
  Settle();
  const MenuButton& options = m->Button(MainMenuScreen::kItemOptions);
  KEngine::input.SetMousePosition(m->X() + options.X() + 10, m->Y() + options.Y() + 10);
  // Eight steps of 1/16 s make 0.5 s, past the quarter second for which the hint holds back, so
  // the bubble is on the canvas.
  Steps(8, kDt);
  const auto canvas = Render();
  // Portrait (110, 275, 100 x 200); character 0's bubble at (+ -130, + 50).
  const auto bubble = QuadsOf(canvas, Material("Data\\Gfx\\Ui\\Comix_Bubble.tga"));
  ASSERT_EQ(bubble.size(), 1u);
  // The offset counts from the portrait's right edge: 110 + 100 - 130 = 80. Downwards it counts
  // from the top: 275 + 50 = 325.
  EXPECT_EQ(bubble[0].x, 80.0f);
  EXPECT_EQ(bubble[0].y, 325.0f);
  // The text box is centred in the 200-wide bubble and moved 6 to the right; the cast drops the
  // half that an odd width leaves.
  EXPECT_EQ(m->HintBox().X(), int(80 + (200 - m->HintBox().Width()) * 0.5f + 6));
  // "Welcome, Tamsin!" in "Title": 160 wide, centred on W / 5, at H - 75.
  EXPECT_TRUE(Has(QuadsOf(canvas, FontMaterial("Title")), 80, 525));
  const auto small = QuadsOf(canvas, FontMaterial("Normal"));
  EXPECT_TRUE(Has(small, 20, 580)) << "version";
  EXPECT_TRUE(Has(small, 780 - 24, 580)) << "legal notice, 6 x 4 wide";
  const auto logo = QuadsOf(canvas, Material("Data\\Gfx\\Ui\\ArrowRight.tga"));
  ASSERT_EQ(logo.size(), 1u);
  // This logotype is placed from the right edge: 800 less its width of 24 less its offset of 10
  // gives 766.
  EXPECT_EQ(logo[0].x, 800.0f - 24 - 10);
  EXPECT_EQ(logo[0].y, 5.0f);
}

TEST_F(DrawTest, TheNewProfileDialogCentresTheCharacterNameAndMirrorsThePreviousArrow) {
  OpenScreen<NewProfileScreen>(nullptr, true);
  Settle();
  const auto canvas = Render();
  // Dialog at (333, 210); "Hollis" at Title x 1.1 is 66 x 22 in the 240 x 30
  // selector at (80, 200): (87, 4) inside it.
  EXPECT_TRUE(Has(QuadsOf(canvas, FontMaterial("Title")), 333 + 80 + 87, 210 + 200 + 4));
  const auto arrows = QuadsOf(canvas, Material("Data\\Gfx\\Ui\\ArrowRight.tga"));
  // Both arrows use the same picture, so they arrive under one material and are told apart by
  // their place.
  ASSERT_EQ(arrows.size(), 2u);
  for (const CanvasQuad& q : arrows) {
    const bool previous = q.x == 333 + 40 + 3;
    EXPECT_TRUE(previous || q.x == 333 + 330 + 3);
    EXPECT_EQ(q.y, 210 + 200 + 3);
    EXPECT_EQ(q.u, previous ? 1.0f : 0.0f);
    // Mirroring is done in the texture: the quad starts at u = 1 and runs back by 1, while its
    // place and size on screen stay those of a normal arrow.
    EXPECT_EQ(q.du, previous ? -1.0f : 1.0f);
  }
}

TEST_F(DrawTest, TheStudioLogoOpensFromTheCentreThenShowsTheName) {
  gameSettings.intros.push_back(IntroEntry{IntroItemKind::BuiltIn, "KestrumGames"});
  auto* intro = OpenScreen<IntroScreen>();
  // The first step starts the item. After that its clock is set by hand, so the animation can be
  // checked at chosen moments without playing up to them.
  Step(kDt);
  // The unchecked cast is right only because the one entry added above is the built-in logo.
  auto* logo = static_cast<IntroStudioLogo*>(intro->Items()[0].get());
  logo->time = 1.0f;
  auto canvas = Render();
  auto quads = QuadsOf(canvas, Material("mtlOurLogo"));
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].x, 380.0f);  // 80 x 0.5 wide, centred
  // At 1 s the logo is half open: 80 * 0.5 = 40 wide, and 400 - 20 = 380 keeps its middle at the
  // centre of the screen.
  EXPECT_EQ(quads[0].w, 40.0f);
  EXPECT_EQ(quads[0].y, 172.0f);
  EXPECT_EQ(quads[0].u, 0.6875f);
  logo->time = 3.0f;
  canvas = Render();
  quads = QuadsOf(canvas, Material("mtlOurLogo"));
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[1].x, 312.0f);
  // The second quad shows a strip 0.6875 of the texture wide, while the logo's own part began at u
  // = 0.6875 above: both come from one picture.
  EXPECT_EQ(quads[1].du, 0.6875f);
  const auto names = canvas.Of("DrawQuads");
  // What is drawn last at 3 s is at half opacity, so it is caught in the middle of its fade.
  EXPECT_EQ(names.back().rgba[3], 0.5f);
}

}  // namespace
}  // namespace screens_test
