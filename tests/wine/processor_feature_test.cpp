/*
 * Checks that x86-64 builds report SSE and SSE2 as present, and that the unknown feature number
 * 999 is absent.
 */
#include <gtest/gtest.h>

#include "win32/processthreadsapi.h"

namespace {

TEST(ProcessorFeatures, Sse2IsThereOnEveryX86_64UnknownFeaturesAreNot) {
#if defined(__x86_64__)
  EXPECT_TRUE(IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE));
  EXPECT_TRUE(IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE));
#endif
  EXPECT_FALSE(IsProcessorFeaturePresent(999));
}

}  // namespace
