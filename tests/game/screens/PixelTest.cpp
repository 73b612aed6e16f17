// The quit question over the menu backdrop, drawn by the real renderer
// plug-in headless into an 800 x 600 frame and read back at pixels whose
// colours follow from the test data and the layout rules.
#include "DrawFixture.h"
#include "UiWorld.h"
#include "fixtures/fs/ScratchFolder.h"
#include "game/core/Profiles.h"
#include "game/screens/QuitQuestionScreen.h"
#include "game/ui/GameUiRoot.h"
#include "game/ui/Screen.h"
#include "kengine/app/KApplication.h"
#include "kengine/core/Log.h"
#include "kengine/font/KFont.h"
#include "kengine/input/KInput.h"
#include "kengine/locale/KUString.h"
#include "kengine/material/KMaterial.h"
#include "kengine/script/Program.h"
#include "kengine/sprite/SpriteAnim.h"

namespace {

using namespace fennicks::game;
using prismel_test::Near;

// Sets up the interface on a real device instead of the recording canvas, with a guest as the
// current profile.
class PixelTest : public prismel_test::DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    ASSERT_TRUE(device->SetMode(800, 600, 32, 0, KEngine::RenderDevice::kModeDefault));
    KEngine::StartLog((folder.Path() / "test.log").c_str());
    // The global has to point to the device before the interface data is loaded.
    KEngine::renderDevice = device;
    ASSERT_TRUE(gameui_test::LoadUiData(folder.Path()));
    // Puts the pointer in the top left corner, where one of the pixels below expects the cursor.
    KEngine::input.SetMousePosition(0, 0);
    KEngine::quitRequested = false;
    ClearProfiles();
    SelectProfile(NewProfile(nullptr, true));
    ASSERT_TRUE(InitGui());
  }
  void TearDown() override {
    // Closing screens open no successors while this is set, so the interface can be taken down for
    // good.
    KEngine::quitRequested = true;
    ShutdownGui();
    KEngine::quitRequested = false;
    FreeProfileRecord(currentProfile);
    // Interface, animations and materials go while the device is still there. The global is
    // cleared after them and before the base ends.
    KEngine::FreeSpriteAnims();
    KEngine::FreeMaterials();
    KEngine::Script::program.Reset();
    KEngine::renderDevice = nullptr;
    overlayFade = 0.0f;
    DrawTest::TearDown();
  }

  fixtures::ScratchFolder folder;
};

TEST_F(PixelTest, TheQuitQuestionOverTheBackdrop) {
  OpenScreen<QuitQuestionScreen>(nullptr);
  // Eight steps of 1/16 make half a second, exact in binary, so the dialog stands fully open when
  // it is drawn.
  for (int i = 0; i < 8; ++i) uiRoot.Update(1.0f / 16.0f);
  device->Render(nullptr, nullptr, nullptr, {}, &uiRoot);
  ASSERT_EQ(journal().frameWidth, 800);
  struct Pixel {
    int x, y;
    prismel_test::Argb colour;
    const char* what;
  } pixels[] = {
      {795, 595, 0xFF203040u, "background of character 0"},
      {120, 300, 0xFFC08040u, "portrait at (110, 275)"},
      {400, 30, 0xFFE0A020u, "logo, centred at the top, untinted"},
      {428, 340, 0xFFFFFFFFu, "first letter of the question at (425, 332)"},
      {445, 400, 0xFFBFBFBFu, "the Yes label, grey at rest, from x 439.5 and y 394"},
      {10, 10, 0xFFFFFFFFu, "the idle cursor at the pointer"},
  };
  // A difference of 2 is allowed for rounding in blending and filtering.
  for (const Pixel& p : pixels) EXPECT_TRUE(Near(At(p.x, p.y), p.colour, 2)) << p.what;
}

}  // namespace
