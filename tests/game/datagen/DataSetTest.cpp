/*
 * Checks the generated game data set in memory against what the engine and the screens need from
 * it. The tests share one lazily built file set, keyed by backslash paths, and look into it at
 * several depths: names and text keys, script classes, font sheets, logotype settings and archive
 * contents. Where the engine has its own reader, the bytes go through that reader, so the script
 * loader, the font scanner and the archive code judge the data. The script program and the open
 * archives are global engine state, so the tests that load them also release them at their end.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "fennicks/datagen/DataSet.h"
#include "fixture/gameui/GameUiData.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/font/FontSheet.h"
#include "kengine/fs/Pak.h"
#include "kengine/fs/Stream.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"

namespace {

using fennicks::datagen::FileSet;

// The set is built on the first call and kept until the program ends, so references into it taken
// by the tests stay valid.
const FileSet& Data() {
  static const FileSet files = fennicks::datagen::MakeDataSet();
  return files;
}

bool Has(const std::string& path) { return Data().count(path) != 0; }

// The English texts as narrow keys (the file is UTF-16LE with a mark; keys are ASCII).
std::set<std::string> TextKeys() {
  const std::string& bytes = Data().at("Data\\Locals\\English.txt");
  std::string text;
  // Starting at 2 skips the byte order mark. Each pair is low byte, then high byte: 41 00 gives
  // 'A', while 10 04 has a non-zero high byte and becomes '?'. Texts may therefore be garbled, but
  // ASCII keys, tabs and line feeds survive.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += bytes[i + 1] == 0 ? bytes[i] : '?';
  std::set<std::string> keys;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // The key is what stands before the first tab, and a line without a tab adds nothing. A last
    // line without a line feed is still read, because the loop is left only after this step.
    if (const std::size_t tab = line.find('\t'); tab != std::string::npos) keys.insert(line.substr(0, tab));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return keys;
}

TEST(DataSet, HoldsEveryFileAndTextTheStartUpAndTheScreensReadByName) {
  for (const char* path : {"Scripts.prg", "Data\\Settings.xml", "Data\\Levels.xml", "Data\\Locals\\English.txt",
                           "Data\\Music\\MainMenu.ogg", "Data\\Music\\Map.ogg", "Data\\Sound\\pickup_artefact.ogg",
                           "Data\\Levels\\worldmap.lvl", "Data\\Gfx\\Ui\\Fonts\\debug.tga",
                           "Data\\Gfx\\Ui\\Fonts\\debug.map"})
    EXPECT_TRUE(Has(path)) << path;
  // The screen framework's own list of what it reads.
  for (const auto& image : fixture::gameui::UiImages()) EXPECT_TRUE(Has(image.path)) << image.path;
  for (const auto& animation : fixture::gameui::UiAnimations()) EXPECT_TRUE(Has(animation)) << animation;
  for (const auto& sound : fixture::gameui::UiSounds()) EXPECT_TRUE(Has(sound)) << sound;
  for (const auto& font : fixture::gameui::UiFonts()) {
    EXPECT_TRUE(Has("Data\\Gfx\\Ui\\Fonts\\" + font.name + ".tga")) << font.name;
    EXPECT_TRUE(Has("Data\\Gfx\\Ui\\Fonts\\" + font.name + ".map")) << font.name;
  }
  // All material files are joined and searched for the name with its quotes, so a longer name that
  // merely contains it does not count.
  std::string materials;
  for (const auto& [path, bytes] : Data())
    if (path.starts_with("Data\\Materials\\")) materials += bytes;
  for (const auto& material : fixture::gameui::UiMaterials())
    EXPECT_NE(materials.find('"' + material.name + '"'), std::string::npos) << material.name;
  const std::set<std::string> keys = TextKeys();
  for (const auto& text : fixture::gameui::UiTexts()) EXPECT_TRUE(keys.count(text.key)) << text.key;
  EXPECT_TRUE(keys.count("GAME_TITLE"));
}

TEST(DataSet, TheProgramDeclaresTheGameClassesAndEnoughNatives) {
  const std::string& bytes = Data().at("Scripts.prg");
  using KEngine::Script::program;
  ASSERT_TRUE(KEngine::Script::LoadProgramFromMemory(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 415));
  EXPECT_GE(program.natives.size(), 416u);
  auto find = [](const char* name) { return KEngine::Script::KClass::Find(name); };
  struct Expect {
    const char* cls;
    const char* base;
    const char* variable;  // one the native side reads, declared here or up the chain
  } expected[] = {
      {"ClassPlayer", "ClassSprite", "Lifes"},
      {"ClassPlayerCharacter", "ClassPlayer", "vWalkerPosition"},
      {"ClassPlayerRocket", "ClassPlayer", "movingSpeedModifier"},
      {"ClassWorldMapPin", "ClassSprite", "Material"},
      {"ClassWorldMapWaypoint", "ClassSprite", "bvMax"},
      {"ClassLadder", "ClassSprite", "Position"},
      {"ClassVertLadder", "ClassSprite", "WayPoints"},
      {"ClassRopeLadder", "ClassSprite", "pendulumR"},
      {"ClassHorizontalRope", "ClassSprite", "bodyXY"},
      {"ClassFlora", "ClassSprite", "swingFrequency"},
      {"ClassStoryScript", "ClassSprite", "customCameraPositionY"},
      {"ClassStripe", "ClassEntity", "EndPoint"},
      {"ClassGuiParticleSystem", "ClassObject", "PositionOnScreen"},
      {"ClassLevelInfo", "ClassObject", "ScaleZ"},
      {"ClassTexture", "ClassMaterial", "Texture"},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.cls);
    const KEngine::Script::KClass* c = find(e.cls);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->base, nullptr);
    EXPECT_EQ(c->base->name, KEngine::KString(e.base));
    EXPECT_NE(c->FindVariable(e.variable), nullptr);
  }
  // Dynamic arrays can be resized: their resize function exists.
  EXPECT_GE(find("ClassVertLadder")->GetVarSetSize("WayPoints"), 0);
  // The loaded program is global, so it is cleared for the tests that follow: first the scripts,
  // then the program itself.
  KEngine::Script::ShutdownScripts();
  program.Reset();
}

// The font's glyph boxes as the engine scans them from the sheet, and its map.
struct ScannedFont {
  std::vector<std::uint32_t> pixels;  // top row first
  std::uint32_t width = 0, height = 0, glyphHeight = 0;
  // 32 is no upper limit: the fonts tested below scan to 161 glyphs.
  KEngine::KArray<KEngine::Glyph> glyphs{32};
  KEngine::CharBuckets buckets;

  // The sheet is scanned before the map is parsed, because the parser is given the number of
  // glyphs found.
  explicit ScannedFont(const std::string& name) {
    const std::string& tga = Data().at("Data\\Gfx\\Ui\\Fonts\\" + name + ".tga");
    // Going through uint8_t keeps bytes of 0x80 and above from being sign-extended where char is
    // signed: 0xFF must give 255, not 0xFFFFFFFF.
    const auto byte = [&](std::size_t i) { return std::uint32_t(std::uint8_t(tga.at(i))); };
    width = byte(12) | byte(13) << 8;
    height = byte(14) | byte(15) << 8;
    pixels.resize(std::size_t(width) * height);
    for (std::uint32_t stored = 0; stored < height; ++stored)  // bottom row first
      for (std::uint32_t x = 0; x < width; ++x) {
        // The pixels follow the 18-byte TGA header at 4 bytes each. Stored row 0 is the bottom
        // one, so in a sheet 64 rows high it lands in row 63.
        const std::size_t at = 18 + (std::size_t(stored) * width + x) * 4;
        // The file's order of blue, green, red, alpha puts alpha in the top byte, which Inked
        // relies on.
        pixels[std::size_t(height - 1 - stored) * width + x] =
            byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
      }
    EXPECT_EQ(KEngine::ScanFontSheet(pixels, width, width, height, &glyphHeight, glyphs), KEngine::FontScan::kOk);
    const std::string& map = Data().at("Data\\Gfx\\Ui\\Fonts\\" + name + ".map");
    EXPECT_EQ(KEngine::ParseFontMap(std::span(reinterpret_cast<const std::uint8_t*>(map.data()), map.size()),
                                    glyphs.Count(), buckets),
              KEngine::FontMap::kOk);
  }
  // Buckets are chosen by the low byte alone, so 'Q' (0x51) and U+0451 share one and the full
  // character must be compared. A character without an entry gives -1.
  int GlyphOf(char16_t c) const {
    if (const auto& bucket = buckets[c & 0xFF])
      for (const KEngine::CharGlyph& entry : *bucket)
        if (entry.character == c) return entry.glyph;
    return -1;
  }
  // The index must be that of a scanned glyph, so a -1 from GlyphOf may not be passed on. One
  // pixel with non-zero alpha inside the box is enough.
  bool Inked(int glyph) const {
    const KEngine::Glyph& g = glyphs[std::uint32_t(glyph)];
    for (std::int32_t y = g.y; y < g.y + g.height; ++y)
      for (std::int32_t x = g.x; x < g.x + g.width; ++x)
        if (pixels[std::size_t(y) * width + std::size_t(x)] >> 24) return true;
    return false;
  }
};

TEST(DataSet, EveryFontCharacterHasAGlyphOfItsOwn) {
  for (const char* name : {"Title", "Normal"}) {
    SCOPED_TRACE(name);
    const ScannedFont font(name);
    // Printable ASCII (95), then Yo and yo, then the 64 letters from A to ya.
    EXPECT_EQ(font.glyphs.Count(), 161u);
    // ASCII glyphs are the code less 32, so 'A' is 65 - 32 = 33. The two Yo letters take 95 and
    // 96, and U+0410 to U+044F run from 97 to 97 + 63 = 160, the last of the 161.
    const std::pair<char16_t, int> expected[] = {
        {u' ', 0}, {u'!', 1}, {u'A', 33}, {u'a', 65}, {u'~', 94}, {u'\u0401', 95}, {u'\u0451', 96},
        {u'\u0410', 97}, {u'\u044F', 160}};
    for (auto [c, glyph] : expected) EXPECT_EQ(font.GlyphOf(c), glyph) << int(c);
    EXPECT_FALSE(font.Inked(0));  // the space
    EXPECT_TRUE(font.Inked(33));
    EXPECT_NE(font.glyphs[33].width, font.glyphs[1].width);  // 'A' is wider than '!'
  }
}

// The main menu writes its welcome line in "Title" at H - 75 and places the
// Profiles button at H - 50: a line of the font fits in those 25 units.
TEST(DataSet, ALineOfTheTitleFontFitsAboveTheProfilesButton) {
  const ScannedFont title("Title");
  // A height of 0 would pass the upper limit too, so it is ruled out first.
  EXPECT_GT(title.glyphHeight, 0u);
  EXPECT_LE(title.glyphHeight, 25u);
}

// The backdrop draws the game's logo (mtlUiGameLogo) behind every page; the
// settings' logotypes are drawn by the main menu besides, so none of them may
// be that logo again. Each names a material of the interface or a picture.
TEST(DataSet, TheLogotypesAreNotTheGameLogoAgain) {
  const std::string& settings = Data().at("Data\\Settings.xml");
  const std::size_t open = settings.find("<Logotypes>"), close = settings.find("</Logotypes>");
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  // Only the logotype section is searched, so images named elsewhere in the settings are not
  // counted.
  const std::string list = settings.substr(open, close - open);
  const std::string& materials = Data().at("Data\\Materials\\Interface.mtl");
  const std::regex image("<Image name=\"([^\"]*)\"");
  int count = 0;
  for (auto it = std::sregex_iterator(list.begin(), list.end(), image); it != std::sregex_iterator(); ++it, ++count) {
    const std::string name = (*it)[1];
    SCOPED_TRACE(name);
    EXPECT_NE(name, "mtlUiGameLogo");
    // This also catches a picture whose path contains the logo's name, which the exact comparison
    // lets through.
    EXPECT_EQ(name.find("GameLogo"), std::string::npos);
    EXPECT_TRUE(Has(name) || materials.find("\"" + name + "\"") != std::string::npos);
  }
  // Without a match the loop checks nothing, so an empty list or a changed tag layout has to fail
  // here.
  EXPECT_GT(count, 0);
}

TEST(DataSet, TheArchiveHoldsTheSameBytesAsTheLooseFiles) {
  fixtures::ScratchFolder scratch;
  fennicks::datagen::WriteDataSet(scratch.Path(), Data(), {.looseFiles = false, .pak = true});
  EXPECT_TRUE(std::filesystem::exists(scratch.Path() / "Scripts.prg"));  // always loose
  EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "Data" / "Settings.xml"));
  KEngine::LoadPakFiles(KEngine::KString("Data"));
  std::size_t members = 0;
  for (const auto& [path, bytes] : Data()) {
    // Files outside Data, such as the scripts, are not expected in the archive and stay out of the
    // count.
    if (!path.starts_with("Data\\")) continue;
    ++members;
    auto member = KEngine::OpenPakMember(KEngine::KString(path.c_str()));
    ASSERT_NE(member, nullptr) << path;
    std::string read(bytes.size(), '\0');
    EXPECT_EQ(member->Read(read.data(), static_cast<std::int64_t>(read.size())), static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(read, bytes) << path;
  }
  // Each expected member was found above, so equal counts mean the archive holds nothing besides
  // them.
  EXPECT_EQ(KEngine::PakMembers().size(), members);
  // The archives are closed before the scratch folder goes out of scope.
  KEngine::UnloadPakFiles();
}

}  // namespace
