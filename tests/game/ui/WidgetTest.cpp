// Menu buttons (style under the pointer, size, icon, frame), the pulsing
// frame, the slider's value and geometry, the sprite widget, the cursor and
// the UI frame's bands, checked against the layout arithmetic.
#include <cmath>
#include <numbers>
#include <vector>

#include "UiWorld.h"
#include "game/ui/MenuWidgets.h"
#include "game/ui/Screen.h"
#include "game/ui/UiCursor.h"
#include "kengine/input/KInput.h"
#include "kengine/material/KMaterial.h"

namespace gameui_test {
namespace {

using namespace fennicks::game;
using KEngine::CanvasQuad;

// The GUI is started after the base setup because InitGui works on the data that setup has loaded.
// The base teardown shuts it down again, so no TearDown is needed here.
class WidgetTest : public UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    StartGui();
  }
  // The pointer serves as an identity to compare with the material recorded in a draw call; the
  // caller does not own it.
  KEngine::RenderMaterial* Material(const char* name) { return KEngine::KMaterial::GetMaterial(name).Get(); }
};

// Compares as many values as are given, in the order x, y, w, h, u, v, du, dv. Four values check
// the rectangle alone; more than eight would read past the array.
void ExpectQuad(const CanvasQuad& q, std::vector<float> want, const char* what) {
  const float got[8] = {q.x, q.y, q.w, q.h, q.u, q.v, q.du, q.dv};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << what << " value " << i;
}

TEST_F(WidgetTest, AMenuButtonBrightensAndGrowsUnderThePointerAndShrinksBack) {
  MenuButton b;
  b.SetScale(1.0f);
  b.SetAlpha(0.5f);
  b.OnMouseEnter();
  EXPECT_TRUE(uiCursor->active);
  struct Frame {
    float dt, grey, scale;
  } frames[] = {{0.1f, 0.925f, 1.07f}, {0.1f, 1.0f, 1.1f}, {0.0f, 1.0f, 1.1f}};
  // The first step covers 0.07 of the growth. At that rate the second would reach 1.14 and is held
  // at 1.1, and a step of zero time changes nothing.
  for (const Frame& f : frames) {
    b.Update(f.dt);
    EXPECT_NEAR(b.Style().r, f.grey, 1e-5f);
    EXPECT_NEAR(b.Style().scale, f.scale, 1e-5f);
    EXPECT_FLOAT_EQ(b.Style().a, 0.5f);
  }
  b.OnMouseLeave();
  EXPECT_FALSE(uiCursor->active);
  b.Update(0.1f);
  // One step back at the same rate: 1.1 - 0.07 = 1.03, so the button shrinks gradually instead of
  // snapping to 1.0.
  EXPECT_NEAR(b.Style().scale, 1.03f, 1e-5f);
  // Disabled: grey and never grown; marked: its colour at 1.1.
  b.SetEnabled(false);
  b.Update(0.2f);
  EXPECT_FLOAT_EQ(b.Style().r, 0.5f);
  EXPECT_FLOAT_EQ(b.Style().scale, 1.0f);
  b.SetEnabled(true);
  b.SetMarked(true);
  b.Update(0.0f);
  EXPECT_FLOAT_EQ(b.Style().r, 1.0f);
  EXPECT_FLOAT_EQ(b.Style().g, 0.0f);
  EXPECT_FLOAT_EQ(b.Style().scale, 1.1f);
}

TEST_F(WidgetTest, AMenuButtonIsSizedToItsGrownTextAndItsIconMargin) {
  MenuButton b;
  b.SetFont(Font("Button"));
  b.SetScale(1.0f);
  b.SetText(KEngine::KUString(u"Options"));  // 7 x 9 x 1.1 = 69.3
  b.SizeToText(35);
  // 69.3 is rounded up, so the text still fits once the button has grown under the pointer.
  EXPECT_EQ(b.Width(), 70);
  EXPECT_EQ(b.Height(), 35);
  EXPECT_FLOAT_EQ(b.Style().scale, 1.0f);  // restored
  b.SetIcon("Data\\Gfx\\Ui\\Missing.sa");
  // A file that cannot be loaded leaves the button without an icon, and the width must then stay
  // free of the icon margin.
  EXPECT_FALSE(b.HasIcon());
  b.SizeToText(35);
  EXPECT_EQ(b.Width(), 70);
  b.SetIcon("Data\\Gfx\\Ui\\Options.sa");
  ASSERT_TRUE(b.HasIcon());
  b.SizeToText(35);
  EXPECT_EQ(b.Width(), 70 + MenuButton::kIconMargin);
}

