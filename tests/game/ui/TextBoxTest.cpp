// The word splitter and the text box's rows, pieces and size, on the "Normal"
// font of the test data (every glyph 8 x 16), so widths are 8 per character.
#include <string>
#include <vector>

#include "UiWorld.h"
#include "game/ui/TextBox.h"

namespace gameui_test {
namespace {

using fennicks::game::NextWordToken;
using fennicks::game::TextBox;

struct Token {
  std::u16string text;
  bool newLine, heading;
  friend bool operator==(const Token&, const Token&) = default;
};

std::vector<Token> Tokens(const char16_t* text) {
  std::vector<Token> out;
  const char16_t* cursor = text;
  std::u16string token;
  bool newLine = false, heading = false;
  while (NextWordToken(cursor, token, newLine, heading)) out.push_back({token, newLine, heading});
  return out;
}

TEST(NextWordTokenTest, SplitsAfterSpacesAndMarksAndHonoursEscapes) {
  struct Case {
    const char16_t* text;
    std::vector<Token> tokens;
  } cases[] = {
      {u"ab  cd", {{u"ab  ", false, false}, {u"cd", false, false}}},
      {u"well-known, yes?", {{u"well-", false, false}, {u"known,", false, false}, {u" ", false, false},
                             {u"yes?", false, false}}},
      {u"a\\nb", {{u"a", true, false}, {u"b", false, false}}},
      {u"\\h\\h", {{u"", false, true}, {u"", false, true}}},
      {u"a\\\\b\\yc", {{u"a\\byc", false, false}}},
      {u"end\\", {{u"end", false, false}}},
      {u"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << std::string(c.text, c.text + 3);
}

class TextBoxTest : public UiWorld {};

struct Piece {
  std::u16string text;
  bool heading;
  int row;
  float x, y;
  friend bool operator==(const Piece&, const Piece&) = default;
};

std::vector<Piece> Pieces(const TextBox& box) {
  std::vector<Piece> out;
  for (const auto& l : box.Lines()) out.push_back({std::u16string(l.text.View()), l.heading, l.row, l.x, l.y});
  return out;
}

TEST_F(TextBoxTest, LaysTextOutInRowsOfPiecesAndSizesTheBox) {
  struct Case {
    const char16_t* text;
    float maxWidth;
    bool centred;
    std::vector<Piece> pieces;
    int width, height;
  } cases[] = {
      // Both words on one piece; the first keeps its trailing space.
      {u"ab cd", 100, false, {{u"ab cd", false, 0, 0, 0}}, 40, 16},
      // Two row breaks leave two empty rows.
      {u"\\n\\nword", 100, false, {{u"word", false, 2, 0, 32}}, 32, 48},
      // Font switches continue the row; pieces are placed by normal-font widths.
      {u"aa\\hbb\\hcc", 100, false,
       {{u"aa", false, 0, 0, 0}, {u"bb", true, 0, 16, 0}, {u"cc", false, 0, 32, 0}}, 48, 16},
      // A word wider than the box keeps its row; the next word wraps.
      {u"aaaaaaaaaaaaaaa b", 40, false, {{u"aaaaaaaaaaaaaaa ", false, 0, 0, 0}, {u"b", false, 1, 0, 16}}, 128, 32},
      // Exactly filling the width does not wrap; trailing spaces count in a row's width.
      {u"one two three", 64, false, {{u"one two ", false, 0, 0, 0}, {u"three", false, 1, 0, 16}}, 64, 32},
      // A hyphen ends a token; a wrapped row's first piece loses its leading spaces.
      {u"well-known  fact", 48, false,
       {{u"well-", false, 0, 0, 0}, {u"known  ", false, 1, 0, 16}, {u"fact", false, 2, 0, 32}}, 56, 48},
      {u"ab  \\n  cd", 100, false, {{u"ab  ", false, 0, 0, 0}, {u"cd", false, 1, 0, 16}}, 32, 32},
      // Centred rows move by half the difference to the widest.
      {u"aaaa bb\\ncc", 1000, true, {{u"aaaa bb", false, 0, 0, 0}, {u"cc", false, 1, 20, 16}}, 56, 32},
      {u"a\\\\b\\y", 100, false, {{u"a\\by", false, 0, 0, 0}}, 32, 16},
  };
  for (const Case& c : cases) {
    TextBox box;
    box.SetText(KEngine::KUString(c.text), c.maxWidth, c.centred);
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(Pieces(box), c.pieces);
    EXPECT_EQ(box.Width(), c.width);
    EXPECT_EQ(box.Height(), c.height);
  }
}

TEST_F(TextBoxTest, MeasuresWithTheNearestOwnStyleAndKeepsItsSizeForAnEmptyText) {
  TextBox box;
  box.SetTextStyle(true, KEngine::TextStyle{1, 1, 1, 1, 0.5f, 0});
  box.SetText(KEngine::KUString(u"abcd"), 100, false);
  EXPECT_EQ(box.Width(), 16);   // 4 x 8 x 0.5
  EXPECT_EQ(box.Height(), 8);   // 16 x 0.5
  box.SetText(KEngine::KUString(u""), 100, false);
  EXPECT_TRUE(box.Lines().empty());
  EXPECT_EQ(box.Width(), 16);
  EXPECT_FALSE(box.IsEnabled());
}

TEST_F(TextBoxTest, DrawsHeadingPiecesInTheTitleFontWithItsAlpha) {
  TextBox box;
  box.SetTextStyle(true, KEngine::TextStyle{1, 1, 1, 0.8f, 1.0f, 0});
  box.SetText(KEngine::KUString(u"a\\hb"), 100, false);
  box.SetAlpha(0.5f);
  fixtures::RecordingCanvas canvas;
  box.Draw(10, 20, &canvas);
  const auto quads = canvas.Of("DrawQuads");
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].material, Font("Normal")->Material().Get());
  EXPECT_EQ(quads[1].material, Font("Title")->Material().Get());
  EXPECT_FLOAT_EQ(quads[1].quads[0].x, 18.0f);  // after "a" in the normal font
  EXPECT_FLOAT_EQ(quads[1].rgba[3], 0.4f);
  EXPECT_FLOAT_EQ(quads[0].quads[0].y, 20.0f);
}

}  // namespace
}  // namespace gameui_test
