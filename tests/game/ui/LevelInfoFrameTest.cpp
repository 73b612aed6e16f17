// The level-information panel: its height from rows of icons and wrapped
// texts, where icons and texts go, and the frame art drawn around it.
#include <string>
#include <vector>

#include "UiWorld.h"
#include "game/ui/LevelInfoFrame.h"
#include "kengine/locale/KUString.h"
#include "kengine/material/KMaterial.h"

namespace gameui_test {
namespace {

using namespace fennicks::game;

class LevelInfoFrameTest : public UiWorld {
 protected:
  void SetUp() override {
    UiWorld::SetUp();
    device.images["Data\\Gfx\\Icons\\Tall.tga"] = {40, 140};
    device.images["Data\\Gfx\\Icons\\Small.tga"] = {30, 20};
    // Tokens of five characters: 40 units each in "Normal".
    std::u16string words;
    for (int i = 0; i < 20; ++i) words += u"aaaa ";
    KEngine::ParseLocalText(u"LI_ONE\t\tOne line\r\nLI_WORDS\t\t" + words + u"\r\nLI_TITLE\t\tLevel 1\r\n");
  }
};

TEST_F(LevelInfoFrameTest, RowsStackWithTenUnitsBetweenThem) {
  struct Case {
    std::vector<LevelInfoLine> lines;
    const char* title;
    int height;
  } cases[] = {
      {{}, nullptr, 10},
      {{}, "LI_TITLE", 50},
      {{{"", ""}}, nullptr, 20},                               // nothing in it still adds 10
      {{{"LI_ONE", ""}}, nullptr, 10 + 16 + 10},               // one row of text
      {{{"LI_ONE", "Data\\Gfx\\Icons\\Tall.tga"}}, nullptr, 10 + 100 + 10},  // icons count at most 100
      {{{"", "Data\\Gfx\\Icons\\Small.tga"}, {"LI_ONE", ""}}, "LI_TITLE", 50 + 20 + 10 + 16 + 10},
  };
  for (const Case& c : cases) {
    LevelInfoFrame frame(c.lines, 400, 1.0f, c.title);
    EXPECT_EQ(frame.Height(), c.height) << c.lines.size() << (c.title ? " titled" : "");
    EXPECT_EQ(frame.Width(), 400);
    EXPECT_FALSE(frame.IsEnabled());
  }
}

TEST_F(LevelInfoFrameTest, TextsWrapBesideIconsAt270AndAloneAt380InA400WideFrame) {
  const std::vector<LevelInfoLine> lines = {{"LI_WORDS", "Data\\Gfx\\Icons\\Small.tga"}, {"LI_WORDS", ""}};
  LevelInfoFrame frame(lines, 400, 1.0f, nullptr);
  ASSERT_NE(frame.Text(0), nullptr);
  EXPECT_EQ(frame.Text(0)->Width(), 6 * 40);  // a seventh token would pass 270
  EXPECT_EQ(frame.Text(1)->Width(), 9 * 40);  // a tenth would pass 380
  // Beside the icon: text at x 120, the icon centred on x 60 in the row.
  const int rows0 = frame.Text(0)->Height();
  EXPECT_EQ(frame.Text(0)->X(), 120);
  EXPECT_EQ(frame.Text(0)->Y(), 10);
  EXPECT_EQ(frame.IconRect(0).x, 45.0f);
  EXPECT_EQ(frame.IconRect(0).y, float(10 + rows0 / 2 - 10));
  EXPECT_EQ(frame.Text(1)->X(), 10);
  EXPECT_EQ(frame.Text(1)->Y(), 10 + rows0 + 10);
}

TEST_F(LevelInfoFrameTest, ATallIconReachesBeyondItsRowAndIsDrawnWholeInsideTheFrameArt) {
  const std::vector<LevelInfoLine> lines = {{"LI_ONE", "Data\\Gfx\\Icons\\Tall.tga"}};
  LevelInfoFrame frame(lines, 400, 1.0f, "LI_TITLE");
  EXPECT_EQ(frame.Title().X(), 10);
  EXPECT_EQ(frame.Title().Width(), 380);
  // Row of 100 from y 50: icon 140 high centred on 100.
  EXPECT_EQ(frame.IconRect(0).y, 30.0f);
  EXPECT_EQ(frame.IconRect(0).h, 140.0f);
  EXPECT_EQ(frame.Text(0)->Y(), 50 + 50 - 8);
  frame.SetAlpha(0.5f);
  fixtures::RecordingCanvas canvas;
  frame.Draw(100, 100, &canvas);
  const auto art = QuadsOf(canvas, KEngine::KMaterial::GetMaterial("Data\\Gfx\\Ui\\FrameLevelInfo.tga").Get());
  ASSERT_EQ(art.size(), 9u);
  EXPECT_EQ(art[0].y, 90.0f);
  EXPECT_EQ(art[3].y, 118.0f);
  EXPECT_EQ(art[3].h, float(frame.Height() - 18));
  EXPECT_EQ(art[6].y, float(100 + frame.Height()));
  EXPECT_FLOAT_EQ(art[6].dv, 0.1640625f);
  const auto icon = QuadsOf(canvas, KEngine::KMaterial::GetMaterial("Data\\Gfx\\Icons\\Tall.tga").Get());
  ASSERT_EQ(icon.size(), 1u);
  EXPECT_EQ(icon[0].x, 100.0f + 40.0f);
  EXPECT_EQ(icon[0].y, 130.0f);
  EXPECT_FLOAT_EQ(frame.Text(0)->Alpha(), 0.5f);
}

}  // namespace
}  // namespace gameui_test
