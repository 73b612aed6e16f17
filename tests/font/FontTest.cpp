// Fonts loaded from written files through the real plug-in: the texture and
// glyphs they get, every refusal with its log line, and text measured and
// drawn, checked at the canvas and at the pixels of a headless frame.
#include <gtest/gtest.h>

#include "FontFixture.h"
#include "fixtures/font/RecordingCanvas.h"
#include "kengine/core/Log.h"

using namespace KEngine;
using namespace font_test;

namespace {

// Gives an empty string when nothing was added; substr would throw if the start lay beyond the
// end.
std::string Tail(const std::string& text, std::size_t from) { return from < text.size() ? text.substr(from) : ""; }

TEST_F(FontTest, ASheetGetsAPowerOfTwoTextureAndJoinsTheCacheOnce) {
  fixtures::FontSheetSpec spec;
  spec.glyphHeight = 4;
  spec.lines = {{3, 2, 1}};
  spec.width = 300;
  spec.height = 100;
  KFont* font = Font("big", spec, u"A\tB\tC");
  ASSERT_NE(font, nullptr);
  // Each side grows to the next power of two by itself: 300 to 512 and 100 to 128.
  EXPECT_EQ(font->Texture()->GetWidth(), 512u);
  EXPECT_EQ(font->Texture()->GetHeight(), 128u);
  // Texel sizes follow the texture and not the 300 x 100 sheet. Being powers of two, they are
  // exact in a float and can be compared with EXPECT_EQ.
  EXPECT_EQ(font->TexelWidth(), 1.0f / 512);
  EXPECT_EQ(font->TexelHeight(), 1.0f / 128);
  EXPECT_EQ(font->Height(), 4u);
  EXPECT_EQ(font->Glyphs().Count(), 3u);
  // A second request by the same name returns the cached font, the same pointer.
  EXPECT_EQ(GetFont("big"), font);

  KFont* other = Abc();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(FontCache().head, other);  // newest first
  EXPECT_EQ(FontCache().count, 2u);
  // Both font pointers are dead after this call. TearDown calls it again, so it must also accept
  // an empty cache.
  EXPECT_TRUE(FreeFontsAndLocalStrings());
  EXPECT_EQ(FontCache().count, 0u);
}

TEST_F(FontTest, BadFilesAreRefusedWithTheirLogLines) {
  using fixtures::FontMapBytes;
  using fixtures::FontSheetTga;
  fixtures::FontSheetSpec good;
  good.glyphHeight = 2;
  good.lines = {{1, 1}};
  const auto goodSheet = fixtures::MakeFontSheet(good);
  const auto goodTga = FontSheetTga(goodSheet);
  fixtures::FontSheetSpec noHeight = good;
  noHeight.height = 3;  // the marker below the line falls outside
  fixtures::FontSheetSpec noGlyphs = good;
  // One line that holds no glyphs, so the height can be found but nothing lies between markers.
  noGlyphs.lines = {{}};
  auto shortRows = goodTga;
  // One byte less leaves the last row incomplete, which is why the expected message names the last
  // row as the one where the pixels end.
  shortRows.resize(goodTga.size() - 1);
  const std::string rows = std::to_string(goodSheet.height);
  // A damaged or missing file is named by its path; the font's own lines follow.
  const std::string sheet = "Texture 'Data\\Gfx\\Ui\\Fonts\\bad.tga' ";
  const std::string map = "KFont::LoadMap(): Character map 'Data\\Gfx\\Ui\\Fonts\\bad.map' ";
  const std::string dimensions =
      "Cant load texture for the font 'bad' because one or both of it dimensions is greater than 1024 pixels.";
  // The expected error follows the log lines: cases where the font adds a line of its own after
  // the file's message set lastError to 1, and those with the file's message alone leave it at 0.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> tga;
    std::string map;
    std::vector<std::string> lines;  // each logged, in this order
    std::int32_t error;
  };
  // An empty tga or map stands for a file that is not there, as the "cannot be opened" lines show;
  // the "empty sheet" case therefore holds a single byte. The 1025-wide sheet has its full 1025 x
  // 4 x 4 bytes, so only its width is at fault.
  const Case cases[] = {
      {"width 1025", FontSheetTga(1025, 4, std::vector<std::uint8_t>(1025 * 16)), FontMapBytes(u"a"),
       {"KFont::LoadSheet(): " + sheet + "cannot be decoded: 1025 x 4 pixels, not 1 to 1024 on each side.\n",
        dimensions},
       1},
      {"height 0", FontSheetTga(4, 0, {}), FontMapBytes(u"a"),
       {"KFont::LoadSheet(): " + sheet + "cannot be decoded: 4 x 0 pixels, not 1 to 1024 on each side.\n",
        dimensions},
       1},
      {"not true colour", FontSheetTga(4, 4, std::vector<std::uint8_t>(64), 10), FontMapBytes(u"a"),
       {"KFont::LoadSheet(): " + sheet + "cannot be decoded: image type 10, not 2 (uncompressed true colour).\n"},
       0},
      {"a short header", std::vector<std::uint8_t>(goodTga.begin(), goodTga.begin() + 17), FontMapBytes(u"a"),
       {"KFont::LoadSheet(): " + sheet + "cannot be decoded: 17 bytes, shorter than the 18-byte header.\n"}, 0},
      {"an empty sheet", std::vector<std::uint8_t>{0}, FontMapBytes(u"a"),
       {"KFont::LoadSheet(): " + sheet + "cannot be decoded: 1 bytes, shorter than the 18-byte header.\n"}, 0},
      {"a short last row", shortRows, FontMapBytes(u"a"),
       {"KFont::LoadSheet(): " + sheet + "cannot be decoded: its pixels end in row " + rows + " of " + rows + ".\n"},
       0},
      {"no sheet", {}, FontMapBytes(u"a"), {"KFont::LoadSheet(): " + sheet + "cannot be opened.\n"}, 0},
      {"no height marker", FontSheetTga(fixtures::MakeFontSheet(noHeight)), FontMapBytes(u"a"),
       {"KFont::LoadSheet(): " + sheet +
            "cannot be decoded: no marker below the top-left pixel in column 0 gives the glyph height.\n",
        "Cant determine font height by scanning texture for font 'bad'."},
       1},
      {"no glyphs", FontSheetTga(fixtures::MakeFontSheet(noGlyphs)), FontMapBytes(u"a"),
       {"KFont::LoadSheet(): " + sheet + "cannot be decoded: no glyph lies between markers.\n",
        "No character images found while scanning texture of font 'bad'."},
       1},
      {"no map", goodTga, "",
       {map + "cannot be opened.\n"}, 0},
      {"a map without the mark", goodTga, FontMapBytes(u"a", false),
       {map + "cannot be decoded: it does not begin with the byte-order mark.\n",
        "Map file for font 'bad' have not wchar_t format."},
       1},
      {"more runs than glyphs", goodTga, FontMapBytes(u"a\tb\tc"),
       {map + "cannot be decoded: it lists more runs than the 2 glyphs.\n", "Image index is too big for font 'bad'."},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case, so files written for an earlier one cannot be found where a case
    // wants the sheet or map missing.
    fixtures::ScratchFolder caseFolder;
    fixtures::WriteFontFiles("bad", c.tga, c.map);
    // The log keeps growing from case to case; only the text added from here on is searched.
    const std::size_t before = log.Text().size();
    // Cleared because several cases expect 0, and an error left by the case before would fail
    // them.
    lastError = 0;
    EXPECT_EQ(GetFont("bad"), nullptr);
    const std::string added = Tail(log.Text(), before);
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      // Each search starts after the previous match, so the lines must come in the given order,
      // though other text may stand between them.
      at = added.find(line, at);
      ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\nin: " << added;
      at += line.size();
    }
    EXPECT_EQ(lastError, c.error);
    // A refused font must not stay in the cache, where the next request for "bad" would find it.
    EXPECT_EQ(FontCache().count, 0u);
  }
}

