// Widgets drawn by the root as the overlay of a headless frame, checked at
// chosen pixels: the button's bevel raised and pressed with its centred text,
// and the edit box's frame, text and caret.
#include "GuiFixture.h"

using namespace KEngine;
using namespace gui_test;
using prismel_test::Near;

namespace {

constexpr prismel_test::Argb kDark = 0xFF404040u, kFace = 0xFFBFBFBFu, kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u,
                             kCaret = 0xFF008000u, kBlack = 0xFF000000u;

struct Pixel {
  int x, y;
  prismel_test::Argb color;
};

class GuiDrawTest : public GuiTest {
 protected:
  void Check(std::initializer_list<Pixel> pixels, const char* what) {
    device->Render(nullptr, nullptr, nullptr, {}, &root);
    for (const Pixel& p : pixels) EXPECT_TRUE(Near(At(p.x, p.y), p.color, 1)) << what << " at " << p.x << "," << p.y;
  }
};

TEST_F(GuiDrawTest, AButtonIsBevelledAndItsTextMovesWhenPressed) {
  GuiButton button;
  button.SetParent(&root);
  button.SetPosition(10, 10);
  button.SetSize(30, 20);
  button.SetText(u"a");  // 4 x 6, centred: x 23-26, y 17-22
  Check({{10, 10, kWhite}, {38, 28, kFace}, {39, 29, kDark}, {39, 10, kDark}, {10, 29, kDark}, {20, 12, kFace},
         {23, 17, kRed}, {26, 22, kRed}, {27, 19, kFace}, {9, 9, kBlack}, {40, 30, kBlack}},
        "raised");
  MouseAt(15, 15);
  Step();
  Press();
  Step();
  ASSERT_TRUE(button.LooksPressed());
  Check({{10, 10, kDark}, {39, 29, kWhite}, {20, 12, kFace}, {24, 18, kRed}, {27, 23, kRed}, {23, 17, kFace}},
        "pressed");
  Release();
  Step();
}

TEST_F(GuiDrawTest, AnEditBoxDrawsItsFrameTextAndCaret) {
  GuiEdit edit;
  edit.SetParent(&root);
  edit.SetPosition(10, 40);
  edit.SetSize(40, 12);
  edit.SetText(u"ab");  // at x 14-21, y 42-47
  edit.SetFocus(true);
  edit.OnKey(KeyEvent{0x23, 1});  // caret at the end, shown
  Check({{10, 40, kBlack}, {11, 41, kWhite}, {49, 51, kBlack}, {48, 50, kWhite}, {14, 42, kRed}, {21, 47, kRed},
         {22, 44, kCaret}, {23, 44, kWhite}},
        "focused");
}

}  // namespace
