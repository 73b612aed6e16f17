// Text drawn into a window's GL renderer: a glyph at a half-pixel position
// puts samples exactly on the border of its rectangle in the font sheet, and
// what shows must still come from inside it, never the sheet's marker frame.
#include <string>
#include <vector>

#include "FontFixture.h"
#include "WindowFixture.h"

using namespace KEngine;
using namespace prismel_test;

namespace {

class WindowText : public InWindow<font_test::FontTest> {
 protected:
  WindowText() {
    frameWidth = 256;
    frameHeight = 128;
  }
};

constexpr Argb kMarker = 0xFFFF00FFu;
bool Magentaish(Argb p) { return Channel(p, 16) > 0x80 && Channel(p, 0) > 0x80 && Channel(p, 8) < 0x40; }

// A sheet as wide as the game's (a 1024-texel texture): 160 glyphs of widths
// 2 to 11 on lines of up to 1000 texels, in four inks none of which is near
// magenta, framed by magenta markers. At every scale the game draws text with
// and at whole, half and quarter pixel offsets, no marker shows, and the
// middle of each glyph shows its ink.
TEST_F(WindowText, NoMarkerOfTheFontSheetIsDrawnAtAnyOffsetOrScale) {
  constexpr int kGlyphs = 160, kHeight = 12;
  const fixtures::Argb inks[] = {0xFFFFFFFFu, 0xFF20E020u, 0xFF20E0E0u, 0xFFE0E020u};
  fixtures::FontSheetSpec spec;
  spec.glyphHeight = kHeight;
  spec.marker = kMarker;
  spec.inks.assign(std::begin(inks), std::end(inks));
  spec.lines.emplace_back();
  std::u16string map, text;
  for (int i = 0, lineWidth = 0; i < kGlyphs; ++i) {
    const int w = 2 + i * 7 % 10;
    if (lineWidth + w + 1 > 1000) {
      spec.lines.emplace_back();
      lineWidth = 0;
    }
    spec.lines.back().push_back(w);
    lineWidth += w + 1;
    if (i > 0) map += u'\t';
    map += char16_t(0x100 + i);
    text += char16_t(0x100 + i);
  }
  ASSERT_GE(spec.lines.size(), 2u);  // glyphs start lines below a column-0 marker too
  KFont* font = Font("sheet", spec, map);
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->Texture()->GetWidth(), 1024u);

  // The glyphs in rows of at most 240 pixels at the largest scale.
  struct Row {
    int first, count;
  };
  std::vector<Row> rows{{0, 0}};
  float width = 0;
  for (int i = 0; i < kGlyphs; ++i) {
    const float w = float(font->Glyphs()[std::uint32_t(i)].width) * 1.2f;
    if (width + w > 240) rows.push_back({i, 0}), width = 0;
    ++rows.back().count;
    width += w;
  }
  struct Offset {
    float x, y;
  };
  const Offset offsets[] = {{0, 0}, {0.5f, 0}, {0, 0.5f}, {0.5f, 0.5f}, {0.25f, 0.75f}};
  for (float scale : {1.0f, 0.6f, 0.7f, 1.1f, 1.2f})
    for (Offset offset : offsets) {
      SCOPED_TRACE("scale " + std::to_string(scale) + ", offset (" + std::to_string(offset.x) + ", " +
                   std::to_string(offset.y) + ")");
      TextStyle style = kDefaultTextStyle;
      style.scale = scale;
      Frame([&](RenderCanvas* c) {
        for (std::size_t r = 0; r < rows.size(); ++r)
          font->DrawText(style, c, 4 + offset.x, 2 + offset.y + float(r) * 15, text.c_str() + rows[r].first,
                         rows[r].count);
      });
      const std::vector<Argb> frame = journal().frame;
      std::vector<std::pair<int, int>> markers;
      for (std::size_t i = 0; i < frame.size(); ++i)
        if (Magentaish(frame[i])) markers.emplace_back(int(i) % frameWidth, int(i) / frameWidth);
      EXPECT_TRUE(markers.empty()) << markers.size() << " pixels of the markers' colour, the first at ("
                                   << markers.front().first << ", " << markers.front().second << ")";
      // Each glyph's middle shows its ink.
      for (std::size_t r = 0; r < rows.size(); ++r) {
        float x = 4 + offset.x;
        const int y = int(2 + offset.y + float(r) * 15 + kHeight * scale / 2);
        for (int k = rows[r].first; k < rows[r].first + rows[r].count; ++k) {
          const float w = float(font->Glyphs()[std::uint32_t(k)].width) * scale;
          EXPECT_TRUE(Near(frame[std::size_t(y * frameWidth + int(x + w / 2))], inks[k % 4], 1)) << "glyph " << k;
          x += w;
        }
      }
    }
}

}  // namespace
