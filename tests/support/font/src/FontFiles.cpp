/*
 * Draws font sheets for tests and writes them with their character maps. A sheet is laid out in
 * memory as lines of solid glyph blocks, with marker pixels that show where lines and glyphs end;
 * the pixels are then packed as a 32-bit TGA, and WriteFontFiles puts image and map side by side
 * under the working directory.
 */
#include "fixtures/font/FontFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "fixtures/app/LocalTextWriter.h"
#include "support/texmo/ImageFiles.h"

namespace fixtures {

FontSheet MakeFontSheet(const FontSheetSpec& spec) {
  const int h = spec.glyphHeight;
  const int lines = int(spec.lines.size());
  int needWidth = 1;
  for (const auto& line : spec.lines) {
    int w = 0;
    // Each glyph takes one more column for the marker at its right.
    for (int g : line) w += g + 1;
    needWidth = std::max(needWidth, w);
  }
  FontSheet sheet;
  // A width or height of 0 means it is worked out from the glyphs; a smaller given size cuts the
  // drawing off, since put ignores pixels outside the sheet.
  sheet.width = spec.width ? spec.width : needWidth;
  // The marker below the first line tells the height, even for one line.
  sheet.height = spec.height ? spec.height : std::max(lines, 1) * (h + 1) + 1;
  sheet.pixels.assign(std::size_t(sheet.width) * sheet.height, spec.background);
  auto put = [&](int x, int y, Argb c) {
    if (x >= 0 && y >= 0 && x < sheet.width && y < sheet.height) sheet.pixels[std::size_t(y) * sheet.width + x] = c;
  };
  // One marker more than there are lines, in column 0. With two lines of height 16 they stand in
  // rows 0, 17 and 34, and the glyphs start in rows 1 and 18.
  for (int k = 0; k <= lines; ++k) put(0, k * (h + 1), spec.marker);
  std::size_t index = 0;
  for (int k = 0; k < lines; ++k) {
    const int row = 1 + k * (h + 1);
    int x = 0;
    for (int w : spec.lines[k]) {
      // The inks go round over the whole sheet without restarting at a new line, and there must be
      // at least one for the remainder to be defined.
      const Argb ink = spec.inks[index++ % spec.inks.size()];
      for (int yy = row; yy < row + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) put(xx, yy, ink);
      sheet.glyphs.push_back({x, row, w, h});
      // The marker stands in the glyph's top row. Two glyphs of width 8 start at x = 0 and 9, with
      // markers at 8 and 17.
      put(x + w, row, spec.marker);
      x += w + 1;
    }
  }
  return sheet;
}

std::vector<std::uint8_t> FontSheetTga(int width, int height, const std::vector<std::uint8_t>& pixelBytes,
                                       int imageType) {
  texmo_test::TgaHeader header;
  header.imageType = std::uint8_t(imageType);
  header.width = std::uint16_t(width);
  header.height = std::uint16_t(height);
  header.depth = 32;
  header.descriptor = 0x08;  // bottom row first
  return texmo_test::WriteTga(header, pixelBytes);
}

std::vector<std::uint8_t> FontSheetTga(const FontSheet& sheet) {
  return FontSheetTga(sheet.width, sheet.height,
                      texmo_test::TgaPixels(sheet.pixels, unsigned(sheet.width), unsigned(sheet.height), 32, false));
}

std::string FontMapBytes(std::u16string_view runs, bool withMark) { return LocalTextBytes(runs, withMark); }

void WriteFontFiles(const std::string& name, const std::vector<std::uint8_t>& tga, const std::string& map) {
  const std::filesystem::path folder = std::filesystem::path("Data") / "Gfx" / "Ui" / "Fonts";
  std::filesystem::create_directories(folder);
  // Empty content writes no file, so a caller can supply just one of the two.
  if (!tga.empty()) {
    std::ofstream out(folder / (name + ".tga"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
    if (!out) throw std::runtime_error("cannot write the font sheet");
  }
  if (!map.empty()) {
    std::ofstream out(folder / (name + ".map"), std::ios::binary);
    out.write(map.data(), std::streamsize(map.size()));
    if (!out) throw std::runtime_error("cannot write the font map");
  }
}

}  // namespace fixtures
