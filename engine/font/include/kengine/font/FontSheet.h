// The parts of a font file that read outside bytes, apart from the file
// reading itself: the glyph scan of a sheet and the character map.
#pragma once
#include <cstdint>
#include <span>

#include "kengine/font/KFont.h"

namespace KEngine {

inline constexpr std::uint32_t kFontSheetMaxSize = 1024;

enum class FontScan { kOk, kNoHeight, kNoGlyphs };

// Scans top-first 32-bit pixels, `stride` pixels per row, for the marker
// frame: the marker is the top-left pixel, the height comes from column 0 and
// glyphs from the first row of every line. Pixels too few for the size: kNoGlyphs.
FontScan ScanFontSheet(std::span<const std::uint32_t> pixels, std::uint32_t stride, std::uint32_t width,
                       std::uint32_t height, std::uint32_t* glyphHeight, KArray<Glyph>& glyphs);

enum class FontMap { kOk, kNotWide, kIndexTooBig, kNoMemory };

// Reads UTF-16LE map bytes (byte-order mark first) into the buckets: the k-th
// run of characters between TAB, CR and LF names the characters of glyph k. A
// trailing odd byte is ignored.
FontMap ParseFontMap(std::span<const std::uint8_t> bytes, std::uint32_t glyphCount, CharBuckets& buckets);

}  // namespace KEngine
