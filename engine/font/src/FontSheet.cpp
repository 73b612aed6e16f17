/*
 * Finds glyph rectangles in a sheet of pixels and assigns characters to them from a map text. The
 * two functions share no state but depend on one order: glyph k is the k-th rectangle the scan
 * adds, left to right and then line by line, and the k-th run in the map refers to it. The scan
 * therefore comes first, and its count bounds the map.
 */
#include "kengine/font/FontSheet.h"

#include <new>
#include "kengine/core/ByteReader.h"

namespace KEngine {

FontScan ScanFontSheet(std::span<const std::uint32_t> pixels, std::uint32_t stride, std::uint32_t width,
                       std::uint32_t height, std::uint32_t* glyphHeight, KArray<Glyph>& glyphs) {
  glyphs.Clear();
  *glyphHeight = 0;
  // Every row read lies inside the span: (height - 1) rows of stride, then width.
  if (width == 0 || height == 0 || width > stride || width > kFontSheetMaxSize || height > kFontSheetMaxSize ||
      pixels.size() / stride < height - 1 || pixels.size() - std::size_t(height - 1) * stride < width)
    return FontScan::kNoGlyphs;
  auto at = [&](std::uint32_t x, std::uint32_t y) { return pixels[std::size_t(y) * stride + x]; };
  const std::uint32_t marker = at(0, 0);

  // Markers at rows 0 and 17 of column 0 give h = 16; a marker directly below the first would give
  // height 0 and is refused.
  std::uint32_t y = 1;
  while (y < height && at(0, y) != marker) ++y;
  if (y >= height || y == 1) return FontScan::kNoHeight;
  const std::uint32_t h = y - 1;
  *glyphHeight = h;

  // With h = 16 the lines start at rows 1, 18 and 35, stepping over one separating row each time.
  for (std::uint32_t row = 1; row < height; row += h + 1) {
    std::uint32_t start = 0;
    for (std::uint32_t x = 0; x < width;) {
      if (at(x, row) != marker) {
        ++x;
        continue;
      }
      // Markers at x 0 and 9 give a glyph at x 1, 8 wide. Pixels after a row's last marker form no
      // glyph.
      if (x > start)
        glyphs.Add(Glyph{std::int32_t(start), std::int32_t(row), std::int32_t(x - start), std::int32_t(h)});
      start = x + 1;
      x += 2;  // the pixel right after a marker is never a marker
    }
  }
  return glyphs.Count() ? FontScan::kOk : FontScan::kNoGlyphs;
}

FontMap ParseFontMap(std::span<const std::uint8_t> bytes, std::uint32_t glyphCount, CharBuckets& buckets) {
  ByteReader reader(bytes);
  if (reader.U16() != 0xFEFF || reader.Failed()) return FontMap::kNotWide;
  // Entries keep the glyph index in 16 bits: runs past that have no glyph either.
  const std::uint32_t runLimit = glyphCount < 0x10000u ? glyphCount : 0x10000u;
  std::uint32_t run = 0;
  bool inRun = false;
  try {
    while (reader.Remaining() >= 2) {
      const char16_t c = reader.U16();
      if (c == u'\t' || c == u'\r' || c == u'\n') {
        // Counts only when a run ends, so CR LF or repeated tabs do not skip a glyph.
        if (inRun) ++run;
        inRun = false;
        continue;
      }
      if (!inRun && run >= runLimit) return FontMap::kIndexTooBig;
      inRun = true;
      auto& bucket = buckets[c & 0xFF];
      if (!bucket) bucket = std::make_unique<KArray<CharGlyph>>(32);
      bucket->Add(CharGlyph{c, std::uint16_t(run)});
    }
  } catch (const std::bad_alloc&) {
    return FontMap::kNoMemory;
  }
  return FontMap::kOk;
}

}  // namespace KEngine
