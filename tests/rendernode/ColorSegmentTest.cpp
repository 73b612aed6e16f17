/*
 * Table tests for two pure functions: one packs four float channels into a 32-bit colour, the
 * other tells whether two plane segments cross. The colour cases cover truncation, wrap-around and
 * values no integer can hold. The segment cases fix what counts as a crossing: a shared stretch of
 * a line does, a mere touch at an end does not, and a NaN end gives false. Each function depends
 * on its arguments alone, so the order of cases does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kengine/rendernode/PackColor.h"
#include "kengine/rendernode/SegmentsCross.h"

namespace {

using KEngine::KVec2;
using KEngine::PackColorARGB;
using KEngine::SegmentsCross2D;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The arguments run r, g, b, a, but the word holds alpha in its top byte, then red, green and
// blue: green 0.5 gives 127, the 7F in 0xFFFF7F3F.
TEST(PackColorARGB, BytesAreTruncatedProductsCutToEightBits) {
  struct Case {
    float r, g, b, a;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {1.0f, 0.5f, 0.25f, 1.0f, 0xFFFF7F3Fu},  // 255, 127.5 -> 127, 63.75 -> 63
      {0.0f, 0.0f, 0.0f, 0.0f, 0x00000000u},
      {2.0f, 0.0f, 0.0f, 1.0f, 0xFFFE0000u},   // 510 keeps its low byte 0xFE
      {-1.0f, 0.0f, 0.0f, 1.0f, 0xFF010000u},  // -255 is ...FF01 in two's complement
      {0.0f, -0.5f, 0.0f, 1.0f, 0xFF008100u},  // -127.5 -> -127 -> 0x81
      // No 8-bit answer exists beyond the integers: these bytes are 0, and none
      // of them may reach an unsigned conversion of a negative or huge float.
      {kNaN, 0.0f, 0.0f, 1.0f, 0xFF000000u},
      {0.0f, kInf, 0.0f, 1.0f, 0xFF000000u},
      {0.0f, 0.0f, -kInf, 1.0f, 0xFF000000u},
      {1e30f, -1e30f, 0.0f, 1e20f, 0x00000000u},
      {0.0f, 0.0f, 1.0f, 3e9f / 255.0f, 0x000000FFu},  // a product past 2^31 is a multiple of 256
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackColorARGB(c.r, c.g, c.b, c.a), c.expected) << c.r << " " << c.g << " " << c.b << " " << c.a;
  }
}

struct CrossCase {
  const char* what;
  KVec2 p1, p2, p3, p4;
  bool expected;
};

TEST(SegmentsCross2D, TableHoldsUnderEverySwap) {
  const CrossCase cases[] = {
      {"cross in the middles", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
      {"share an end point", {0, 0}, {1, 1}, {1, 1}, {2, 0}, false},
      {"end touches the other's middle", {0, 0}, {2, 0}, {1, 0}, {1, 1}, false},
      {"lines cross beyond the segments", {0, 0}, {1, 1}, {3, 0}, {2, 1}, false},
      {"parallel on different lines", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false},
      {"collinear, overlapping", {0, 0}, {2, 0}, {1, 0}, {3, 0}, true},
      {"collinear, one inside the other", {0, 0}, {3, 0}, {1, 0}, {2, 0}, true},
      {"collinear, diagonal, overlapping", {0, 0}, {2, 2}, {1, 1}, {3, 3}, true},
      {"collinear, vertical, overlapping", {0, 0}, {0, 2}, {0, 1}, {0, 3}, true},
      {"collinear, apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false},
      {"collinear, touching at an end", {0, 0}, {1, 0}, {1, 0}, {2, 0}, false},
      {"a point on the other segment", {1, 0}, {1, 0}, {0, 0}, {2, 0}, false},
      {"identical segments", {0, 0}, {1, 1}, {0, 0}, {1, 1}, true},
      {"a NaN end", {kNaN, 0}, {2, 2}, {0, 2}, {2, 0}, false},
  };
  for (const CrossCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The answer must not depend on which end or which segment is named first, so each case runs
    // as listed, with either segment reversed, with the two exchanged, and with both changes at
    // once.
    EXPECT_EQ(SegmentsCross2D(c.p1, c.p2, c.p3, c.p4), c.expected);
    EXPECT_EQ(SegmentsCross2D(c.p2, c.p1, c.p3, c.p4), c.expected);
    EXPECT_EQ(SegmentsCross2D(c.p1, c.p2, c.p4, c.p3), c.expected);
    EXPECT_EQ(SegmentsCross2D(c.p3, c.p4, c.p1, c.p2), c.expected);
    EXPECT_EQ(SegmentsCross2D(c.p4, c.p3, c.p2, c.p1), c.expected);
  }
}

TEST(SegmentsCross2D, CrossingWithinTheEndMarginDoesNotCount) {
  // Segment 1 runs from x = 0 to x = 1; the other crosses it at x = t.
  const auto crossesAt = [](float t) { return SegmentsCross2D({0, 0}, {1, 0}, {t, -1}, {t, 1}); };
  // Segment 1 has length 1, so t is also the fraction along it, while the other segment is always
  // met at its middle. A crossing 0.000005 from either end is refused and one 0.0001 away counts,
  // so the margin lies between those two.
  EXPECT_FALSE(crossesAt(0.000005f));
  EXPECT_TRUE(crossesAt(0.0001f));
  EXPECT_TRUE(crossesAt(0.9999f));
  EXPECT_FALSE(crossesAt(0.999995f));
}

}  // namespace
