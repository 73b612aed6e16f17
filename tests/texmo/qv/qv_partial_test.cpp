// A codec library that lacks one entry is not used, and is let go.
#include <gtest/gtest.h>

#include "texmo_test_util.h"
#include "wine/debug.h"

namespace {

TEST(QvPartial, MissingEntryLeavesTheLibraryOutOfUse) {
  wine::DebugCapture capture;
  SquishStartup();
  EXPECT_EQ(pSquishLib, nullptr);
  EXPECT_EQ(qv.compress, nullptr);
  EXPECT_EQ(capture.Count("error loading function pointers!\n", "SquishStartup"), 1);
  EXPECT_EQ(capture.Count("Squish not available - expect slower/incorrect texture loading\n"), 0);
}

}  // namespace
