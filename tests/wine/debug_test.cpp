/*
 * Checks that a log message goes to the innermost live capture with its channel, class, function
 * and text, so the outer capture holds only what is logged after the inner one ends.
 */
#include <gtest/gtest.h>

#include "wine/debug.h"

WINE_DEFAULT_DEBUG_CHANNEL(texmo);

namespace {

void WritesAnError(int n) { ERR("value %d of %s\n", n, "x"); }

TEST(DebugChannels, CaptureCollectsFormattedMessagesWithTheirFunction) {
  wine::DebugCapture outer;
  {
    wine::DebugCapture inner;
    WritesAnError(7);
    TRACE("traced\n");
    ASSERT_EQ(inner.Messages().size(), 2u);
    EXPECT_EQ(inner.Messages()[0].channel, "texmo");
    EXPECT_EQ(inner.Messages()[0].function, "WritesAnError");
    EXPECT_EQ(inner.Count("value 7 of x\n", "WritesAnError"), 1);
    EXPECT_EQ(inner.Count("traced\n", {}, wine::DebugClass::Trace), 1);
    // ERR_FROM records the name it is given in place of the enclosing function.
    ERR_FROM("someone_else", "on behalf\n");
    EXPECT_EQ(inner.Count("on behalf\n", "someone_else"), 1);
  }
  FIXME("after\n");
  ASSERT_EQ(outer.Messages().size(), 1u);
  EXPECT_EQ(outer.Messages()[0].cls, wine::DebugClass::Fixme);
}

}  // namespace
