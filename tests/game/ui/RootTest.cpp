// The UI root: start-up failures, the backdrop for the character in use, the
// fade overlay's steps and layers, the joystick pointer, and the relayout of
// every screen when the GUI size changes.
#include <string>
#include <vector>

#include "UiWorld.h"
#include "crt/rand.h"
#include "game/core/Profiles.h"
#include "game/ui/SaveNotice.h"
#include "game/ui/Screen.h"
#include "game/ui/UiCursor.h"
#include "game/ui/UiHooks.h"
#include "kengine/input/KInput.h"
#include "kengine/material/KMaterial.h"
#include "win32/headless.h"

namespace gameui_test {
namespace {

using namespace fennicks::game;

class RootTest : public UiWorld {
 protected:
  KEngine::RenderMaterial* Material(const char* name) { return KEngine::KMaterial::GetMaterial(name).Get(); }
};

TEST_F(RootTest, StartUpFailsWithoutABackgroundOrTheNormalFont) {
  std::filesystem::remove(folder.Path() / "Data/Gfx/Ui/Fonts/Normal.tga");
  EXPECT_FALSE(InitGui());
  EXPECT_NE(LogText().find("Cant load fonts."), std::string::npos);
  ShutdownGui();
  device.images.erase("Data\\Gfx\\Ui\\Background3.tga");
  EXPECT_FALSE(InitGui());
}

TEST_F(RootTest, StartUpGivesTheRootItsFontYellowStyleAndCursor) {
  StartGui();
  EXPECT_EQ(uiRoot.Font(), Font("Normal"));
  EXPECT_TRUE(uiRoot.HasOwnStyle());
  EXPECT_EQ(uiRoot.Style().b, 0.0f);
  EXPECT_EQ(uiRoot.Cursor(), uiCursor);
  ASSERT_NE(uiCursor, nullptr);
  ShutdownGui();
  EXPECT_EQ(uiCursor, nullptr);
  EXPECT_EQ(uiRoot.Font(), nullptr);
}

TEST_F(RootTest, TheBackdropTilesTheBackgroundAndPlacesLogoAndPortrait) {
  StartGui();
  backdropScroll = 0.25f;
  auto canvas = Render();
  // Background 64 x 64 tiled once per canvas unit.
  const auto bg = QuadsOf(canvas, Material("Data\\Gfx\\Ui\\Background1.tga"));
  ASSERT_EQ(bg.size(), 1u);
  EXPECT_EQ(bg[0].w, 800.0f);
  EXPECT_FLOAT_EQ(bg[0].du, 800.0f / 64.0f);
  EXPECT_FLOAT_EQ(bg[0].v, 0.25f);
  // Logo 256 x 64, centred at the top.
  const auto logo = QuadsOf(canvas, Material("mtlUiGameLogo"));
  ASSERT_EQ(logo.size(), 1u);
  EXPECT_FLOAT_EQ(logo[0].x, 272.0f);
  // Portrait 100 x 200 at (800 / 5 - 50, 600 x 5 / 8 - 100).
  EXPECT_EQ(portraitRect.x, 110.0f);
  EXPECT_EQ(portraitRect.y, 275.0f);
  EXPECT_EQ(QuadsOf(canvas, Material("Data\\Gfx\\Ui\\Character_01.tga")).size(), 1u);
  EXPECT_TRUE(QuadsOf(canvas, Material("Data\\Gfx\\Ui\\Character_01_blinking.tga")).empty());
  // Eyes closed: the blink image at the eye offset of character 0.
  blinkTimer = -0.1f;
  canvas = Render();
  const auto eyes = QuadsOf(canvas, Material("Data\\Gfx\\Ui\\Character_01_blinking.tga"));
  ASSERT_EQ(eyes.size(), 1u);
  EXPECT_EQ(eyes[0].x, 185.0f);
  EXPECT_EQ(eyes[0].y, 375.0f);
}

// The eyes open again after 1 to 3 s, drawn from the game's own 15-bit generator
// (the one start-up seeds): after srand(1) its first value is 41, since
// 1 x 214013 + 2531011 = 2745024 and (2745024 >> 16) & 0x7FFF = 41.
TEST_F(RootTest, TheNextBlinkComesAfterOneToThreeSecondsFromTheGamesGenerator) {
  StartGui();
  crt::srand(1);
  blinkTimer = -0.4f;
  Step(0.05f);
  EXPECT_FLOAT_EQ(blinkTimer, -0.45f);  // still closed
  Step(0.1f);
  EXPECT_FLOAT_EQ(blinkTimer, 1.0f + 2.0f * 41.0f / 32767.0f);
}

TEST_F(RootTest, TheBackdropFollowsTheOverrideCharacterAndDrawsNoPortraitOutsideZeroToThree) {
  StartGui();
  backdropCharacter = 2;
  auto canvas = Render();
  EXPECT_EQ(QuadsOf(canvas, Material("Data\\Gfx\\Ui\\Background3.tga")).size(), 1u);
  EXPECT_EQ(QuadsOf(canvas, Material("Data\\Gfx\\Ui\\Character_03.tga")).size(), 1u);
  backdropCharacter = 7;
  canvas = Render();
  EXPECT_EQ(QuadsOf(canvas, Material("Data\\Gfx\\Ui\\Background1.tga")).size(), 1u);
  for (const char* p : {"Data\\Gfx\\Ui\\Character_01.tga", "Data\\Gfx\\Ui\\Character_04.tga"})
    EXPECT_TRUE(QuadsOf(canvas, Material(p)).empty());
  backdropHidden = true;
  canvas = Render();
  EXPECT_TRUE(QuadsOf(canvas, Material("Data\\Gfx\\Ui\\Background1.tga")).empty());
}

TEST_F(RootTest, TheOverlayCoversAtItsSpeedAndStaysCovered) {
  StartGui();
  overlayDirection = kOverlayCover;
  overlaySpeed = 2.0f;
  Steps(4, 0.125f);
  EXPECT_EQ(overlayFade, 1.0f);
  Step(0.5f);
  EXPECT_EQ(overlayFade, 1.0f);
  overlayDirection = kOverlayUncover;
  Step(0.25f);
  EXPECT_FLOAT_EQ(overlayFade, 0.5f);
  overlayDirection = 2;  // holds
  Step(1.0f);
  EXPECT_FLOAT_EQ(overlayFade, 0.5f);
}

TEST_F(RootTest, TheOverlayLayerDecidesWhetherItCoversTheInterface) {
  StartGui();
  struct Marker : KEngine::GuiItem {
    using GuiItem::GuiItem;
    void Draw(std::int32_t, std::int32_t, KEngine::RenderCanvas* c) override {
      const float rgba[4] = {0, 1, 0, 1};
      c->FillRect(1, 1, 1, 1, rgba);
    }
  } marker(&uiRoot);
  marker.SetSize(10, 10);
  overlayFade = 0.5f;
  overlayKind = kOverlayDim;
  auto order = [&](std::int32_t layer) {
    overlayLayer = layer;
    std::vector<float> alphas;
    for (const auto& c : Render().Of("FillRect")) alphas.push_back(c.args[7]);
    return alphas;
  };
  EXPECT_EQ(order(0), (std::vector<float>{0.375f, 1.0f}));  // beneath the interface
  EXPECT_EQ(order(1), (std::vector<float>{1.0f, 0.375f}));  // above it
}

TEST_F(RootTest, AJoystickDirectionMovesThePointerHalfAScreenWidthPerSecondCarryingFractions) {
  headless::SetScreenSize(1024, 768);
  StartGui();
  std::vector<std::pair<std::uint32_t, std::int32_t>> events;
  uiHooks.mouseEvent = [&](std::uint32_t flags, std::int32_t dx, std::int32_t) { events.push_back({flags, dx}); };
  KEngine::input.OnKeyDown(262);  // stick right
  Step(0.001f);                   // a held key counts from its second frame
  Step(0.001f);                   // 0.512: nothing yet
  Step(0.001f);                   // 1.024: one pixel, 0.024 kept
  Step(1.0f);                     // 512.024
  KEngine::input.OnKeyUp(262);
  EXPECT_EQ(events, (std::vector<std::pair<std::uint32_t, std::int32_t>>{{kMouseMove, 1}, {kMouseMove, 512}}));
  EXPECT_NEAR(pointerRemainder[0], 0.024f, 1e-3f);
  // Without the hook the pointer of the engine's input moves.
  uiHooks.mouseEvent = nullptr;
  KEngine::input.SetMousePosition(100, 100);
  KEngine::input.OnKeyDown(264);  // stick down
  Steps(2, 0.25f);
  KEngine::input.OnKeyUp(264);
  EXPECT_EQ(KEngine::input.mouseY, 228);
  joystickPointerMove = false;
  KEngine::input.OnKeyDown(264);
  Steps(2, 0.25f);
  KEngine::input.OnKeyUp(264);
  EXPECT_EQ(KEngine::input.mouseY, 228);
}

TEST_F(RootTest, AGuiSizeChangeLaysOutEveryScreenOldestFirstBeforeDrawing) {
  StartGui();
  std::vector<std::string> seen;
  struct Page : Screen {
    Page(std::vector<std::string>& log, std::string n) : Screen(nullptr, false), seen(log), name(std::move(n)) {}
    void OnLayout() override { seen.push_back(name + " " + std::to_string(guiWidth)); }
    std::vector<std::string>& seen;
    std::string name;
  };
  OpenScreen<Page>(seen, "old");
  OpenScreen<Page>(seen, "new");
  Render(800, 600);
  EXPECT_TRUE(seen.empty());
  uiRoot.SetScale(1.25f, 1.25f);
  Render(800, 600);
  EXPECT_EQ(seen, (std::vector<std::string>{"old 1000", "new 1000"}));
  EXPECT_EQ(guiHeight, 750);
}

// A save that failed is told on screen over whatever is open, for a few
// seconds, and only once per failure.
TEST_F(RootTest, AFailedProfileSaveIsToldOnScreen) {
  constexpr float kDt = 1.0f / 60.0f;
  StartGui();
  TakeProfileSaveFailure();  // a notice another test left
  PlayerProfile* ann = NewProfile(currentProfile, false);
  ann->name = KEngine::KUString(u"Ann");
  const auto noticeQuads = [&] {
    fixtures::RecordingCanvas canvas = Render();
    return QuadsOf(canvas, Font("Normal")->Material().Get()).size();
  };
  const std::size_t before = noticeQuads();

  std::filesystem::create_directories("Profiles/Ann.xml.tmp");  // nothing can be written there
  EXPECT_FALSE(SaveProfiles());
  Step(kDt);
  EXPECT_GT(SaveNoticeTimeLeft(), 0.0f);
  fixtures::RecordingCanvas canvas = Render();
  const std::size_t glyphs = QuadsOf(canvas, Font("Normal")->Material().Get()).size();
  EXPECT_GE(glyphs, before + 30) << "a sentence in the Normal font";
  bool band = false;
  for (const auto& call : canvas.calls)
    if (call.op == "FillRect" && call.args[1] < 20.0f && call.args[7] > 0.5f) band = true;
  EXPECT_TRUE(band) << "a dark band at the top behind the text";

  // It goes after a few seconds and does not come back by itself.
  for (int i = 0; i < int(kSaveNoticeSeconds / kDt) + 2; ++i) Step(kDt);
  EXPECT_EQ(SaveNoticeTimeLeft(), 0.0f);
  EXPECT_EQ(noticeQuads(), before);
  std::filesystem::remove("Profiles/Ann.xml.tmp");
  EXPECT_TRUE(SaveProfiles());
  Step(kDt);
  EXPECT_EQ(SaveNoticeTimeLeft(), 0.0f);
  RemoveProfile(ann);
}

}  // namespace
}  // namespace gameui_test
