// Script messages: localised texts used as formats take the script's values
// directive by directive; a directive never reads a value of another type or
// one the list does not have.
#include <gtest/gtest.h>

#include <string>

#include "game/hud/HudScreen.h"

namespace {

using fennicks::game::FormatMessage;
using fennicks::game::MessageValue;

MessageValue Int(std::int32_t i) { return {MessageValue::kInt, i, 0.0f, {}}; }
MessageValue Float(float f) { return {MessageValue::kFloat, 0, f, {}}; }
MessageValue Text(std::string s) { return {MessageValue::kString, 0, 0.0f, std::move(s)}; }

TEST(MessageFormat, DirectivesTakeOnlyValuesOfTheirType) {
  struct Case {
    std::u16string format;
    std::vector<MessageValue> values;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"100% %i%%", {}, u"100% %i%%"},  // no values: the text as it is
      {u"Score %i", {Int(1250)}, u"Score 1250"},
      {u"%d of %d found", {Int(3), Int(7)}, u"3 of 7 found"},
      {u"Time %.1f s", {Float(2.5f)}, u"Time 2.5 s"},
      {u"%s is here", {Text("Ogden")}, u"Ogden is here"},  // a wide directive gets the text widened
      {u"%S is here", {Text("Ogden")}, u"Ogden is here"},
      {u"[%s]", {Text("")}, u"[]"},
      {u"%i%% done", {Int(50)}, u"50% done"},
      // Mismatches stay as written instead of reading the value as something else.
      {u"%s coins", {Int(5)}, u"%s coins"},
      {u"%i coins", {Text("five")}, u"%i coins"},
      {u"%n%i", {Int(1)}, u"%n%i"},
      // More directives than values: the rest stay as written; extra values are unused.
      {u"%i and %i", {Int(1)}, u"1 and %i"},
      {u"only %i", {Int(1), Int(2)}, u"only 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format.begin(), c.format.end()));
    EXPECT_EQ(FormatMessage(KEngine::KUString(c.format), c.values).View(), c.expected);
  }
}

TEST(MessageFormat, TheMessageIsCutAt1023Characters) {
  const std::u16string pad(1020, u'x');
  const std::u16string out(FormatMessage(KEngine::KUString(pad + u"%i"), std::vector{Int(123456)}).View());
  EXPECT_EQ(out.size(), 1023u);
  EXPECT_EQ(out.substr(1020), u"123");
}

}  // namespace