TEST_F(WidgetTest, AFramedIconButtonDrawsFrameIconFrameIconAndText) {
  MenuButton b;
  b.SetFont(Font("Button"));
  b.SetOpaque(true);
  b.SetIcon("Data\\Gfx\\Ui\\Options.sa");
  b.SetScale(1.0f);
  b.SetText(KEngine::KUString(u"Go"));
  b.SetSize(168, 35);
  b.Update(0.0f);  // style at scale 1.0, white text
  fixtures::RecordingCanvas canvas;
  b.Draw(100, 50, &canvas);
  // Frame rectangle: x 100 + 68, width (168 - 68) x 1 = 100, height 35.
  const auto frame = QuadsOf(canvas, Material("mtlUiFrameOpaque"));
  // Three bands of three pieces, left to right and top to bottom: indices 0 to 2 are the top, 3 to
  // 5 the body, 6 to 8 the bottom.
  ASSERT_EQ(frame.size(), 9u);
  ExpectQuad(frame[0], {158, 40, 64, 38, 0, 0, 0.5f, 0.296875f}, "top left");
  // The frame reaches 10 past its rectangle on either side, from 158 to 278. Two 64 wide corners
  // need 128 of those 120, so the middle piece comes out at 120 - 128 = -8.
  ExpectQuad(frame[1], {222, 40, -8, 38, 0.5f, 0, 0, 0.296875f}, "top middle");
  ExpectQuad(frame[5], {214, 78, 64, 7, 0.5f, 0.9140625f, 0.5f, 0}, "body right");
  ExpectQuad(frame[8], {214, 85, 64, 11, 0.5f, 0.9140625f, 0.5f, 0.0859375f}, "bottom right");
  const auto iconFrame = QuadsOf(canvas, Material("Data\\Gfx\\Ui\\FrameOpaque_Icon.tga"));
  ASSERT_EQ(iconFrame.size(), 1u);
  // 63 / 0.984375 and 51 / 0.796875 both give 64, so the piece is shown at one texel per pixel of
  // a 64 x 64 texture.
  ExpectQuad(iconFrame[0], {99, 42, 63, 51, 0, 0.015625f, 0.984375f, 0.796875f}, "icon frame");
  // The icon's first frame (16 x 16, centred on its anchor) at (124, 67).
  const auto quads = canvas.Of("DrawQuads");
  // Guards the indexing from the end below: the size is unsigned, and size - 2 would wrap on a
  // shorter list. The icon is the last call but one, the text the last.
  ASSERT_GE(quads.size(), 4u);
  ExpectQuad(quads[quads.size() - 2].quads[0], {116, 59, 16, 16}, "icon");
  // The text is centred in the client area right of the icon: (68 + 168 - 18) / 2.
  EXPECT_EQ(quads.back().material, Font("Button")->Material().Get());
  // The formula gives 109 within the button, plus the 100 it is drawn at. The 18 is "Go", two
  // glyphs of 9.
  EXPECT_FLOAT_EQ(quads.back().quads[0].x, 209.0f);
}

TEST_F(WidgetTest, APulsingFrameGrowsPastItsSizeAndSettles) {
  struct Case {
    // Up to the peak the zoom is 1.1 x sin(0.7 x pi x alpha), which reaches 1.1 at alpha 1 / 1.4.
    // The sine alone would have dropped to about 0.89 at alpha 1, so the last row pins that the
    // frame ends at exactly its own size.
    float alpha, zoom;
  } cases[] = {{0.0f, 0.0f},
               {0.25f, 1.1f * std::sin(0.175f * std::numbers::pi_v<float>)},
               {0.5f, 1.1f * std::sin(0.35f * std::numbers::pi_v<float>)},
               {1.0f / 1.4f, 1.1f},
               {1.0f, 1.0f}};
  for (const Case& c : cases) EXPECT_NEAR(PulsingFrame::ZoomAt(c.alpha), c.zoom, 1e-5f) << c.alpha;
  PulsingFrame f;
  f.SetSize(200, 100);
  // At this alpha the zoom is 1, so the corner lies just the frame's 10 pixel overhang outside
  // (10, 20).
  f.alpha = 1.0f;
  fixtures::RecordingCanvas canvas;
  f.Draw(10, 20, &canvas);
  const auto frame = QuadsOf(canvas, Material("mtlUiFrameTransparent"));
  ASSERT_EQ(frame.size(), 9u);
  ExpectQuad(frame[0], {0, 10, 64, 38}, "top left at the rectangle itself");
}

