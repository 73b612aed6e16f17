// Layout and results rules worked by hand.
#include <gtest/gtest.h>

#include <string>

#include "game/levelscreens/EndOfLevelScreen.h"
#include "game/levelscreens/MovieScreen.h"

namespace {

using namespace fennicks::game;

// Both limits are strict, so a share equal to 0.8 or 0.5 falls to the lower rank. 6 of 11 is
// 0.545, above 0.5 only, hence Good. A total of zero or less counts as a full share.
TEST(EndOfLevelRules, RankByShareOfItemsInSinglePrecision) {
  struct Case {
    std::int32_t collected, total;
    const char* rank;
  } cases[] = {
      {0, 0, "EOL_RANK_EXCELLENT"},  {3, -1, "EOL_RANK_EXCELLENT"},  // no items: ratio 1
      {5, 5, "EOL_RANK_EXCELLENT"},  {4, 5, "EOL_RANK_GOOD"},        // 0.8 is not above 0.8
      {9, 11, "EOL_RANK_EXCELLENT"}, {1, 2, "EOL_RANK_FAIR"},        // 0.818..., 0.5 is not above 0.5
      {6, 11, "EOL_RANK_GOOD"},      {0, 7, "EOL_RANK_FAIR"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(EndOfLevelRankKey(c.collected, c.total), c.rank) << c.collected << "/" << c.total;
}

// 61.01 rounds up to 62 and shows as 1:02. Minutes are not folded into hours, so 3600 seconds give
// 60:00, and negative time shows as zero.
TEST(EndOfLevelRules, PlayTimeRoundsUpToWholeSeconds) {
  struct Case {
    float seconds;
    const char16_t* text;
  } cases[] = {{0.0f, u"0:00"},    {59.2f, u"1:00"},  {60.0f, u"1:00"}, {61.01f, u"1:02"},
               {3600.0f, u"60:00"}, {9.5f, u"0:10"}, {-3.0f, u"0:00"}};
  for (const Case& c : cases) EXPECT_EQ(PlayTimeText(c.seconds), std::u16string(c.text)) << c.seconds;
}

// The window is 400 wide and keeps 20 free at the right edge. The last case is the one where that
// limit moves it.
TEST(EndOfLevelRules, WindowBesideThePictureKeptInsideTheRightEdge) {
  struct Case {
    std::int32_t w, h, x, y;
  } cases[] = {
      // 2*800/3 - 200 = 333.3 -> 333; 300 - 155 + 15 = 160
      {800, 600, 333, 160},
      // 1024: 482.6 -> 482, 482 + 400 = 882 <= 1004; 384 - 140 = 244
      {1024, 768, 482, 244},
      // 600: 200, 200 + 400 = 600 > 580 -> 600 - 420 = 180
      {600, 600, 180, 160},
  };
  for (const Case& c : cases) {
    const WindowCorner corner = EndOfLevelCorner(c.w, c.h);
    EXPECT_EQ(corner.x, c.x) << c.w;
    EXPECT_EQ(corner.y, c.y) << c.h;
  }
}

// q is a quarter of the width and t a third of the height, in whole numbers. The smaller one sets
// the size: for 1280 x 720, t = 240 gives 960 x 720.
TEST(MovieRules, LargestFourByThreeInsideTheGui) {
  struct Case {
    std::int32_t w, h, fw, fh;
  } cases[] = {
      {800, 600, 800, 600},    // q = t = 200
      {1280, 720, 960, 720},   // q 320 > t 240
      {800, 900, 800, 600},    // q 200 < t 300
      {1023, 767, 1023, 767},  // q 255 = t 255: the whole GUI
  };
  for (const Case& c : cases) {
    const Size4x3 s = Largest4x3(c.w, c.h);
    EXPECT_EQ(s.w, c.fw) << c.w << "x" << c.h;
    EXPECT_EQ(s.h, c.fh) << c.w << "x" << c.h;
  }
}

}  // namespace
