// Font sheets rasterised from DejaVu in the engine's sheet layout (glyphs in
// a marker frame) with their character maps: printable ASCII and the Russian
// letters of the system code page.
#include <algorithm>

#include "Art.h"
#include "fixtures/font/FontFiles.h"

namespace fennicks::datagen {
namespace {

struct FontSpec {
  const char* name;
  const char* face;
  int pixelSize;
  std::uint32_t ink;
};

// The names the screens, the UI root and the debug overlay ask for. A line
// of "Title" is at most 25 high: the main menu's welcome line stands 25 above
// the Profiles button.
constexpr FontSpec kFonts[] = {
    {"Title", "DejaVuSans-Bold", 20, 0xFFFFFFFFu},  {"Button", "DejaVuSans-Bold", 24, 0xFFFFFFFFu},
    {"Normal", "DejaVuSans", 17, 0xFFFFFFFFu},      {"Normal_Black", "DejaVuSans", 17, 0xFF000000u},
    {"Big_Digits", "DejaVuSans-Bold", 40, 0xFFFFFFFFu}, {"debug", "DejaVuSansMono", 13, 0xFFFFFFFFu},
};
constexpr int kMaxSheetWidth = 1024;

std::u16string Characters() {
  std::u16string chars;
  for (char16_t c = 0x20; c < 0x7F; ++c) chars += c;
  chars += u'\u0401';
  chars += u'\u0451';
  for (char16_t c = 0x410; c <= 0x44F; ++c) chars += c;
  return chars;
}

// The map names glyph k by the k-th run of characters between separators:
// each character has a glyph of its own, so each is a run.
std::u16string MapRuns(std::u16string_view chars) {
  std::u16string runs;
  for (char16_t c : chars) {
    if (!runs.empty()) runs += u'\n';
    runs += c;
  }
  return runs;
}

}  // namespace

void AddFonts(FileSet& files) {
  const std::u16string chars = Characters();
  for (const FontSpec& spec : kFonts) {
    const FaceMetrics m = MeasureFace(spec.face, spec.pixelSize, chars);
    fixtures::FontSheetSpec sheetSpec;
    sheetSpec.glyphHeight = m.height;
    sheetSpec.inks = {spec.ink & 0x00FFFFFFu};  // clear: the glyphs are drawn in below
    sheetSpec.lines.emplace_back();
    int lineWidth = 0;
    for (int advance : m.advances) {
      if (lineWidth + advance + 1 > kMaxSheetWidth) {
        sheetSpec.lines.emplace_back();
        lineWidth = 0;
      }
      sheetSpec.lines.back().push_back(advance);
      lineWidth += advance + 1;
    }
    const fixtures::FontSheet sheet = fixtures::MakeFontSheet(sheetSpec);
    Image image(sheet.width, sheet.height);
    image.pixels = sheet.pixels;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      const fixtures::GlyphBox& box = sheet.glyphs[i];
      Image glyph(box.width, box.height);
      DrawText(glyph, spec.face, spec.pixelSize, 0, m.ascent, std::u16string_view(&chars[i], 1), spec.ink);
      for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x) image.At(box.x + x, box.y + y) = glyph.At(x, y);
    }
    const std::vector<std::uint8_t> tga = fixtures::FontSheetTga(sheet.width, sheet.height, [&] {
      // The sheet is stored bottom row first.
      std::vector<std::uint8_t> bytes;
      for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x) {
          const std::uint32_t p = image.At(x, y);
          bytes.insert(bytes.end(), {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), std::uint8_t(p >> 24)});
        }
      return bytes;
    }());
    const std::string folder = std::string("Data\\Gfx\\Ui\\Fonts\\") + spec.name;
    files[folder + ".tga"] = std::string(tga.begin(), tga.end());
    files[folder + ".map"] = fixtures::FontMapBytes(MapRuns(chars));
  }
}

}  // namespace fennicks::datagen
