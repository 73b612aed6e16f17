/*
 * Supplies the data a game's user interface loads: images, materials, fonts, texts and animations.
 * The tables of names, sizes and colours are the single source, and WriteUiData turns them into
 * files under a given root, so a test can compare what was loaded with the same tables. Images are
 * plain colours, and fonts are blocks of one ink. The materials' text and the local text are
 * generated from their tables and encoded on the way out.
 */
#include "fixture/gameui/GameUiData.h"

#include <string_view>

#include "fixture/TextObjectWriter.h"
#include "fixture/sprite/SaWriter.h"
#include "fixtures/app/LocalTextWriter.h"
#include "fixtures/font/FontFiles.h"
#include "support/texmo/ImageFiles.h"

namespace fixture::gameui {
namespace {

std::string Bytes(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid; the same holds for the other tables here.
const std::vector<ImageSpec>& UiImages() {
  static const std::vector<ImageSpec> images = {
      {"Data\\Gfx\\Ui\\Background1.tga", 64, 64, 0xFF203040u},
      {"Data\\Gfx\\Ui\\Background2.tga", 64, 64, 0xFF402030u},
      {"Data\\Gfx\\Ui\\Background3.tga", 64, 64, 0xFF304020u},
      {"Data\\Gfx\\Ui\\Background4.tga", 64, 64, 0xFF404020u},
      {"Data\\Gfx\\Ui\\Character_01.tga", 100, 200, 0xFFC08040u},
      {"Data\\Gfx\\Ui\\Character_02.tga", 100, 200, 0xFF40C080u},
      {"Data\\Gfx\\Ui\\Character_03.tga", 100, 200, 0xFF8040C0u},
      {"Data\\Gfx\\Ui\\Character_04.tga", 100, 200, 0xFFC0C040u},
      {"Data\\Gfx\\Ui\\Character_01_blinking.tga", 20, 10, 0xFF000000u},
      {"Data\\Gfx\\Ui\\Character_02_blinking.tga", 20, 10, 0xFF000000u},
      {"Data\\Gfx\\Ui\\Character_03_blinking.tga", 20, 10, 0xFF000000u},
      {"Data\\Gfx\\Ui\\Character_04_blinking.tga", 20, 10, 0xFF000000u},
      {"Data\\Gfx\\Ui\\Cursors\\Cursor_Idle.tga", 64, 64, 0xFFFFFFFFu},
      {"Data\\Gfx\\Ui\\Cursors\\Cursor_Active.tga", 64, 64, 0xFFFFFF00u},
      {"Data\\Gfx\\Ui\\Cursors\\Cursor_Click.tga", 64, 64, 0xFFFF8000u},
      {"Data\\Gfx\\Ui\\FrameOpaque_Icon.tga", 64, 64, 0xFF606060u},
      {"Data\\Gfx\\Ui\\FrameLevelInfo.tga", 128, 128, 0xC0304050u},
      {"Data\\Gfx\\Ui\\Comix_Bubble.tga", 200, 120, 0xFFF0F0F0u},
      {"Data\\Gfx\\Ui\\ArrowRight.tga", 24, 24, 0xFFFFC000u},
  };
  return images;
}

const std::vector<NamedMaterial>& UiMaterials() {
  static const std::vector<NamedMaterial> materials = {
      {"mtlUiFrameTransparent", {"Data\\Gfx\\Ui\\UiFrameTransparent.tga", 128, 128, 0xA0405070u}},
      {"mtlUiFrameOpaque", {"Data\\Gfx\\Ui\\UiFrameOpaque.tga", 128, 128, 0xFF405070u}},
      {"mtlUiFadeAlphaMask", {"Data\\Gfx\\Ui\\UiFadeAlphaMask.tga", 64, 64, 0x80808080u}},
      {"mtlUiGameLogo", {"Data\\Gfx\\Ui\\UiGameLogo.tga", 256, 64, 0xFFE0A020u}},
      {"mtlSlider", {"Data\\Gfx\\Ui\\Slider.tga", 64, 16, 0xFFA0A0A0u}},
      {"mtlOurLogo", {"Data\\Gfx\\Ui\\OurLogo.tga", 256, 256, 0xFF2060A0u}},
  };
  return materials;
}

// One ClassTexture object for each material, a line apart. The texture path comes from the same
// entry that WriteUiData uses to write the image, so the two cannot drift apart.
std::string UiMaterialFileText() {
  std::string text;
  for (const NamedMaterial& m : UiMaterials())
    text += TextObject::OfClass("ClassTexture", m.name).Set("Texture", Quote(m.image.path)).Text() + "\n";
  return text;
}

const std::vector<FontSpec>& UiFonts() {
  static const std::vector<FontSpec> fonts = {
      {"Normal", 8, 16, 0xFFFFFFFFu},      {"Title", 10, 20, 0xFFFFFFFFu},     {"Button", 9, 18, 0xFFFFFFFFu},
      {"Normal_Black", 8, 16, 0xFF000000u}, {"Big_Digits", 16, 24, 0xFFFFFFFFu},
  };
  return fonts;
}

// The order here is the order of the glyphs on each sheet and of the entries in each map. There
// are 95 printable ASCII characters, then U+0401, the 64 letters from U+0410 to U+044F, and
// U+0451: 161 in all. The two single ones lie outside the continuous Cyrillic range and have to be
// added by hand.
std::u16string FontCharacters() {
  std::u16string chars;
  for (char16_t c = 0x20; c < 0x7F; ++c) chars += c;
  chars += u'\u0401';
  for (char16_t c = 0x410; c <= 0x44F; ++c) chars += c;
  chars += u'\u0451';
  return chars;
}

const std::vector<LocalText>& UiTexts() {
  static const std::vector<LocalText> texts = [] {
    std::vector<LocalText> t = {
        {"M_BACK", u"Back"},
        {"M_OK", u"OK"},
        {"M_CANCEL", u"Cancel"},
        {"MB_OK", u"OK"},
        {"MB_CANCEL", u"Cancel"},
        {"MB_YES", u"Yes"},
        {"MB_NO", u"No"},
        {"MM_CONTINUE", u"Continue"},
        {"MM_NEWGAME", u"New game"},
        {"MM_QUICKGAME", u"Quick game"},
        {"MM_OPTIONS", u"Options"},
        {"MM_TOPSCORES", u"Top scores"},
        {"MM_QUIT", u"Quit"},
        {"MM_ABOUT_BRIGHTWING", u"About"},
        {"MM_PROFILES", u"Profiles"},
        {"MM_WELCOME", u"Welcome,"},
        {"SG_WARN_HAVESAVEDGAME_TITLE", u"New game"},
        {"SG_WARN_HAVESAVEDGAME_TEXT", u"Your saved progress will be lost. Start a new game?"},
        {"QU_QUESTION", u"Do you really want to quit?"},
        {"QU_YES", u"Yes"},
        {"QU_NO", u"No"},
        {"PP_NEWPROFILE", u"New profile"},
        {"PP_NAME", u"Name"},
        {"PP_CHARACTER", u"Character"},
        {"OP_DIFFICULTY", u"Difficulty"},
        {"OP_DIFFICULTY_EASY", u"Easy"},
        {"OP_DIFFICULTY_NORMAL", u"Normal"},
        {"OP_DIFFICULTY_HARD", u"Hard"},
        {"CI_NAME_HOLLIS", u"Hollis"},
        {"CI_NAME_MARIGOLD", u"Marigold"},
        {"CI_NAME_TAMSIN", u"Tamsin"},
        {"CI_NAME_RUDY", u"Rudy"},
        {"CI_NOTES_HOLLIS", u"Quick on his feet."},
        {"CI_NOTES_MARIGOLD", u"Jumps the highest."},
        {"CI_NOTES_TAMSIN", u"Climbs like nobody else."},
        {"CI_NOTES_RUDY", u"Strong and steady."},
    };
    // Every character is combined with every menu item, which adds 24 hints after the fixed texts.
    // HOLLIS and CONTINUE give the key MM_HINT_HOLLIS_CONTINUE with the text "Hint: CONTINUE".
    const char* characters[4] = {"HOLLIS", "MARIGOLD", "TAMSIN", "RUDY"};
    const char* items[6] = {"CONTINUE", "NEWGAME", "QUICKGAME", "OPTIONS", "TOPSCORES", "QUIT"};
    for (const char* c : characters)
      for (const char* i : items) {
        std::u16string text = u"Hint: ";
        // The names are plain ASCII, so widening each character gives its UTF-16 form without a
        // conversion.
        for (const char* p = i; *p; ++p) text += char16_t(*p);
        t.push_back({std::string("MM_HINT_") + c + "_" + i, text});
      }
    return t;
  }();
  return texts;
}

// One line for each text: key, two tabs, text and a CRLF ending. The keys are widened character by
// character and must therefore stay ASCII, and a text containing a line break would split its
// entry.
std::u16string UiLocalText() {
  std::u16string out;
  for (const LocalText& t : UiTexts()) {
    for (char c : t.key) out += char16_t(c);
    out += u"\t\t";
    out += t.text;
    out += u"\r\n";
  }
  return out;
}

const std::vector<std::string>& UiAnimations() {
  static const std::vector<std::string> names = {
      "Data\\Gfx\\Ui\\Continue_Game.sa", "Data\\Gfx\\Ui\\New_Game.sa",   "Data\\Gfx\\Ui\\Quick_Game.sa",
      "Data\\Gfx\\Ui\\Options.sa",       "Data\\Gfx\\Ui\\Top_Scores.sa", "Data\\Gfx\\Ui\\Quit.sa",
      "Data\\Gfx\\Ui\\Brightwing_Logo.sa"};
  return names;
}

const std::vector<std::string>& UiSounds() {
  static const std::vector<std::string> names = {"Data\\Sound\\menu_click.ogg", "Data\\Sound\\menu_blow.ogg"};
  return names;
}

std::vector<std::uint8_t> SolidTga(std::uint32_t width, std::uint32_t height, Argb colour) {
  // One of the factors is widened to size_t first, so the pixel count is not computed in 32 bits.
  const std::vector<texmo_test::Argb> pixels(std::size_t{width} * height, colour);
  return PictureTga(width, height, pixels);
}

// The span must hold width * height pixels, row by row from the top. Width and height are cut to
// 16 bits in the header, so neither may exceed 65535.
std::vector<std::uint8_t> PictureTga(std::uint32_t width, std::uint32_t height, std::span<const Argb> pixels) {
  texmo_test::TgaHeader h;
  h.imageType = 2;
  h.width = std::uint16_t(width);
  h.height = std::uint16_t(height);
  h.depth = 32;
  // The row order stated here has to agree with the true passed to TgaPixels below; changing one
  // alone would turn the picture upside down. FontSheetTga uses the opposite pair.
  h.descriptor = 0x28;  // eight alpha bits, top row first
  return texmo_test::WriteTga(h, texmo_test::TgaPixels(pixels, width, height, 32, true));
}

void WriteUiData(const std::filesystem::path& root) {
  for (const ImageSpec& i : UiImages()) WriteDataFile(root, i.path, Bytes(SolidTga(i.width, i.height, i.colour)));
  for (const NamedMaterial& m : UiMaterials())
    WriteDataFile(root, m.image.path, Bytes(SolidTga(m.image.width, m.image.height, m.image.colour)));
  WriteDataFile(root, "Data\\Materials\\Ui.mtl", UiMaterialFileText());

  // The map and the number of glyphs both come from this one string, which keeps the nth map entry
  // on the nth glyph of every font.
  const std::u16string chars = FontCharacters();
  std::u16string map;
  // Each character is followed by a tab, the last one too, and the map is shared by all fonts
  // because they differ only in size and ink.
  for (char16_t c : chars) (map += c) += u'\t';
  for (const FontSpec& f : UiFonts()) {
    fixtures::FontSheetSpec spec;
    spec.glyphHeight = f.glyphHeight;
    spec.inks = {f.ink};
    // Lines hold 32 glyphs, so the 161 characters make five full lines and a sixth with one glyph.
    // For a font of 8 by 16 the sheet becomes 32 * 9 = 288 wide and 6 * 17 + 1 = 103 high.
    for (std::size_t at = 0; at < chars.size(); at += 32)
      spec.lines.push_back(std::vector<int>(std::min<std::size_t>(32, chars.size() - at), f.glyphWidth));
    const std::string tga = Bytes(fixtures::FontSheetTga(fixtures::MakeFontSheet(spec)));
    WriteDataFile(root, "Data\\Gfx\\Ui\\Fonts\\" + f.name + ".tga", tga);
    WriteDataFile(root, "Data\\Gfx\\Ui\\Fonts\\" + f.name + ".map", fixtures::FontMapBytes(map));
  }

  sprite::SaFile icon;
  icon.textures = {{64, 64}};
  // Four frames stand side by side at x = 0, 16, 32 and 48, which just fills the texture's width
  // of 64. Their colours darken by 0x20 in red, green and blue, from 0xFFFFFFFF to 0xFF9F9F9F; no
  // channel borrows from the next, so the alpha stays full.
  std::vector<sprite::SaFrame> frames;
  for (std::uint16_t k = 0; k < 4; ++k)
    frames.push_back(sprite::SolidFrame(0, std::uint16_t(k * 16), 0, 16, 16, 0xFFFFFFFFu - k * 0x00202020u));
  icon.clips = {sprite::SaClip("idle", 8, frames)};
  const std::vector<std::uint8_t> sa = sprite::BuildSa(icon);
  // Every animation name gets the same bytes, so tests can rely on a clip called "idle" in each of
  // them.
  for (const std::string& name : UiAnimations()) WriteDataFile(root, name, Bytes(sa));

  // Encoded with the byte order mark left to the default of LocalTextBytes, as are the font maps
  // through FontMapBytes.
  WriteDataFile(root, "Data\\Locals\\English.txt", fixtures::LocalTextBytes(UiLocalText()));
}

}  // namespace fixture::gameui
