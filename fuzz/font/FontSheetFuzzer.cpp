// Input: width and height (one byte each, plus one), the sheet's pixels (four
// bytes each, top row first), then the character map. Every map entry must
// name a glyph that the scan found.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kengine/core/ByteReader.h"
#include "kengine/font/FontSheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KEngine::ByteReader reader(data, size);
  const std::uint32_t width = reader.U8() + 1u, height = reader.U8() + 1u;
  std::vector<std::uint32_t> pixels;
  for (std::uint32_t i = 0; i < width * height && reader.Remaining() >= 4; ++i) pixels.push_back(reader.U32());
  KEngine::KArray<KEngine::Glyph> glyphs;
  std::uint32_t glyphHeight = 0;
  KEngine::ScanFontSheet(pixels, width, width, height, &glyphHeight, glyphs);
  for (const KEngine::Glyph& g : glyphs)
    if (g.width <= 0 || std::uint32_t(g.x + g.width) > width || std::uint32_t(g.y) >= height) __builtin_trap();

  const auto rest = reader.Bytes(reader.Remaining());
  KEngine::CharBuckets buckets;
  if (KEngine::ParseFontMap(rest, glyphs.Count(), buckets) == KEngine::FontMap::kOk)
    for (const auto& bucket : buckets)
      if (bucket)
        for (const KEngine::CharGlyph& e : *bucket)
          if (e.glyph >= glyphs.Count()) __builtin_trap();
  return 0;
}
