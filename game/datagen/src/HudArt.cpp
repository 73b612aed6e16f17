// The HUD's pictures: the panel atlas, the tip frame and its helper's
// portrait, the arrow towards the next artefact and the artefact icons.
#include <cmath>
#include <string>

#include "Art.h"

namespace fennicks::datagen {
namespace {

constexpr std::uint32_t kBorder = 0xFFE8D8A0u;
constexpr std::uint32_t kBody = 0xD0182038u;
constexpr std::uint32_t kTrough = 0xFF101010u;

// A small fox face for the lives panel, in a 64 x 64 cell.
void FaceCell(Image& atlas, int x, int y, std::uint32_t color) {
  atlas.FillCircle(x + 32.0f, y + 36.0f, 22, color);
  for (int side : {-1, 1}) {
    FillTriangle(atlas, x + 32.0f + side * 8, y + 22.0f, x + 32.0f + side * 24, y + 26.0f, x + 32.0f + side * 22,
                       y + 4.0f, color);
    atlas.FillCircle(x + 32.0f + side * 9, y + 33.0f, 4, 0xFFFFFFFFu);
    atlas.FillCircle(x + 32.0f + side * 9, y + 34.0f, 2, 0xFF202020u);
  }
  atlas.FillCircle(x + 32.0f, y + 44.0f, 3, 0xFF202020u);
}

void RocketCell(Image& atlas, int x, int y) {
  FillRoundRect(atlas, x + 24.0f, y + 14.0f, 16, 36, 6, 0xFFC8C8D2u);
  FillTriangle(atlas, x + 24.0f, y + 16.0f, x + 40.0f, y + 16.0f, x + 32.0f, y + 2.0f, 0xFFD03030u);
  FillTriangle(atlas, x + 24.0f, y + 38.0f, x + 14.0f, y + 52.0f, x + 24.0f, y + 50.0f, 0xFFD03030u);
  FillTriangle(atlas, x + 40.0f, y + 38.0f, x + 50.0f, y + 52.0f, x + 40.0f, y + 50.0f, 0xFFD03030u);
  atlas.FillCircle(x + 32.0f, y + 28.0f, 5, 0xFF4A6FD0u);
  atlas.FillCircle(x + 32.0f, y + 56.0f, 6, 0xFFFF9020u);
}

// The HUD draws regions of this 256 x 256 atlas by texel: the lives panel
// (0, 0, 167 x 74) with the portrait at (5, 5) and the health trough at
// (68, 57, 95 x 13); the full and the warning health bars at (68, 102) and
// (68, 81); the score icon at (15, 80, 40 x 40); the score bar's corners
// around texel (144, 144), whose row and column the bar stretches; an
// artefact slot at (1, 129, 98 x 99); portraits of characters 0-3 down
// column 192 and the rocket's at (128, 192), 64 x 64 each.
Image PanelAtlas() {
  Image atlas(256, 256);
  FillPanel(atlas, 0, 0, 167, 74, 14, 3, kBorder, kBody);
  atlas.FillCircle(37, 37, 32, 0xFF2E3A59u);
  atlas.FillRect(68, 57, 95, 13, kTrough);
  atlas.FillRect(68, 102, 95, 13, 0xFF40C040u);
  atlas.FillRect(68, 102, 95, 4, 0xFF80E080u);
  atlas.FillRect(68, 81, 95, 13, 0xFFE03030u);
  atlas.FillRect(68, 81, 95, 4, 0xFFFF8080u);
  atlas.FillCircle(35, 100, 19, 0xFFB08020u);
  atlas.FillCircle(35, 100, 15, 0xFFFFD040u);
  DrawText(atlas, "DejaVuSans-Bold", 18, 30, 107, u"$", 0xFFB08020u);
  FillPanel(atlas, 129, 129, 30, 30, 13, 3, kBorder, kBody);
  FillPanel(atlas, 1, 129, 98, 99, 16, 4, kBorder, 0x80182038u);
  for (int c = 0; c < 4; ++c) FaceCell(atlas, 192, 64 * c, kCharacterColors[c]);
  RocketCell(atlas, 128, 192);
  return atlas;
}

// Nine-slice: the corners are the quadrants, the edges stretch the middle
// row and column.
Image HintFrame() {
  Image img(128, 128);
  FillPanel(img, 2, 2, 124, 124, 28, 4, kBorder, 0xE0203050u);
  return img;
}

// The helper who gives the tips: a round owl.
Image HelperPortrait() {
  Image img(128, 128);
  img.FillCircle(64, 72, 50, 0xFF8A5A30u);
  img.FillCircle(64, 88, 30, 0xFFD8B890u);
  for (int side : {-1, 1}) {
    FillTriangle(img, 64.0f + side * 22, 30, 64.0f + side * 46, 34, 64.0f + side * 42, 8, 0xFF8A5A30u);
    img.FillCircle(64.0f + side * 20, 62, 16, 0xFFFFFFFFu);
    img.FillCircle(64.0f + side * 20, 64, 8, 0xFF202020u);
  }
  FillTriangle(img, 56, 74, 72, 74, 64, 90, 0xFFF0A020u);
  return img;
}

// Points right: the HUD turns it towards the artefact.
Image PointerArrow() {
  Image img(64, 64);
  img.FillRect(6, 24, 30, 16, 0xFF202020u);
  FillTriangle(img, 30, 6, 62, 32, 30, 58, 0xFF202020u);
  img.FillRect(8, 27, 28, 10, 0xFFFFC040u);
  FillTriangle(img, 33, 12, 57, 32, 33, 52, 0xFFFFC040u);
  return img;
}

// The soft shadow the game draws under a walking hero.
Image Shadow() {
  Image img(64, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const float dx = (float(x) + 0.5f - 32) / 32, dy = (float(y) + 0.5f - 16) / 16;
      const float d = dx * dx + dy * dy;
      if (d < 1) img.At(x, y) = std::uint32_t(std::lround(140 * (1 - d))) << 24;
    }
  return img;
}

struct Icon {
  const char* file;
  const char16_t* mark;  // a letter or two drawn on the icon
  std::uint32_t color;
};

// The icons of the artefacts the levels hide, by folder of the world they belong to.
constexpr Icon kIcons[] = {
    {"Data\\Gfx\\Desert\\Artefacts\\bottle.sa", u"B", 0xFF3CA0C8u},
    {"Data\\Gfx\\Desert\\Artefacts\\kozwrek.sa", u"K", 0xFFC87A3Cu},
    {"Data\\Gfx\\Desert\\Artefacts\\krem.sa", u"C", 0xFFE8C8A0u},
    {"Data\\Gfx\\Desert\\Artefacts\\o4ki.sa", u"G", 0xFF505050u},
    {"Data\\Gfx\\Desert\\Artefacts\\zont.sa", u"U", 0xFFD04080u},
    {"Data\\Gfx\\Ocean\\Artefacts\\engine_01.sa", u"1", 0xFF7080A0u},
    {"Data\\Gfx\\Ocean\\Artefacts\\engine_02.sa", u"2", 0xFF7080A0u},
    {"Data\\Gfx\\Ocean\\Artefacts\\engine_03.sa", u"3", 0xFF7080A0u},
    {"Data\\Gfx\\Ocean\\Artefacts\\engine_04.sa", u"4", 0xFF7080A0u},
    {"Data\\Gfx\\Ocean\\Artefacts\\engine_05.sa", u"5", 0xFF7080A0u},
    {"Data\\Gfx\\Island\\Artifacts\\coconut_drink.sa", u"Co", 0xFF8A5A30u},
    {"Data\\Gfx\\Island\\Artifacts\\fruity_drink.sa", u"Fr", 0xFFF07030u},
    {"Data\\Gfx\\Island\\Artifacts\\hoola_skirt.sa", u"H", 0xFF60B040u},
    {"Data\\Gfx\\Island\\Artifacts\\lei.sa", u"L", 0xFFF060A0u},
    {"Data\\Gfx\\Jungle\\Artifacts\\tower_part1.sa", u"T1", 0xFFB09060u},
    {"Data\\Gfx\\Jungle\\Artifacts\\tower_part2.sa", u"T2", 0xFFB09060u},
    {"Data\\Gfx\\Jungle\\Artifacts\\tower_part3.sa", u"T3", 0xFFB09060u},
    {"Data\\Gfx\\Jungle\\Artifacts\\tower_part4.sa", u"T4", 0xFFB09060u},
    {"Data\\Gfx\\Ocean\\Items\\psp.sa", u"P", 0xFF303040u},
    {"Data\\Gfx\\Mountain\\Artifacts\\cellphone.sa", u"Ph", 0xFF4060C0u},
    {"Data\\Gfx\\Mountain\\Artifacts\\chocolatecandy.sa", u"Ch", 0xFF6A3A20u},
    {"Data\\Gfx\\Mountain\\Artifacts\\carwax.sa", u"W", 0xFFE0E040u},
    {"Data\\Gfx\\Store\\Items\\Beach_Chair.sa", u"BC", 0xFF40A0E0u},
    {"Data\\Gfx\\Store\\Items\\Car_Battery.sa", u"CB", 0xFF303030u},
    {"Data\\Gfx\\Store\\Items\\Generator.sa", u"Ge", 0xFFD04020u},
    {"Data\\Gfx\\Store\\Items\\Life_Vest.sa", u"LV", 0xFFFF8020u},
    {"Data\\Gfx\\Store\\Items\\Palatka.sa", u"Te", 0xFF40A060u},
    {"Data\\Gfx\\Mountain\\Items\\Key.sa", u"K", 0xFFE0C040u},
};

// A gem-like badge with the mark, gently pulsing over four frames.
std::string IconFile(const Icon& icon) {
  std::vector<Image> frames;
  for (int k = 0; k < 4; ++k) {
    Image img(64, 64);
    const float grow = k == 1 || k == 2 ? 2.0f : 0.0f;
    img.FillCircle(32, 32, 26 + grow, 0xFF202020u);
    img.FillCircle(32, 32, 24 + grow, icon.color);
    img.FillCircle(24, 22, 7, 0x60FFFFFFu);
    const float luma = 0.3f * float((icon.color >> 16) & 0xFF) + 0.59f * float((icon.color >> 8) & 0xFF) +
                       0.11f * float(icon.color & 0xFF);
    const int size = std::u16string_view(icon.mark).size() > 1 ? 20 : 26;
    const int x = std::u16string_view(icon.mark).size() > 1 ? 18 : 24;
    DrawText(img, "DejaVuSans-Bold", size, x, 42, icon.mark, luma > 140 ? 0xFF202020u : 0xFFFFFFFFu);
    frames.push_back(img);
  }
  return AnimationFile(frames, 6);
}

}  // namespace

void AddHudArt(FileSet& files) {
  const std::string ui = "Data\\Gfx\\Ui\\";
  files[ui + "FrameInGame.tga"] = TgaFile(PanelAtlas());
  files[ui + "FrameHint.tga"] = TgaFile(HintFrame());
  files[ui + "FrameHint_Ogden.tga"] = TgaFile(HelperPortrait());
  files[ui + "arrow.tga"] = TgaFile(PointerArrow());
  for (const Icon& icon : kIcons) files[icon.file] = IconFile(icon);
  files["Data\\Gfx\\Player\\shadow.tga"] = TgaFile(Shadow());
}

}  // namespace fennicks::datagen