TEST_F(WidgetTest, ASliderMapsThePointerToItsTrackAndNotifiesOnlyOnChange) {
  // Stands in as the slider's parent and notes the command id of each notification, which makes
  // the number of them countable.
  struct Owner : KEngine::GuiItem {
    using GuiItem::GuiItem;
    void OnNotify(std::uint32_t id, std::uint32_t code) override { got.push_back(id); }
    std::vector<std::uint32_t> got;
  };
  Owner owner(&uiRoot);
  owner.SetSize(800, 600);
  Slider s;
  s.SetParent(&owner);
  s.SetCommandId(9);
  s.SetPosition(100, 100);
  s.SetSize(240, 20);
  // Takes x relative to the slider, which starts at 100; y 110 is inside its height. The earlier
  // state carries only the button, so the pair of flags alone makes a call a press, a drag or a
  // release.
  auto drag = [&](int localX, bool down, bool wasDown) {
    KEngine::MouseState before, now;
    before.buttons[0] = wasDown;
    now.buttons[0] = down;
    now.x = 100 + localX;
    now.y = 110;
    s.OnMouseButtons(before, now);
  };
  // The knob's centre travels from 30 to 211, which is 181 pixels, so 120 maps to 90 / 181, about
  // 0.497.
  drag(120, true, false);  // (120 - 20 - 10) / 181
  EXPECT_NEAR(s.GetValue(), 90.0f / 181.0f, 1e-6f);
  EXPECT_TRUE(uiCursor->pressed);
  // The root is never stepped here, so hover and capture can only come from the slider's own
  // handling of the press.
  EXPECT_EQ(KEngine::guiState.hovered, &s);
  EXPECT_TRUE(KEngine::guiState.mouseCaptured);
  // Outside the slider to the left: the captured drag still counts, and the value is held at 0.
  drag(-50, true, true);
  drag(-80, true, true);  // still 0: no second notification
  EXPECT_EQ(s.GetValue(), 0.0f);
  // (400 - 30) / 181 is about 2.04 and is held at 1; the next drag to 500 gives 1 again and stays
  // silent.
  drag(400, true, true);
  drag(500, true, true);
  EXPECT_EQ(s.GetValue(), 1.0f);
  drag(500, false, true);
  EXPECT_FALSE(uiCursor->pressed);
  EXPECT_FALSE(KEngine::guiState.mouseCaptured);
  // Six calls but three changes: to 0.497, to 0 and to 1. The release at 500 leaves the value at 1
  // and sends nothing.
  EXPECT_EQ(owner.got, (std::vector<std::uint32_t>{9, 9, 9}));
}

TEST_F(WidgetTest, ASliderDrawsEndsTrackAndKnobFromItsTexture) {
  // Must come before the drawing and the lookup of mtlSlider; FreeSliderMaterial at the end is its
  // counterpart.
  EnsureSliderMaterial();
  Slider s;
  s.SetSize(240, 20);
  s.SetValue(1.0f);
  s.SetAlpha(1.0f);
  fixtures::RecordingCanvas canvas;
  s.Draw(0, 0, &canvas);
  // Texture 64 x 16: track 200 from x 20, height 16 from y 2.
  const auto q = QuadsOf(canvas, Material("mtlSlider"));
  // Only the two ends and the knob are plain quads. The stretch between the ends is one tiled
  // quad, which QuadsOf does not collect.
  ASSERT_EQ(q.size(), 3u);
  ExpectQuad(q[0], {20, 2, 20, 16, 1.0f / 64, 0, 19.0f / 64, 1}, "left end");
  ExpectQuad(q[1], {200, 2, 20, 16, 26.0f / 64, 0, 20.0f / 64, 1}, "right end");
  ExpectQuad(q[2], {20 + 10 + 181 - 8.5f, 2, 17, 16, 45.0f / 64, 0, 17.0f / 64, 1}, "knob centred on x 211");
  EXPECT_EQ(canvas.Of("DrawTiledQuad").size(), 1u);
  FreeSliderMaterial();
}

