/*
 * Blends colours into 32-bit ARGB images, rasterises text through FreeType and packs finished
 * pictures as TGA bytes. The rectangle, circle and text drawing here all end in Blend, which clips
 * to the image, so shapes may hang over its edges. DrawText and MeasureFace share one cache of
 * open faces and change the pixel size on them, so each sets the size before loading glyphs.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

#include "Art.h"
#include "support/texmo/ImageFiles.h"

namespace fennicks::datagen {

// Source-over with straight, not premultiplied, alpha: the mixed colour is divided by the
// resulting alpha. White at 0x80 over opaque black gives a = 0.502 and oa = 1, so each channel
// becomes 128 and the texel 0xFF808080.
void Image::Blend(int x, int y, std::uint32_t argb, float coverage) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  std::uint32_t& d = At(x, y);
  const float a = float(argb >> 24) / 255.0f * std::clamp(coverage, 0.0f, 1.0f);
  const float da = float(d >> 24) / 255.0f;
  const float oa = a + da * (1 - a);
  // Nothing visible remains, and the division by oa below would be by zero.
  if (oa <= 0) {
    d = 0;
    return;
  }
  std::uint32_t out = std::uint32_t(std::lround(oa * 255)) << 24;
  for (int shift : {16, 8, 0}) {
    const float s = float((argb >> shift) & 0xFF), t = float((d >> shift) & 0xFF);
    const float c = (s * a + t * da * (1 - a)) / oa;
    out |= std::uint32_t(std::lround(std::clamp(c, 0.0f, 255.0f))) << shift;
  }
  d = out;
}

void Image::FillRect(int x, int y, int w, int h, std::uint32_t argb) {
  for (int yy = std::max(y, 0); yy < std::min(y + h, height); ++yy)
    for (int xx = std::max(x, 0); xx < std::min(x + w, width); ++xx) Blend(xx, yy, argb);
}

void Image::FillCircle(float cx, float cy, float r, std::uint32_t argb) {
  for (int y = std::max(0, int(cy - r - 1)); y < std::min(height, int(cy + r + 2)); ++y)
    for (int x = std::max(0, int(cx - r - 1)); x < std::min(width, int(cx + r + 2)); ++x) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      // Distance runs from the pixel's centre: with r = 22, coverage is 1 at 21.5, 0.5 at 22 and 0
      // from 22.5 on, where Blend clamps it.
      Blend(x, y, argb, r + 0.5f - d);  // one pixel of soft edge
    }
}

std::string TgaFile(const Image& image) {
  texmo_test::TgaHeader header;
  header.width = std::uint16_t(image.width);
  header.height = std::uint16_t(image.height);
  header.depth = 32;
  // Eight alpha bits, rows stored from the top.
  header.descriptor = 0x28;
  const texmo_test::Bytes pixels =
      texmo_test::TgaPixels(image.pixels, unsigned(image.width), unsigned(image.height), 32, true);
  const texmo_test::Bytes file = texmo_test::WriteTga(header, pixels);
  return std::string(file.begin(), file.end());
}

namespace {

struct FaceDeleter {
  void operator()(FT_Face f) const { FT_Done_Face(f); }
};
struct LibraryDeleter {
  void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};

FT_Library Library() {
  static std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) throw std::runtime_error("FreeType does not start");
    return std::unique_ptr<FT_LibraryRec_, LibraryDeleter>(l);
  }();
  return library.get();
}

}  // namespace

// Faces stay open for the run of the generator.
FT_Face Face(const std::string& name) {
  // The library first, so that it outlives the faces.
  FT_Library library = Library();
  static std::map<std::string, std::unique_ptr<FT_FaceRec_, FaceDeleter>> faces;
  // A failed open throws with the entry still null, so a later call tries again.
  auto& face = faces[name];
  if (!face) {
    const std::string path = "/usr/share/fonts/truetype/dejavu/" + name + ".ttf";
    FT_Face raw = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &raw) != 0)
      throw std::runtime_error("cannot open the font face " + path + " (package fonts-dejavu-core)");
    face.reset(raw);
  }
  return face.get();
}

void DrawText(Image& image, const std::string& face, int pixelSize, int x, int baseline, std::u16string_view text,
              std::uint32_t argb) {
  FT_Face f = Face(face);
  FT_Set_Pixel_Sizes(f, 0, FT_UInt(pixelSize));
  for (char16_t c : text) {
    // A character that fails to load is left out and takes no width.
    if (FT_Load_Char(f, c, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = f->glyph;
    for (unsigned row = 0; row < g->bitmap.rows; ++row)
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        const unsigned char v = g->bitmap.buffer[row * unsigned(std::abs(g->bitmap.pitch)) + col];
        // FreeType measures bitmap_top upwards from the baseline while image rows grow downwards,
        // hence the subtraction.
        if (v) image.Blend(x + g->bitmap_left + int(col), baseline - g->bitmap_top + int(row), argb, v / 255.0f);
      }
    // Advances are in 1/64 pixel, so 1000 moves the pen 15 whole pixels.
    x += int(g->advance.x >> 6);
  }
}

FaceMetrics MeasureFace(const std::string& face, int pixelSize, std::u16string_view chars) {
  FT_Face f = Face(face);
  FT_Set_Pixel_Sizes(f, 0, FT_UInt(pixelSize));
  FaceMetrics m;
  m.ascent = int(f->size->metrics.ascender >> 6);
  // The descender is negative below the baseline, so subtracting it adds its depth: 35 - (-8) =
  // 43.
  m.height = m.ascent - int(f->size->metrics.descender >> 6);
  for (char16_t c : chars) {
    FT_Load_Char(f, c, FT_LOAD_DEFAULT);
    m.advances.push_back(std::max(1, int(f->glyph->advance.x >> 6)));
  }
  return m;
}

}  // namespace fennicks::datagen
