// Labels: where their text goes for each alignment, clipping to the client
// area, and the overflow flag. Text in the test font is 4 pixels per character
// and 6 high.
#include "GuiFixture.h"

using namespace KEngine;
using namespace gui_test;

namespace {

using GuiLabelTest = GuiTest;

struct Placed {
  std::vector<float> clip;
  float x = -1, y = -1;
};

Placed DrawAt(GuiLabel& label, int x, int y) {
  fixtures::RecordingCanvas canvas;
  label.Draw(x, y, &canvas);
  Placed p;
  if (canvas.calls.empty()) return p;
  EXPECT_EQ(canvas.Ops(), (std::vector<std::string>{"SetClipRect", "DrawQuads", "SetClipRect"}));
  EXPECT_TRUE(canvas.calls.back().args.empty());  // clipping off again
  p.clip = canvas.calls[0].args;
  p.x = canvas.calls[1].quads.at(0).x;
  p.y = canvas.calls[1].quads.at(0).y;
  return p;
}

TEST_F(GuiLabelTest, AlignmentPlacesTheTextInTheClientArea) {
  GuiLabel label(&root);
  label.SetMargins(2, 3, 4, 5);
  label.SetSize(60, 20);
  label.SetText(u"abc");  // 12 x 6
  EXPECT_EQ(label.TextWidth(), 12.0f);
  EXPECT_EQ(label.TextHeight(), 6.0f);
  struct Case {
    std::uint32_t alignment;
    bool exact;
    float x, y;  // of the text, drawn with the label at (10, 20)
  };
  const Case cases[] = {
      {0x00, false, 12, 24},      // left margin, top margin
      {0x01, false, 55, 24},      // 10 + 60 - 3 - 12
      {0x02, false, 34, 24},      // 10 + (2 - 3 + 60 - 12) / 2 = 33.5, half away from zero
      {0x02, true, 33.5f, 24},
      {0x10, false, 12, 29},      // 20 + 20 - 5 - 6
      {0x20, false, 12, 27},      // 20 + (4 - 5 + 20 - 6) / 2 = 26.5
      {0x22, true, 33.5f, 26.5f},
  };
  for (const Case& c : cases) {
    label.SetAlignment(c.alignment);
    label.SetExactPlacement(c.exact);
    const Placed p = DrawAt(label, 10, 20);
    EXPECT_EQ(p.clip, (std::vector<float>{12, 24, 55, 11})) << c.alignment;
    EXPECT_EQ(p.x, c.x) << c.alignment << " exact " << c.exact;
    EXPECT_EQ(p.y, c.y) << c.alignment << " exact " << c.exact;
  }
}

TEST_F(GuiLabelTest, WideTextOverflowsFromTheLeftMarginAndNarrowLabelsDrawNothing) {
  GuiLabel label(&root);
  label.SetMargins(2, 2, 0, 0);
  label.SetSize(50, 10);
  label.SetAlignment(GuiLabel::kRight);
  label.SetText(u"0123456789");  // 40 wide: fits in 46
  EXPECT_FALSE(label.Overflows());
  label.SetSize(30, 10);  // client 26
  EXPECT_TRUE(label.Overflows());
  EXPECT_EQ(label.Scroll(), 0.0f);
  EXPECT_EQ(DrawAt(label, 0, 0).x, 2.0f);  // from the left margin, not right-aligned
  EXPECT_EQ(DrawAt(label, 0, 0).clip, (std::vector<float>{2, 0, 26, 10}));

  label.SetSize(4, 10);  // client width below 1
  EXPECT_TRUE(DrawAt(label, 0, 0).clip.empty());
  label.SetSize(30, 10);
  label.SetText(u"");
  EXPECT_TRUE(DrawAt(label, 0, 0).clip.empty());

  // No font anywhere above: nothing is measured or drawn.
  GuiLabel orphan;
  orphan.SetSize(30, 10);
  orphan.SetText(u"abc");
  EXPECT_EQ(orphan.TextWidth(), 0.0f);
  EXPECT_TRUE(DrawAt(orphan, 0, 0).clip.empty());
}

TEST_F(GuiLabelTest, AnOwnStyleIsTheNearestOneAbove) {
  GuiItem panel(&root);
  TextStyle big = kDefaultTextStyle;
  big.scale = 2.0f;
  big.r = 0.5f;
  panel.SetTextStyle(true, big);
  GuiLabel label(&panel);
  label.SetText(u"ab");
  EXPECT_EQ(label.TextWidth(), 16.0f);
  EXPECT_EQ(label.TextHeight(), 12.0f);
  fixtures::RecordingCanvas canvas;
  label.SetSize(100, 100);
  label.Draw(0, 0, &canvas);
  EXPECT_EQ(canvas.Of("DrawQuads").at(0).rgba[0], 0.5f);
}

}  // namespace
