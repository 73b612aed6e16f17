// The glyph scan and the character map on hand-made pixels and bytes.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures/font/FontFiles.h"
#include "kengine/font/FontSheet.h"

using namespace KEngine;

namespace {

// Short names let the pixel tables below read as pictures: M is the marker colour, A and B are two
// different inks, and o is an empty pixel.
constexpr std::uint32_t M = 0xFFFF00FFu, A = 0xFFFFFFFFu, B = 0xFF808080u, o = 0;

struct Scan {
  FontScan result;
  std::uint32_t height;
  std::vector<std::vector<int>> glyphs;  // x, y, width, height
};

// The width is passed twice, as the row pitch and as the image width, since these rows have no
// padding. Glyphs are copied into plain vectors so that a whole result can be compared at once.
Scan ScanPixels(const std::vector<std::uint32_t>& pixels, std::uint32_t width, std::uint32_t height) {
  KArray<Glyph> glyphs;
  Scan s{};
  s.result = ScanFontSheet(pixels, width, width, height, &s.height, glyphs);
  for (const Glyph& g : glyphs) s.glyphs.push_back({g.x, g.y, g.width, g.height});
  return s;
}

TEST(FontSheetTest, GlyphsAreFoundBetweenMarkers) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> pixels;
    std::uint32_t width, height;
    Scan expected;
  };
  // In the first case column 0 has its next marker in row 2, so the height is 2 - 0 - 1 = 1 and
  // the line is row 1. There A, A, A ends at the marker in column 3, giving x 0 and width 3, and B
  // ends at the marker in column 5, giving x 4 and width 1. The next line would start height + 1
  // rows down, which is how the second case finds glyphs in row 3.
  const Case cases[] = {
      {"marker, A, A, marker, B, marker: widths 2 at 1 and 1 at 4",
       {M, o, o, o, o, o,  //
        A, A, A, M, B, M,  // the line's first row (a marker at column 0 starts nothing)
        M, o, o, o, o, o},
       6, 3, {FontScan::kOk, 1, {{0, 1, 3, 1}, {4, 1, 1, 1}}}},
      {"a line row of marker, A, A, marker, B, marker gives widths 2 at x 1 and 1 at x 4",
       {M, o, o, o, o, o,  //
        A, M, o, o, o, o,  //
        M, o, o, o, o, o,  //
        M, A, A, M, B, M},
       6, 4, {FontScan::kOk, 1, {{0, 1, 1, 1}, {1, 3, 2, 1}, {4, 3, 1, 1}}}},
      {"two markers side by side: the second is the next glyph's first column",
       {M, o, o, o, o,  //
        A, M, M, A, M,  //
        M, o, o, o, o},
       5, 3, {FontScan::kOk, 1, {{0, 1, 1, 1}, {2, 1, 2, 1}}}},
      {"pixels after the last marker form no glyph",
       {M, o, o, o,  //
        A, M, A, A,  //
        M, o, o, o},
       4, 3, {FontScan::kOk, 1, {{0, 1, 1, 1}}}},
      {"a second line starts height + 1 rows below the first",
       {M, o, o,  //
        A, M, o,  //
        M, o, o,  //
        B, B, M,  //
        o, o, o},
       3, 5, {FontScan::kOk, 1, {{0, 1, 1, 1}, {0, 3, 2, 1}}}},
      {"no marker in column 0 below the top", {M, A, M, A, A, o}, 3, 2, {FontScan::kNoHeight, 0, {}}},
      {"a marker in row 1 gives no height", {M, o, o, M, A, M, o, o, o}, 3, 3, {FontScan::kNoHeight, 0, {}}},
      {"a frame without glyphs", {M, o, o, A, A, A, M, o, o}, 3, 3, {FontScan::kNoGlyphs, 1, {}}},
  };
  for (const Case& c : cases) {
    const Scan s = ScanPixels(c.pixels, c.width, c.height);
    EXPECT_EQ(s.result, c.expected.result) << c.what;
    EXPECT_EQ(s.height, c.expected.height) << c.what;
    EXPECT_EQ(s.glyphs, c.expected.glyphs) << c.what;
  }
}