TEST_F(WidgetTest, ASpriteWidgetWithoutLoopStopsAtTheEndAndShowsFrameZero) {
  SpriteAnimWidget w;
  ASSERT_TRUE(w.SetAnimation("Data\\Gfx\\Ui\\Quit.sa"));  // 4 frames at 8 per second
  w.loop = false;
  w.Update(0.25f);
  // Time is counted in frames, not seconds: 0.25 s x 8 = 2.
  EXPECT_FLOAT_EQ(w.time, 2.0f);
  EXPECT_TRUE(w.playing);
  w.Update(0.25f);
  // Another two frames reach 4, the frame count, so the widget stops and rewinds. Further updates
  // leave it at frame 0 until playing is set again.
  EXPECT_FALSE(w.playing);
  EXPECT_EQ(w.time, 0.0f);
  w.Update(1.0f);
  EXPECT_EQ(w.time, 0.0f);
  w.playing = w.loop = true;
  w.Update(0.625f);  // 5 frames: wraps to frame 1
  EXPECT_FLOAT_EQ(w.time, 1.0f);
}

TEST_F(WidgetTest, TheCursorShowsClickOverActiveOverIdleAtItsHotSpot) {
  // The last row has the press without the active flag, which shows that pressed decides alone and
  // active matters only when nothing is pressed.
  struct Case {
    bool active, pressed;
    const char* image;
  } cases[] = {{false, false, "Data\\Gfx\\Ui\\Cursors\\Cursor_Idle.tga"},
               {true, false, "Data\\Gfx\\Ui\\Cursors\\Cursor_Active.tga"},
               {true, true, "Data\\Gfx\\Ui\\Cursors\\Cursor_Click.tga"},
               {false, true, "Data\\Gfx\\Ui\\Cursors\\Cursor_Click.tga"}};
  for (const Case& c : cases) {
    uiCursor->active = c.active;
    uiCursor->pressed = c.pressed;
    fixtures::RecordingCanvas canvas;
    uiCursor->Draw(100, 50, &canvas);
    const auto q = QuadsOf(canvas, Material(c.image));
    ASSERT_EQ(q.size(), 1u) << c.image;
    // The image's corner lies 18 left of and 14 above the pointer position, which puts the hot
    // spot at (18, 14) in the picture.
    ExpectQuad(q[0], {82, 36, 64, 64, 0, 0, 1, 1}, c.image);
  }
  uiCursor->visible = false;
  fixtures::RecordingCanvas canvas;
  uiCursor->Draw(100, 50, &canvas);
  EXPECT_TRUE(canvas.calls.empty());
}

TEST_F(WidgetTest, ATitledFrameDrawsTitleBandsAndTheTitleAboveTheBody) {
  fixtures::RecordingCanvas canvas;
  const KEngine::KUString title(u"Hi");
  DrawUiFrame(&canvas, Colour{1, 1, 1, 1}, false, &title, FloatRect{100, 100, 300, 200});
  const auto q = QuadsOf(canvas, Material("mtlUiFrameTransparent"));
  // Five bands of three pieces: title top, title middle, title bottom, body and bottom, so indices
  // 0, 3, 6, 9 and 12 begin a band.
  ASSERT_EQ(q.size(), 15u);
  // T = ceil(20 x 1.2) = 24.
  const float T = 24;
  ExpectQuad(q[0], {90, 100 - 19 - T, 64, 25, 0, 0, 0.5f, 0.1953125f}, "title top");
  // With T = 24 the band is -4 high, and the bands still join: 57 + 25 = 82, 82 - 4 = 78, 78 + 59
  // = 137, 137 + 129 = 266.
  ExpectQuad(q[4], {154, 106 - T, 192, T - 28, 0.5f, 0.1953125f, 0, 0}, "title middle");
  ExpectQuad(q[6], {90, 78, 64, 59, 0, 0.1953125f, 0.5f, 0.4609375f}, "title bottom");
  ExpectQuad(q[9], {90, 137, 64, 129, 0, 0.65625f, 0.5f, 0}, "body");
  ExpectQuad(q[14], {346, 266, 64, 44, 0.5f, 0.65625f, 0.5f, 0.34375f}, "bottom right");
  const auto text = QuadsOf(canvas, Font("Title")->Material().Get());
  ASSERT_EQ(text.size(), 2u);
  EXPECT_FLOAT_EQ(text[0].x, 105.0f);
  EXPECT_FLOAT_EQ(text[0].y, 100 - 9 - T);
  // An empty title keeps the layout and draws no text.
  fixtures::RecordingCanvas empty;
  const KEngine::KUString none;
  DrawUiFrame(&empty, Colour{1, 1, 1, 1}, false, &none, FloatRect{100, 100, 300, 200});
  EXPECT_EQ(QuadsOf(empty, Material("mtlUiFrameTransparent")).size(), 15u);
  EXPECT_TRUE(QuadsOf(empty, Font("Title")->Material().Get()).empty());
}

}  // namespace
}  // namespace gameui_test
