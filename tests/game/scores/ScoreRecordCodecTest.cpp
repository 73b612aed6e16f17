/*
 * Checks the score record codec on fixed inputs, without a server. A record joins score, name and
 * uid with 0x1E between them; scrambling substitutes each byte through a 256-entry table and
 * appends a check character, and URL encoding makes the result fit for a request. The tests
 * compare single bytes with values worked out by hand, then run whole records there and back, and
 * finally try damaged or oversized input, which has to come back as an empty optional.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/scores/ScoreRecordCodec.h"

namespace fennicks::game {
namespace {

TEST(ScoreRecordCodec, SubstitutesBySignedIndexAndAppendsTheCheckCharacter) {
  // '1' = 49, index 177: 177 * 167 + 91 = 29650 = 0xD2 mod 256; check 210 * 7 + 0 + 59 = 1529 = 0xF9.
  EXPECT_EQ(ScrambleScoreRecord("1"), "\xD2\xF9");
  // 0xE9 is -23 as a signed byte, index 105: 105 * 167 + 91 = 17626 = 0xDA; check 218 * 7 + 59 = 1585 = 0x31.
  EXPECT_EQ(ScrambleScoreRecord("\xE9"), "\xDA\x31");
  // All 256 values occur once each, so the substitution can be undone for every byte.
  EXPECT_EQ(std::set<std::uint8_t>(kScoreSubstitution.begin(), kScoreSubstitution.end()).size(), 256u);
}

TEST(ScoreRecordCodec, RecordRoundTripsAndCorruptionIsRefused) {
  // The literal is split because a hex escape takes in all hex digits that follow: "\x1EBo" would
  // read B as part of the number. The uid is padded to eight digits.
  EXPECT_EQ(BuildScoreRecord(-5, "Bo", 0xAB), "-5\x1E" "Bo\x1E" "000000AB");
  const std::string data = ScrambleScoreRecord(BuildScoreRecord(123456, "J\xF6rg_2", 0xDEADBEEF));
  const auto fields = UnscrambleScoreRecord(data);
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->score, 123456);
  EXPECT_EQ(fields->name, "J\xF6rg_2");
  EXPECT_EQ(fields->uid, 0xDEADBEEFu);

  std::string flipped = data;
  flipped[2] = static_cast<char>(flipped[2] ^ 1);
  // The last three are scrambled properly and so carry a matching check character; they must be
  // refused for their fields: one missing, a score that is no number, a uid shorter than eight
  // digits.
  for (const std::string& bad : {std::string(), flipped, ScrambleScoreRecord("12\x1E" "ann"),
                                 ScrambleScoreRecord("x\x1E" "a\x1E" "00000001"),
                                 ScrambleScoreRecord("1\x1E" "a\x1E" "1")}) {
    EXPECT_FALSE(UnscrambleScoreRecord(bad)) << testing::PrintToString(bad);
  }
}

TEST(UrlEncoding, KeepsAsciiLettersAndDigitsAndWritesTwoHexDigitsForTheRest) {
  struct Case {
    std::string in, out;
  };
  // The zero byte is built with a count, since a plain literal would end at it and give an empty
  // string.
  for (const Case& c : {Case{"aZ09", "aZ09"}, Case{"a b", "a%20b"}, Case{"\x05", "%05"}, Case{std::string(1, '\0'), "%00"},
                        Case{"\xE9", "%E9"}, Case{"\x80\xFF", "%80%FF"}, Case{"%_", "%25%5F"}}) {
    const auto encoded = UrlEncode(c.in);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded, c.out);
    EXPECT_EQ(UrlDecode(*encoded), c.in);
  }
  // One digit would make "%5" + "0" and "%50" the same text.
  EXPECT_NE(*UrlEncode("\x05" "0"), *UrlEncode("P"));
  for (const char* bad : {"%", "%4", "%G1", "a%2"}) EXPECT_FALSE(UrlDecode(bad)) << bad;
}

TEST(UrlEncoding, RefusesWhatWouldNotFitTheBuffer) {
  // 4095 characters and the terminator fill 4096 bytes exactly.
  EXPECT_EQ(UrlEncode(std::string(4095, 'a'))->size(), 4095u);
  EXPECT_FALSE(UrlEncode(std::string(4096, 'a')));
  EXPECT_EQ(UrlEncode(std::string(1365, ' '))->size(), 4095u);
  // The limit applies to the encoded length: 1365 spaces take 3 * 1365 = 4095 characters, one more
  // makes 4098.
  EXPECT_FALSE(UrlEncode(std::string(1366, ' ')));
}

}  // namespace
}  // namespace fennicks::game