TEST(FontSheetTest, WrittenSheetsScanToTheWritersGlyphs) {
  fixtures::FontSheetSpec spec;
  spec.glyphHeight = 5;
  // Lines with different numbers of glyphs, all narrower than the 20-pixel sheet, so the empty
  // space to their right must yield no extra glyphs. At height 5 the lines start 6 rows apart.
  spec.lines = {{3, 1, 4}, {2, 2}, {6}};
  spec.width = 20;
  const fixtures::FontSheet sheet = fixtures::MakeFontSheet(spec);
  KArray<Glyph> glyphs;
  std::uint32_t height = 0;
  ASSERT_EQ(ScanFontSheet(sheet.pixels, 20, 20, std::uint32_t(sheet.height), &height, glyphs), FontScan::kOk);
  EXPECT_EQ(height, 5u);
  ASSERT_EQ(glyphs.Count(), sheet.glyphs.size());
  for (std::uint32_t i = 0; i < glyphs.Count(); ++i)
    EXPECT_EQ((fixtures::GlyphBox{glyphs[i].x, glyphs[i].y, glyphs[i].width, glyphs[i].height}), sheet.glyphs[i]);
}

TEST(FontSheetTest, PixelsShortOfTheSizeAreNotRead) {
  // One pixel short of 4 x 3. Since all are markers, a scan that read them would find one in row 1
  // and report kNoHeight, so kNoGlyphs shows that the size is checked first.
  const std::vector<std::uint32_t> pixels(11, M);
  KArray<Glyph> glyphs;
  std::uint32_t height = 0;
  EXPECT_EQ(ScanFontSheet(pixels, 4, 4, 3, &height, glyphs), FontScan::kNoGlyphs);
  EXPECT_EQ(ScanFontSheet(pixels, 3, 4, 3, &height, glyphs), FontScan::kNoGlyphs);  // rows narrower than the image
  EXPECT_EQ(ScanFontSheet({}, 0, 0, 0, &height, glyphs), FontScan::kNoGlyphs);
}

struct MapResult {
  FontMap result;
  std::vector<std::pair<char16_t, int>> entries;  // in bucket order of the characters asked
};

MapResult Map(const std::string& bytes, std::uint32_t glyphCount, std::u16string_view ask) {
  CharBuckets buckets;
  MapResult r{ParseFontMap({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, glyphCount, buckets),
              {}};
  // Buckets are chosen by the low byte alone, so U+0141 shares bucket 0x41 with 'A' and the full
  // character has to be compared too. A bucket with no entries may be null.
  for (char16_t c : ask)
    if (buckets[c & 0xFF])
      for (const CharGlyph& e : *buckets[c & 0xFF])
        if (e.character == c) r.entries.push_back({c, e.glyph});
  return r;
}

TEST(FontSheetTest, MapRunsNameTheCharactersOfEachGlyph) {
  using fixtures::FontMapBytes;
  struct Case {
    const char* what;
    std::string bytes;
    std::uint32_t glyphs;
    std::u16string ask;
    MapResult expected;
  };
  // A run is the characters between separators, and its position is the glyph number: in "ab TAB
  // c" a and b get glyph 0 and c gets 1. Neighbouring separators make no empty run, otherwise x
  // and y in the second case would be numbered higher. The big-endian case passes its length
  // because the text holds a zero byte that would end it early. Failing cases ask for no
  // characters, so only their result code counts.
  const Case cases[] = {
      {"ab TAB c", FontMapBytes(u"ab\tc"), 2, u"abc", {FontMap::kOk, {{u'a', 0}, {u'b', 0}, {u'c', 1}}}},
      {"separators in any number, before and after", FontMapBytes(u"\r\n\tx\r\n\r\ny\n"), 2, u"xy",
       {FontMap::kOk, {{u'x', 0}, {u'y', 1}}}},
      {"a character listed twice keeps both entries, the first first", FontMapBytes(u"q\tq"), 2, u"q",
       {FontMap::kOk, {{u'q', 0}, {u'q', 1}}}},
      {"same low byte, other bucket entries", FontMapBytes(u"\u0141\tA"), 2, u"A\u0141",
       {FontMap::kOk, {{u'A', 1}, {u'\u0141', 0}}}},
      {"more runs than glyphs", FontMapBytes(u"a\tb\tc"), 2, u"", {FontMap::kIndexTooBig, {}}},
      {"no byte-order mark", FontMapBytes(u"ab", false), 1, u"", {FontMap::kNotWide, {}}},
      {"the big-endian mark", std::string("\xFE\xFF\x00\x61", 4), 1, u"", {FontMap::kNotWide, {}}},
      {"an empty file", std::string(), 1, u"", {FontMap::kNotWide, {}}},
      {"a trailing odd byte is ignored", FontMapBytes(u"z") + "\x41", 1, u"zA", {FontMap::kOk, {{u'z', 0}}}},
  };
  for (const Case& c : cases) {
    const MapResult r = Map(c.bytes, c.glyphs, c.ask);
    EXPECT_EQ(r.result, c.expected.result) << c.what;
    EXPECT_EQ(r.entries, c.expected.entries) << c.what;
  }
}

}  // namespace
