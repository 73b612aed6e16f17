// The host's text engine over FreeType: one face per DC font, rendered as 1-bit
// glyphs with FreeType's monochrome rasteriser.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <mutex>

#include "gdi_objects.h"

namespace wine {

// A caller gets this from NewFontInstance and gives it back through FreeFontInstance, which closes
// the face.
struct GdiFont {
  FT_Face face;
};

BOOL WineEngAvailable = FALSE;

namespace {

std::mutex engineLock;  // FreeType's library object is not thread-safe
FT_Library library = nullptr;
bool switchedOff = false;

constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_MONO;

// Loads into the face's single glyph slot, overwriting the previous glyph, so callers hold
// engineLock until they have read the result. A null font counts as a failed load.
bool Load(GdiFont* font, UINT character, FT_Int32 flags) {
  return font != nullptr && FT_Load_Char(font->face, character, kLoadFlags | flags) == 0;
}

}  // namespace

BOOL WineEngInit() {
  std::lock_guard guard(engineLock);
  // The library is opened once and kept; after a failure the next call tries again.
  if (library == nullptr && FT_Init_FreeType(&library) != 0) library = nullptr;
  WineEngAvailable = library != nullptr && !switchedOff;
  return WineEngAvailable;
}

GdiFont* NewFontInstance(const std::string& path, INT pixelHeight) {
  std::lock_guard guard(engineLock);
  if (library == nullptr || pixelHeight <= 0) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return nullptr;
  // A width of 0 tells FreeType to use the same value as the height. On failure the face must be
  // closed here, as no GdiFont owns it yet.
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return new GdiFont{face};
}

void FreeFontInstance(GdiFont* font) {
  if (font == nullptr) return;
  std::lock_guard guard(engineLock);
  FT_Done_Face(font->face);
  delete font;
}

BOOL WineEngGetTextMetrics(GdiFont* font, TEXTMETRICW* tm) {
  if (font == nullptr || tm == nullptr) return FALSE;
  std::lock_guard guard(engineLock);
  const FT_Size_Metrics& m = font->face->size->metrics;
  std::memset(tm, 0, sizeof *tm);
  // FreeType sizes are in 1/64 pixel, and adding 63 before the shift rounds up: an ascender of 650
  // gives 713 >> 6 = 11. The descender is negative below the baseline, hence the sign change on
  // the next line.
  tm->tmAscent = static_cast<LONG>((m.ascender + 63) >> 6);
  tm->tmDescent = static_cast<LONG>((-m.descender + 63) >> 6);
  tm->tmHeight = tm->tmAscent + tm->tmDescent;
  tm->tmMaxCharWidth = static_cast<LONG>((m.max_advance + 63) >> 6);
  // The advance of 'x' stands in for the average width, and is 0 if that glyph cannot be loaded.
  tm->tmAveCharWidth = Load(font, 'x', 0) ? static_cast<LONG>(font->face->glyph->advance.x >> 6) : 0;
  tm->tmWeight = 400;
  tm->tmFirstChar = 32;
  tm->tmLastChar = 0xFFFD;
  tm->tmBreakChar = 32;
  return TRUE;
}

DWORD WineEngGetGlyphOutline(GdiFont* font, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD size,
                             LPVOID buffer, const MAT2*) {
  if (format != GGO_BITMAP && format != GGO_METRICS) return GDI_ERROR;
  std::lock_guard guard(engineLock);
  if (!Load(font, character, FT_LOAD_RENDER)) return GDI_ERROR;
  const FT_GlyphSlot slot = font->face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (metrics != nullptr) {
    metrics->gmBlackBoxX = bitmap.width;
    metrics->gmBlackBoxY = bitmap.rows;
    metrics->gmptGlyphOrigin = POINT{slot->bitmap_left, slot->bitmap_top};
    metrics->gmCellIncX = static_cast<short>(slot->advance.x >> 6);
    metrics->gmCellIncY = 0;
  }
  if (format == GGO_METRICS) return 0;
  // Output rows are padded to 4 bytes. A glyph 33 pixels wide has a pitch of 8, of which 5 bytes
  // are copied and the rest stay zero from the memset.
  const DWORD pitch = ((bitmap.width + 31) / 32) * 4;
  const DWORD needed = pitch * bitmap.rows;
  // With no buffer the call only reports the size needed, so a caller can allocate and ask again.
  if (buffer == nullptr || size == 0) return needed;
  if (size < needed) return GDI_ERROR;
  auto* out = static_cast<BYTE*>(buffer);
  std::memset(out, 0, needed);
  const DWORD rowBytes = (bitmap.width + 7) / 8;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const BYTE* in = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    if (bitmap.pitch < 0) in = bitmap.buffer + static_cast<std::ptrdiff_t>(bitmap.rows - 1 - row) * -bitmap.pitch;
    std::memcpy(out + row * pitch, in, rowBytes);
  }
  return needed;
}

BOOL WineEngGetCharWidth(GdiFont* font, UINT first, UINT last, INT* widths) {
  if (font == nullptr || widths == nullptr || last < first) return FALSE;
  std::lock_guard guard(engineLock);
  for (UINT c = first; c <= last; ++c) {
    // Indexed from the first character, so widths must hold last - first + 1 entries. A glyph that
    // fails to load gets 0 and the loop goes on.
    widths[c - first] = Load(font, c, 0) ? static_cast<INT>(font->face->glyph->advance.x >> 6) : 0;
  }
  return TRUE;
}

namespace testing {

void SetFreeTypeAvailable(bool available) {
  std::lock_guard guard(engineLock);
  // Remembered apart from WineEngAvailable, so a later WineEngInit does not switch the engine back
  // on. Making it available has no effect while the library is not open.
  switchedOff = !available;
  WineEngAvailable = library != nullptr && available;
}

}  // namespace testing

}  // namespace wine