TEST_F(FontTest, MeasuringCountsWhatIsDrawn) {
  KFont* font = Abc();
  ASSERT_NE(font, nullptr);
  const TextStyle plain = kDefaultTextStyle;
  TextStyle wide = kDefaultTextStyle;
  wide.scale = 2.0f;
  wide.spacing = 2;
  struct Case {
    const char16_t* text;
    std::int32_t count;
    // A reference, so plain and wide have to outlive the table.
    const TextStyle& style;
    float width;
  };
  // Spacing is scaled with the glyphs and goes between them, not after the last: "AB" in the wide
  // style is 2 * (3 + 2 + 2) = 14. A count of -1 runs to the terminator.
  const Case cases[] = {
      {u"AB", -1, wide, 2 * (3 + 2 + 2)},
      {u"AB", 1, plain, 3},
      {u"AB", 5, plain, 5},         // the terminator comes first
      {u"xyz", -1, wide, 0},        // nothing mapped: nothing drawn, nothing measured
      {u"AxB", -1, wide, 2 * (3 + 2 + 2)},  // an unmapped character adds no spacing either
      {u"", -1, wide, 0},
      {u"C", -1, wide, 2},
  };
  for (const Case& c : cases) {
    // Starts at -1, so a measured 0 must really have been written.
    float width = -1;
    EXPECT_TRUE(font->MeasureText(c.style, c.text, &width, c.count));
    EXPECT_EQ(width, c.width) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
  EXPECT_EQ(font->GetHeight(wide), 8.0f);
  EXPECT_EQ(font->GetCharWidth(wide, u'B'), 4.0f);
  EXPECT_EQ(font->GetCharWidth(wide, u'z'), 0.0f);

  // The measured width is the extent of the drawn quads.
  fixtures::RecordingCanvas canvas;
  // Unmapped characters in the middle, doubled, and at both ends. For "AxB" the last quad starts
  // at (3 + 2) * 2 = 10 and is 4 wide, which ends at the measured 14.
  for (const char16_t* text : {u"AxB", u"CxxA", u"xAx"}) {
    float width = 0;
    font->MeasureText(wide, text, &width, -1);
    canvas.calls.clear();
    font->DrawText(wide, &canvas, 0, 0, text, -1);
    const auto& quads = canvas.calls.at(0).quads;
    ASSERT_FALSE(quads.empty());
    // Holds because the text is drawn from x 0; the right edge of the last quad is then the width
    // itself.
    EXPECT_EQ(quads.back().x + quads.back().w, width);
  }
}

TEST_F(FontTest, NullTextIsRefused) {
  KFont* font = Abc();
  ASSERT_NE(font, nullptr);
  fixtures::RecordingCanvas canvas;
  float width = 7;
  lastError = 0;
  EXPECT_FALSE(font->MeasureText(kDefaultTextStyle, nullptr, &width, -1));
  EXPECT_EQ(lastError, 3);
  // Reset so that drawing has to set the error itself and not pass on the one from measuring.
  lastError = 0;
  EXPECT_FALSE(font->DrawText(kDefaultTextStyle, &canvas, 0, 0, nullptr, -1));
  EXPECT_EQ(lastError, 3);
  // The null check comes before the canvas is touched, so not even an empty call is recorded.
  EXPECT_TRUE(canvas.calls.empty());
  EXPECT_NE(log.Text().find("Pointer to string is NULL."), std::string::npos);
}

TEST_F(FontTest, DrawingHandsOneCallOfQuadsToTheCanvas) {
  KFont* font = Abc();
  ASSERT_NE(font, nullptr);
  // The sheet is 9 x 6, so the texture 16 x 8; glyphs in row 1: A at 0, B at 4, C at 7.
  TextStyle style{0.5f, 0.25f, 1.0f, 0.75f, 2.0f, 1};
  fixtures::RecordingCanvas canvas;
  EXPECT_TRUE(font->DrawText(style, &canvas, 10, 20, u"AB\nzC", -1));
  ASSERT_EQ(canvas.Ops(), std::vector<std::string>{"DrawQuads"});
  const fixtures::CanvasCall& call = canvas.calls[0];
  EXPECT_EQ(call.material, font->Material().Get());
  EXPECT_EQ(std::vector<float>(call.rgba, call.rgba + 4), (std::vector<float>{0.5f, 0.25f, 1.0f, 0.75f}));
  // At scale 2 and spacing 1, B starts at 10 + (3 + 1) * 2 = 18 and C at 18 + (2 + 1) * 2 = 24.
  // The last two numbers of a quad are the glyph's width and height over the texture size, not its
  // far corner: B runs from 4/16 for 2/16.
  const std::vector<CanvasQuad> expected = {
      {10, 20, 6, 8, 0.0f / 16, 1.0f / 8, 3.0f / 16, 4.0f / 8},
      {18, 20, 4, 8, 4.0f / 16, 1.0f / 8, 2.0f / 16, 4.0f / 8},
      {24, 20, 2, 8, 7.0f / 16, 1.0f / 8, 1.0f / 16, 4.0f / 8},  // LF and z have no glyph: no quad, no advance
  };
  // Stops the test on a wrong count, as the loop below would index past the end.
  ASSERT_EQ(call.quads.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const CanvasQuad& q = call.quads[i];
    const CanvasQuad& e = expected[i];
    EXPECT_EQ(std::vector<float>({q.x, q.y, q.w, q.h, q.u, q.v, q.du, q.dv}),
              std::vector<float>({e.x, e.y, e.w, e.h, e.u, e.v, e.du, e.dv}))
        << "quad " << i;
  }

  canvas.calls.clear();
  EXPECT_TRUE(font->DrawText(style, &canvas, 0, 0, u"zz", -1));
  ASSERT_EQ(canvas.calls.size(), 1u);  // the call is made with no quads too
  EXPECT_TRUE(canvas.calls[0].quads.empty());
}

TEST_F(FontTest, AFirstListedGlyphWinsForACharacterListedTwice) {
  fixtures::FontSheetSpec spec;
  spec.glyphHeight = 3;
  spec.lines = {{3, 2}};
  // Q is in run 0 and again in run 1 with R, so it could take glyph 0, 3 wide, or glyph 1, 2 wide.
  // R has only glyph 1, which shows the second run was read.
  KFont* font = Font("twice", spec, u"Q\tQR");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetCharWidth(kDefaultTextStyle, u'Q'), 3.0f);
  EXPECT_EQ(font->GetCharWidth(kDefaultTextStyle, u'R'), 2.0f);
}

