/*
 * Looks up glyphs by character, measures text and turns it into textured quads. MeasureText and
 * DrawText walk the string through the same helper and skip the same characters, so a change to
 * one must be mirrored in the other. DrawText collects its quads in a buffer kept in the font and
 * passes them on in a single canvas call.
 */
#include "kengine/font/KFont.h"

#include "kengine/core/Log.h"

namespace KEngine {
namespace {

// GlyphOf returns a reference, so the empty glyph needs static lifetime.
constexpr Glyph kNoGlyph{0, 0, 0, 0};

// The characters a count takes: negative means up to the terminator.
template <class Each>
void ForEachChar(const char16_t* text, std::int32_t count, Each each) {
  // The count is tested before the character is read, so text with a count needs no terminator
  // within it.
  for (std::int32_t i = 0; (count < 0 || i < count) && text[i] != 0; ++i) each(text[i]);
}

bool NullText() { return LogError(3, "Pointer to string is NULL."); }

}  // namespace

KFont::KFont(const KString& fontName) : name(fontName) {}

KFont::~KFont() { KList<KFont, &KFont::cacheLink>::Unlink(this); }

const Glyph& KFont::GlyphOf(char16_t c) const {
  // U+0041 and U+0141 share bucket 0x41, hence the comparison of the full character.
  if (const auto& bucket = buckets[c & 0xFF])
    for (const CharGlyph& entry : *bucket)
      if (entry.character == c) return glyphs[entry.glyph];  // the map checked every index
  return kNoGlyph;
}

float KFont::GetHeight(const TextStyle& style) const { return float(height) * style.scale; }

float KFont::GetCharWidth(const TextStyle& style, char16_t c) const {
  return float(GlyphOf(c).width) * style.scale;
}

// Counts exactly what DrawText draws: characters without a glyph add neither
// width nor spacing, so the result is the extent of the drawn quads.
bool KFont::MeasureText(const TextStyle& style, const char16_t* text, float* width, std::int32_t count) const {
  if (text == nullptr) return NullText();
  float sum = 0.0f;
  bool any = false;
  ForEachChar(text, count, [&](char16_t c) {
    const Glyph& g = GlyphOf(c);
    if (g.width == 0) return;
    sum += float(g.width + style.spacing);
    any = true;
  });
  // Spacing belongs between characters, so the last one is taken back: widths 5 and 7, spacing 1
  // and scale 2 give (6 + 8 - 1) x 2 = 26.
  if (any) sum -= float(style.spacing);
  *width = sum * style.scale;
  return true;
}

bool KFont::DrawText(const TextStyle& style, RenderCanvas* canvas, float x, float y, const char16_t* text,
                     std::int32_t count) {
  if (text == nullptr) return NullText();
  quads.Clear();
  ForEachChar(text, count, [&](char16_t c) {
    const Glyph& g = GlyphOf(c);
    if (g.width == 0) return;
    const float w = float(g.width) * style.scale;
    quads.Add(CanvasQuad{x, y, w, float(g.height) * style.scale, float(g.x) * texelWidth, float(g.y) * texelHeight,
                         float(g.width) * texelWidth, float(g.height) * texelHeight});
    x += w + float(style.spacing) * style.scale;
  });
  const float rgba[4] = {style.r, style.g, style.b, style.a};
  canvas->DrawQuads(material.Get(), rgba, std::int32_t(quads.Count()), reinterpret_cast<const float*>(quads.Data()));
  return true;
}

}  // namespace KEngine
