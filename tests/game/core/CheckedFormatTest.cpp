/*
 * Checks that a format text fits the types of its values, and that formatting into a fixed buffer
 * falls back to the raw text when it does not.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/core/CheckedFormat.h"

namespace {

using fennicks::game::FormatArg;
using fennicks::game::FormatLocalised;
using fennicks::game::FormatMatches;

TEST(CheckedFormatTest, DirectivesMustMatchTheValuesInOrder) {
  using enum FormatArg;
  // Type, order and count must all agree: "%i %s" fails for {Wide, Int}, and one spare value is
  // enough to fail. "%%" takes no value.
  const struct {
    const char16_t* format;
    std::initializer_list<FormatArg> args;
    bool ok;
  } cases[] = {
      {u"%i", {Int}, true},
      {u"%i:%02i", {Int, Int}, true},
      {u"%i:%02i:%02i", {Int, Int, Int}, true},
      {u"Delete %s?", {Wide}, true},
      {u"100%% %s", {Wide}, true},
      {u"%-8.3f|%+d|%#x", {Float, Int, Int}, true},
      {u"%S", {Narrow}, true},  // the Windows meaning: a narrow string
      {u"%s", {Narrow}, false},
      {u"%S", {Wide}, false},
      {u"%i %s", {Wide, Int}, false},  // swapped
      {u"%s %s", {Wide}, false},      // more directives than values
      {u"no directive", {Wide}, false},
      {u"%n%s", {Wide}, false},
      {u"%*d", {Int, Int}, false},
      {u"%p", {Int}, false},
      {u"%s%", {Wide}, false},  // a trailing "%"
      {u"", {}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatMatches(c.format, c.args), c.ok) << std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format));
  // A null format fails even with no values, whereas the empty text passes.
  EXPECT_FALSE(FormatMatches(nullptr, {}));
}

TEST(CheckedFormatTest, AMismatchedTextIsShownAsItIs) {
  char16_t out[64];
  FormatLocalised(out, u"Delete %s?", u"Ann");
  EXPECT_EQ(std::u16string(out), u"Delete Ann?");
  FormatLocalised(out, u"%i:%02i", 3, 7);
  EXPECT_EQ(std::u16string(out), u"3:07");
  // Two directives meet one value, so the text is copied with its directives unexpanded.
  FormatLocalised(out, u"Delete %i %s?", u"Ann");
  EXPECT_EQ(std::u16string(out), u"Delete %i %s?");
  FormatLocalised(out, u"%S", "narrow");
  EXPECT_EQ(std::u16string(out), u"narrow");
  // A null format leaves an empty string, replacing the previous result.
  FormatLocalised(out, nullptr, 1);
  EXPECT_EQ(std::u16string(out), u"");
}

}  // namespace