TEST_F(FontTest, TextIsDrawnAtItsGlyphsPixels) {
  KFont* font = Abc();
  ASSERT_NE(font, nullptr);
  TextStyle style = kDefaultTextStyle;
  style.scale = 2.0f;
  style.spacing = 1;
  TextStyle faint = kDefaultTextStyle;
  faint.a = 0.5f;
  Frame([&](RenderCanvas* c) {
    font->DrawText(style, c, 10, 10, u"AB?C", -1);
    font->DrawText(faint, c, 40, 40, u"C", -1);
  });
  // A: x 10-15, B: x 18-21, C: x 24-25, each y 10-17; spacing 2 pixels.
  struct Pixel {
    int x, y;
    prismel_test::Argb color;
  };
  // The points sit on both sides of the glyph edges, so a shift of one pixel shows. A covers 3 * 2
  // = 6 columns, 10 to 15, with 16 and 17 as the gap; the rows are 4 * 2 = 8, so 9 and 18 stay
  // black. The '?' has no glyph and takes no room, which leaves C at 24.
  const Pixel pixels[] = {
      {10, 10, kRed},   {15, 17, kRed},   {16, 12, prismel_test::kBlack}, {17, 12, prismel_test::kBlack},
      {18, 12, kGreen}, {21, 17, kGreen}, {22, 12, prismel_test::kBlack}, {24, 12, kBlue},
      {25, 17, kBlue},  {26, 12, prismel_test::kBlack}, {12, 18, prismel_test::kBlack}, {12, 9, prismel_test::kBlack},
      {40, 40, 0xFF000080u},  // half of blue over black
  };
  // The tolerance of 1 allows for rounding in the blend: half of 255 is 127.5.
  for (const Pixel& p : pixels) EXPECT_TRUE(prismel_test::Near(At(p.x, p.y), p.color, 1)) << p.x << "," << p.y;
}

}  // namespace
