// Edit boxes: typing and editing keys in text and numeric mode, confirm and
// cancel with their notifications, the number format, caret placement by
// click and scrolling. Text in the test font is 4 pixels per character.
#include <cfloat>
#include <cstdio>
#include <utility>

#include "GuiFixture.h"

using namespace KEngine;
using namespace gui_test;
using Events = std::vector<std::string>;

namespace {

using GuiEditTest = GuiTest;

// A character, or a key of a kind (1 press, 2 repeat, 0 release).
struct In {
  // A key of 0 marks the entry as a character, so the two kinds of input can share one list and
  // keep their order.
  char16_t c = 0;
  std::uint32_t key = 0, kind = 1;
};
In C(char16_t c) { return {c}; }
In K(std::uint32_t key, std::uint32_t kind = 1) { return {0, key, kind}; }
// Windows virtual-key codes. The later tests pass further ones as plain numbers: 0x0D is Enter and
// 0x1B is Escape.
constexpr std::uint32_t kBack = 0x08, kDel = 0x2E, kLeft = 0x25, kRight = 0x27, kHome = 0x24, kEnd = 0x23;

// Cuts each UTF-16 unit down to a char, which is exact only for ASCII text such as the texts used
// here.
std::string Narrow(const KUString& s) { return std::string(s.View().begin(), s.View().end()); }

TEST_F(GuiEditTest, TypingAndEditingKeys) {
  struct Case {
    const char* what;
    const char16_t* text;
    bool numeric;
    int decimals;
    std::uint32_t limit, caret;
    std::vector<In> inputs;
    const char* expected;
    std::uint32_t expectedCaret;
    bool modified;
  };
  const std::uint32_t none = GuiEdit::kNoLimit;
  // Rows that move the point: with "1.5" and the caret at 3, the old point goes, leaving "15" and
  // the caret at 2, then the new one goes in for "15." and 3. In "12.5" with the caret at 1, the
  // point lands before the old one and gives "1.25" and 2. A toggled minus shifts the caret with
  // the text, except at 0, where removing the sign leaves it in place.
  const Case cases[] = {
      {"typed at the caret", u"ac", false, 0, none, 1, {C(u'b')}, "abc", 2, true},
      {"at the limit nothing is typed", u"abc", false, 0, 3, 3, {C(u'd')}, "abc", 3, false},
      {"numeric digits ignore the limit", u"12", true, 0, 2, 2, {C(u'3')}, "123", 3, true},
      {"decimals full behind the point", u"12.34", true, 2, none, 5, {C(u'5')}, "12.34", 5, false},
      {"a digit before the point", u"12.34", true, 2, none, 0, {C(u'5')}, "512.34", 1, true},
      {"minus toggles the sign", u"5", true, 0, none, 1, {C(u'-')}, "-5", 2, true},
      {"and back", u"5", true, 0, none, 1, {C(u'-'), C(u'-')}, "5", 1, true},
      {"minus with the caret at 0", u"-5", true, 0, none, 0, {C(u'-')}, "5", 0, true},
      {"a point at the caret is stepped over", u"1.5", true, 1, none, 1, {C(u'.')}, "1.5", 2, false},
      {"a point elsewhere moves to the caret", u"1.5", true, 1, none, 3, {C(u'.')}, "15.", 3, true},
      {"a point before the old one", u"12.5", true, 1, none, 1, {C(u'.')}, "1.25", 2, true},
      {"numeric refuses letters", u"1", true, 0, none, 1, {C(u'a')}, "1", 1, false},
      {"a character without a glyph", u"ab", false, 0, none, 2, {C(u'z')}, "ab", 2, false},
      {"home stops after a minus", u"-12", true, 0, none, 3, {K(kHome)}, "-12", 1, false},
      {"left stops after a minus", u"-12", true, 0, none, 1, {K(kLeft), K(kLeft, 2)}, "-12", 1, false},
      {"left in text mode", u"-12", false, 0, none, 1, {K(kLeft), K(kLeft)}, "-12", 0, false},
      {"right and end", u"abc", false, 0, none, 0, {K(kRight), K(kRight, 2), K(kEnd)}, "abc", 3, false},
      {"right stops at the end", u"abc", false, 0, none, 3, {K(kRight)}, "abc", 3, false},
      {"backspace removes before the caret", u"abc", false, 0, none, 2, {K(kBack)}, "ac", 1, true},
      {"backspace repeats", u"abc", false, 0, none, 3, {K(kBack), K(kBack, 2)}, "a", 1, true},
      {"backspace at 0", u"abc", false, 0, none, 0, {K(kBack)}, "abc", 0, false},
      {"delete removes at the caret", u"abc", false, 0, none, 0, {K(kDel)}, "bc", 0, true},
      {"delete at the end", u"abc", false, 0, none, 3, {K(kDel)}, "abc", 3, false},
      {"releases and repeats of home do nothing", u"abc", false, 0, none, 2, {K(kBack, 0), K(kHome, 2)}, "abc", 2,
       false},
  };
  for (const Case& c : cases) {
    GuiEdit edit;
    edit.SetParent(&root);
    edit.SetText(c.text);  // numeric boxes start with their text as given
    edit.SetNumeric(c.numeric, c.decimals);
    edit.SetLengthLimit(c.limit);
    edit.SetCaret(c.caret);
    // Inputs go straight to the box's handlers, so neither focus nor the root's input routing
    // plays a part.
    for (const In& in : c.inputs) in.key ? edit.OnKey(KeyEvent{in.key, in.kind}) : edit.OnChar(in.c);
    EXPECT_EQ(Narrow(edit.Text()), c.expected) << c.what;
    EXPECT_EQ(edit.Caret(), c.expectedCaret) << c.what;
    // The flag records that an edit took place, not that the text differs: two minus signs restore
    // "5" and still leave it set, while stepping over a point or moving the caret does not set it.
    EXPECT_EQ(edit.IsModified(), c.modified) << c.what;
  }
}

TEST_F(GuiEditTest, EnterConfirmsEscapeRestoresAndLosingTheFocusReports) {
  Probe listener("listener");
  GuiEdit edit;
  edit.SetParent(&root);
  edit.SetCommandId(4);
  edit.SetListener(&listener);
  edit.SetNumeric(true, 1);
  edit.SetFocus(true);
  edit.OnChar(u'3');
  edit.OnKey(KeyEvent{0x0D, 1});
  // Enter rewrites the number with its one decimal before saving it, so shown and saved text
  // agree.
  EXPECT_EQ(Narrow(edit.Text()), "3.0");
  EXPECT_EQ(Narrow(edit.SavedText()), "3.0");
  EXPECT_FALSE(edit.IsModified());
  // The event holds the command id and then the code: 1 for a confirm, 0 for edits reported when
  // the focus is lost. Take also empties the list, so each check sees only what came since the
  // last one.
  EXPECT_EQ(Take(), Events{"notify4/1:listener"});
  EXPECT_EQ(guiState.focused, &edit);  // give up focus is off

  edit.OnChar(u'5');
  edit.OnChar(u'-');
  edit.OnKey(KeyEvent{0x1B, 1});
  // Escape goes back to the last confirmed text, not to the empty box the test began with.
  EXPECT_EQ(Narrow(edit.Text()), "3.0");
  EXPECT_EQ(Take(), Events{});  // cancel sends nothing

  edit.SetFocus(false);
  EXPECT_EQ(Take(), Events{});  // no changes: nothing
  edit.SetFocus(true);
  // End puts the caret behind "3.0" first, so that the two backspaces remove the 0 and the point.
  edit.OnKey(KeyEvent{0x23, 1});
  edit.OnKey(KeyEvent{0x08, 1});
  edit.OnKey(KeyEvent{0x08, 1});  // "3"
  edit.SetFocus(false);
  EXPECT_EQ(Narrow(edit.Text()), "3.0");  // normalised
  // The normalised text equals the saved one again, yet the report comes, because it depends on
  // the edits and not on a comparison.
  EXPECT_EQ(Take(), Events{"notify4/0:listener"});

  edit.SetGiveUpFocus(true);
  edit.SetFocus(true);
  edit.OnKey(KeyEvent{0x0D, 1});
  EXPECT_EQ(guiState.focused, nullptr);
  // Enter reports even without an edit. Giving up the focus adds no second event with code 0, as
  // nothing is left unconfirmed.
  EXPECT_EQ(Take(), Events{"notify4/1:listener"});
  edit.SetFocus(true);
  edit.OnKey(KeyEvent{0x1B, 1});
  EXPECT_EQ(guiState.focused, nullptr);
}

TEST_F(GuiEditTest, NumbersAreFormattedWholeWithTheDecimalsHeldWithinNine) {
  GuiEdit edit;
  edit.SetParent(&root);
  // DBL_MAX has 309 digits before the point; with sign, point, nine decimals and the terminator
  // that makes 321 characters.
  char expected[400];
  // The value -0.5 has to stay last, because the length check after the loop looks at its text.
  for (double value : {-DBL_MAX, DBL_MAX, 1e300, -0.5}) {
    edit.SetNumeric(true, 9);
    edit.SetNumber(value);
    std::snprintf(expected, sizeof expected, "%.9f", value);
    EXPECT_EQ(Narrow(edit.Text()), expected);
  }
  EXPECT_EQ(edit.Text().Length(), 12u);  // "-0.500000000"
  edit.SetNumeric(true, 12);
  EXPECT_EQ(edit.Decimals(), 9);
  edit.SetNumeric(true, -4);
  EXPECT_EQ(edit.Decimals(), 0);
  edit.SetNumber(2.5);
  EXPECT_EQ(Narrow(edit.Text()), "2");  // printf rounds half to even
  edit.SetNumeric(true, 2);
  edit.SetText(u"  -7.125xyz");
  // Leading blanks are skipped and the number ends at the first character that does not belong to
  // it. -7.125 is exact in binary, so it is a true tie and rounds to the even digit 2.
  EXPECT_EQ(Narrow(edit.Text()), "-7.12");
  // The number is read back from the shown text, so the third decimal is gone. Exact comparison
  // works because both sides are the double nearest to -7.12.
  EXPECT_EQ(edit.GetNumber(), -7.12);
  edit.SetText(u"");
  EXPECT_EQ(edit.GetNumber(), 0.0);
}

TEST_F(GuiEditTest, AClickPutsTheCaretOnTheNearestBoundary) {
  GuiEdit edit;
  edit.SetParent(&root);
  edit.SetPosition(10, 0);
  edit.SetSize(100, 20);
  edit.SetText(u"abc");  // boundaries at 14, 18, 22, 26 on the screen
  struct Case {
    int x;
    std::uint32_t caret;
  };
  // x 20 lies halfway between 18 and 22 and goes to the left boundary, while 21 is nearer to 22.
  // Clicks at 5 and 200 lie beyond the text and take its first and last boundary.
  for (const Case& c : {Case{5, 0}, Case{14, 0}, Case{19, 1}, Case{20, 1}, Case{21, 2}, Case{25, 3}, Case{200, 3}}) {
    // Starting from 2 keeps a click that moves nothing from passing where 0, 1 or 3 is expected.
    edit.SetCaret(2);
    MouseState up, down;
    down.x = c.x;
    down.y = 5;
    down.buttons[0] = true;
    edit.OnMouseButtons(up, down);
    EXPECT_EQ(edit.Caret(), c.caret) << "x " << c.x;
    // The release ends this click, so the next round begins with a new press.
    edit.OnMouseButtons(down, up);
  }
}

TEST_F(GuiEditTest, AnOverflowingBoxScrollsToKeepTheCaretInside) {
  GuiEdit edit;
  edit.SetParent(&root);
  edit.SetSize(30, 20);  // margins 4: the caret's room is x 4 to 21
  edit.SetText(u"0123456789");
  edit.SetFocus(true);
  edit.OnKey(KeyEvent{0x23, 1});
  fixtures::RecordingCanvas canvas;
  edit.Draw(0, 0, &canvas);
  EXPECT_EQ(edit.Scroll(), 19.0f);  // caret 40 - 21
  // The text starts at the margin less the scroll: 4 - 19 = -15.
  EXPECT_EQ(canvas.Of("DrawQuads").at(0).quads.at(0).x, -15.0f);
  const auto fills = canvas.Of("FillRect");
  ASSERT_EQ(fills.size(), 3u);  // frame, face, caret
  // The caret stands at 4 + 40 - 19 = 25, one pixel wide and as high as the text; the last four
  // values are its colour.
  EXPECT_EQ(fills[2].args, (std::vector<float>{25, 2, 1, 6, 0, 0.5f, 0, 1}));

  edit.OnKey(KeyEvent{0x24, 1});
  // The canvas gathers calls across draws, so without this the third fill would still be the caret
  // of the first draw.
  canvas.calls.clear();
  edit.Draw(0, 0, &canvas);
  EXPECT_EQ(edit.Scroll(), 0.0f);
  EXPECT_EQ(canvas.Of("FillRect").at(2).args[0], 4.0f);

  // The sum 1112 is 1024 + 88, so the bit worth 512 is off, and only the fills for frame and face
  // remain.
  edit.Update(0.6f);  // 512 + 600: bit 9 clear, the caret hides
  canvas.calls.clear();
  edit.Draw(0, 0, &canvas);
  EXPECT_EQ(canvas.Of("FillRect").size(), 2u);
}

}  // namespace
