// Bitmap fonts: a sheet of glyph images and a map from characters to glyphs.
// GetFont loads a font by name on first use and keeps it in the font cache
// until FreeFontsAndLocalStrings; a font measures and draws wide text in a
// TextStyle, handing all of a string's quads to the canvas in one call.
#pragma once
#include <cstdint>
#include <memory>

#include "kengine/core/KArray.h"
#include "kengine/core/KList.h"
#include "kengine/core/KString.h"
#include "kengine/core/Managed.h"
#include "kengine/render/RenderDevice.h"

namespace KEngine {

struct TextStyle {
  float r, g, b, a;   // multiplied into the glyph texels; handed to the canvas as the colour
  float scale;        // for widths, heights and spacing
  std::int32_t spacing;  // extra pixels between characters, before scaling
};

inline constexpr TextStyle kDefaultTextStyle{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0};

// The style the GUI fills before drawing.
inline TextStyle currentTextStyle = kDefaultTextStyle;

// One glyph image, in texels of the sheet. A character without a glyph reads
// as all zeros.
struct Glyph {
  std::int32_t x, y, width, height;
};

// A map entry: the character and the index of its glyph.
struct CharGlyph {
  char16_t character;
  std::uint16_t glyph;
};

// Eight floats of one canvas quad: position, size, texture origin and extent.
struct CanvasQuad {
  float x, y, w, h, u, v, du, dv;
};
static_assert(sizeof(CanvasQuad) == 8 * sizeof(float));

// 256 buckets by the low 8 bits of the character, each made on first use.
using CharBuckets = std::unique_ptr<KArray<CharGlyph>>[256];

class KFont {
 public:
  explicit KFont(const KString& name);
  KFont(const KFont&) = delete;
  KFont& operator=(const KFont&) = delete;
  // Leaves the cache list; the texture and material handles go with it.
  virtual ~KFont();

  // Height x scale.
  virtual float GetHeight(const TextStyle& style) const;
  // The glyph's width x scale, no spacing; 0 for a character without a glyph.
  virtual float GetCharWidth(const TextStyle& style, char16_t c) const;
  // A negative count takes the text up to its terminator; otherwise at most
  // count characters, fewer when the terminator comes first. Null text:
  // lastError 3, a log line, false.
  virtual bool MeasureText(const TextStyle& style, const char16_t* text, float* width, std::int32_t count) const;
  virtual bool DrawText(const TextStyle& style, RenderCanvas* canvas, float x, float y, const char16_t* text,
                        std::int32_t count);

  // The glyph of a character: the first map entry for it.
  const Glyph& GlyphOf(char16_t c) const;

  const KString& Name() const { return name; }
  std::uint32_t Height() const { return height; }
  const KArray<Glyph>& Glyphs() const { return glyphs; }
  const KUnknownPtr<RenderTexture>& Texture() const { return texture; }
  const KUnknownPtr<RenderMaterial>& Material() const { return material; }
  float TexelWidth() const { return texelWidth; }
  float TexelHeight() const { return texelHeight; }

  KListLink<KFont> cacheLink;

 private:
  friend KFont* GetFont(const KString& name);
  bool Load();
  bool LoadSheet();
  bool LoadMap();

  KUnknownPtr<RenderTexture> texture;
  KUnknownPtr<RenderMaterial> material;
  CharBuckets buckets;
  KArray<Glyph> glyphs{32};
  std::uint32_t height = 0;
  KArray<CanvasQuad> quads{32};  // reused by every DrawText
  float texelWidth = 0.0f;
  float texelHeight = 0.0f;
  KString name;
};

// The cached font of that name, or one loaded from "Data\Gfx\Ui\Fonts\<name>.tga"
// and ".map" and put at the head of the cache; null (logged) on failure.
KFont* GetFont(const KString& name);
// Releases the localised texts, then deletes every cached font; the result is
// that of the texts' release.
bool FreeFontsAndLocalStrings();
// The cache, newest first.
const KListCore<KFont>& FontCache();

}  // namespace KEngine
