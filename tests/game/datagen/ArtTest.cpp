// The pictures, animations and sounds the screens and the HUD open: each is
// in the data set and decodes through the reader the game uses (texmo for
// pictures, the engine's sprite loader, libsndfile for sounds), and the
// pictures cut into regions hold art where the game cuts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "SampleData.h"
#include "fennicks/datagen/DataSet.h"
#include "fixture/sprite/AtlasDevice.h"
#include "fixtures/fs/PakWriter.h"
#include "fixtures/fs/ScratchFolder.h"
#include "fixtures/sound/SoundFileWriter.h"
#include "game/hud/HudScreen.h"
#include "kengine/sprite/SpriteAnim.h"
#include "texmo/texmo.h"
#include "wine/d3d8_standin.h"

namespace {

using fennicks::datagen::FileSet;

const FileSet& Data() { return SampleData(); }

// A picture decoded by texmo into 32-bit ARGB, as the renderer asks for it.
struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  D3DFORMAT fileFormat = D3DFMT_UNKNOWN;
  std::uint32_t At(std::uint32_t x, std::uint32_t y) const { return pixels.at(std::size_t(y) * width + x); }
  static std::uint32_t Alpha(std::uint32_t p) { return p >> 24; }
  static int Channel(std::uint32_t p, int shift) { return int((p >> shift) & 0xFF); }
};

Picture Decode(const std::string& path) {
  Picture out;
  const auto it = Data().find(path);
  if (it == Data().end()) {
    ADD_FAILURE() << "missing: " << path;
    return out;
  }
  static IDirect3DDevice8* device = wine::d3d8::CreateStandInDevice();
  IDirect3DTexture8* texture = nullptr;
  D3DXIMAGE_INFO info{};
  const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
      device, it->second.data(), UINT(it->second.size()), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8,
      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &texture);
  if (FAILED(hr) || texture == nullptr) {
    ADD_FAILURE() << "texmo cannot read " << path;
    return out;
  }
  const wine::d3d8::LevelView level = wine::d3d8::Level(texture, 0);
  EXPECT_EQ(level.format, D3DFMT_A8R8G8B8) << path;
  out.width = level.width;
  out.height = level.height;
  out.fileFormat = info.Format;
  out.pixels.resize(std::size_t(level.width) * level.height);
  for (UINT y = 0; y < level.height; ++y)
    std::memcpy(&out.pixels[std::size_t(y) * level.width], level.bytes.data() + std::size_t(y) * level.pitch,
                std::size_t(level.width) * 4);
  texture->Release();
  return out;
}

bool HasInk(const Picture& p) {
  for (std::uint32_t px : p.pixels)
    if (Picture::Alpha(px) != 0) return true;
  return false;
}

TEST(DataSetArt, EveryPictureTheScreensAndTheHudOpenDecodes) {
  const std::string ui = "Data\\Gfx\\Ui\\";
  std::vector<std::string> paths = {
      ui + "arrow.tga",          ui + "FrameInGame.tga",     ui + "FrameHint.tga",   ui + "FrameHint_Ogden.tga",
      ui + "ArrowUp.tga",        ui + "ArrowRight.tga",      ui + "Comix_Bubble.tga", ui + "FrameLevelInfo.tga",
      ui + "FrameOpaque_Icon.tga", ui + "AboutFundBillboard.dds", ui + "Character_05.tga", ui + "Arrow_Map.tga"};
  for (int c = 1; c <= 4; ++c) {
    paths.push_back(ui + "Background" + std::to_string(c) + ".tga");
    paths.push_back(ui + "Character_0" + std::to_string(c) + ".tga");
    paths.push_back(ui + "Character_0" + std::to_string(c) + "_blinking.tga");
  }
  for (const char* cursor : {"Idle", "Active", "Click"}) paths.push_back(ui + "Cursors\\Cursor_" + cursor + ".tga");
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const Picture p = Decode(path);
    EXPECT_GT(p.width, 0u);
    EXPECT_TRUE(HasInk(p));
  }
}

TEST(DataSetArt, TheHudAtlasHoldsArtWhereTheHudCutsIt) {
  const Picture atlas = Decode("Data\\Gfx\\Ui\\FrameInGame.tga");
  ASSERT_EQ(atlas.width, 256u);
  ASSERT_EQ(atlas.height, 256u);
  const std::uint32_t full = atlas.At(110, 109), warning = atlas.At(110, 88), trough = atlas.At(110, 63);
  EXPECT_EQ(Picture::Alpha(full), 255u);
  EXPECT_GT(Picture::Channel(full, 8), Picture::Channel(full, 16));  // the full bar is green
  EXPECT_EQ(Picture::Alpha(warning), 255u);
  EXPECT_GT(Picture::Channel(warning, 16), Picture::Channel(warning, 8));  // the warning bar is red
  EXPECT_EQ(Picture::Alpha(trough), 255u);
  EXPECT_LT(Picture::Channel(trough, 16), 64);  // the empty trough is dark
  // The lives panel, the score bar's stretched centre texel and an artefact slot's border.
  const std::pair<std::uint32_t, std::uint32_t> drawn[] = {{150, 20}, {144, 144}, {3, 178}};
  for (const auto& [x, y] : drawn) EXPECT_GT(Picture::Alpha(atlas.At(x, y)), 0u) << x << "," << y;
  // The portraits: characters 0-3 down column 192, the rocket at (128, 192).
  for (std::uint32_t c = 0; c < 4; ++c) EXPECT_EQ(Picture::Alpha(atlas.At(224, 64 * c + 36)), 255u) << c;
  EXPECT_EQ(Picture::Alpha(atlas.At(160, 224)), 255u);
  // Between the regions nothing is drawn.
  EXPECT_EQ(Picture::Alpha(atlas.At(112, 170)), 0u);
}

// The slider is cut by texel columns: left end 1-20, middle 20-26 (tiled),
// right end 26-46, knob 45-62. The knob (the brightest ink) lies inside its
// own columns and nowhere in the track's; the track runs through the ends
// and the middle.
TEST(DataSetArt, TheSliderArtHoldsTrackAndKnobInTheColumnsTheSliderCuts) {
  const Picture art = Decode("Data\\Gfx\\Ui\\Slider.tga");
  ASSERT_EQ(art.width, 64u);
  ASSERT_GT(art.height, 0u);
  const std::uint32_t mid = art.height / 2;
  auto knobInk = [](std::uint32_t p) {
    return Picture::Alpha(p) == 255 && Picture::Channel(p, 16) > 200 && Picture::Channel(p, 8) > 160;
  };
  int knobColumns = 0;
  for (std::uint32_t x = 0; x < art.width; ++x) {
    bool knob = false;
    for (std::uint32_t y = 0; y < art.height; ++y) knob = knob || knobInk(art.At(x, y));
    if (x < 46) EXPECT_FALSE(knob) << "knob ink in track column " << x;
    if (knob) ++knobColumns;
  }
  EXPECT_GE(knobColumns, 10);  // a knob, not a speck
  EXPECT_TRUE(knobInk(art.At(53, mid)));
  for (std::uint32_t x : {10u, 19u, 20u, 23u, 25u, 30u, 40u}) EXPECT_EQ(Picture::Alpha(art.At(x, mid)), 255u) << x;
  // The tiled middle repeats without a seam: its six columns are alike.
  for (std::uint32_t x = 21; x < 26; ++x)
    for (std::uint32_t y = 0; y < art.height; ++y) EXPECT_EQ(art.At(x, y), art.At(20, y)) << x << "," << y;
}

// The cursor is drawn 64 x 64 with the pointer 18 right of and 14 below its
// corner: the arrow's tip is the topmost, leftmost ink and lies on that texel.
TEST(DataSetArt, EachCursorHasItsTipOnTheHotSpot) {
  for (const char* look : {"Idle", "Active", "Click"}) {
    SCOPED_TRACE(look);
    const Picture art = Decode(std::string("Data\\Gfx\\Ui\\Cursors\\Cursor_") + look + ".tga");
    ASSERT_EQ(art.width, 64u);
    ASSERT_EQ(art.height, 64u);
    std::uint32_t top = art.height, left = art.width;
    for (std::uint32_t y = 0; y < art.height; ++y)
      for (std::uint32_t x = 0; x < art.width; ++x)
        if (Picture::Alpha(art.At(x, y)) != 0) {
          top = std::min(top, y);
          left = std::min(left, x);
        }
    EXPECT_EQ(left, 18u);
    EXPECT_EQ(top, 14u);
    EXPECT_EQ(Picture::Alpha(art.At(18, 14)), 255u);
  }
}

// The untitled frame shows art rows 0-37 at its top and stretches row 117
// for its body: below the frame line the top must be the body's colour, or
// an untitled window wears an empty title bar. The titled cut still finds
// its line under the title in rows 40-42.
TEST(DataSetArt, TheUntitledFrameTopIsBodyBelowItsLine) {
  for (const char* name : {"FrameOpaque.tga", "FrameTransparent.tga"}) {
    SCOPED_TRACE(name);
    const Picture art = Decode(std::string("Data\\Gfx\\Ui\\") + name);
    ASSERT_EQ(art.width, 128u);
    ASSERT_EQ(art.height, 128u);
    const std::uint32_t body = art.At(64, 117);
    EXPECT_NE(Picture::Alpha(body), 0u);
    for (std::uint32_t y = 14; y < 38; ++y) EXPECT_EQ(art.At(64, y), body) << "row " << y;
    EXPECT_NE(art.At(64, 41), body);
  }
}

// A menu button shows texels 0-126 by 2-104 of its icon frame, 63 x 51: the
// border runs round that part, and nothing crosses its body.
TEST(DataSetArt, TheIconFrameLiesInThePartTheButtonShows) {
  const Picture art = Decode("Data\\Gfx\\Ui\\FrameOpaque_Icon.tga");
  ASSERT_EQ(art.width, 128u);
  ASSERT_EQ(art.height, 128u);
  const std::uint32_t body = art.At(64, 53);
  EXPECT_EQ(Picture::Alpha(body), 255u);
  for (std::uint32_t y = 12; y < 95; ++y) EXPECT_EQ(art.At(64, y), body) << "row " << y;
  for (std::uint32_t x = 10; x < 118; ++x) EXPECT_EQ(art.At(x, 53), body) << "column " << x;
  // The border: left, right, top and bottom edges inside the shown part.
  for (const auto& [x, y] : {std::pair{3u, 53u}, {124u, 53u}, {64u, 5u}, {64u, 101u}}) {
    EXPECT_EQ(Picture::Alpha(art.At(x, y)), 255u) << x << "," << y;
    EXPECT_NE(art.At(x, y), body) << x << "," << y;
  }
  // Outside it nothing is drawn.
  EXPECT_EQ(Picture::Alpha(art.At(64, 110)), 0u);
  EXPECT_EQ(Picture::Alpha(art.At(127, 53)), 0u);
}

TEST(DataSetArt, TheAboutBillboardIsDxt1WithADarkPlateUnderTheKeyLine) {
  const Picture board = Decode("Data\\Gfx\\Ui\\AboutFundBillboard.dds");
  EXPECT_EQ(board.fileFormat, D3DFMT_DXT1);
  ASSERT_EQ(board.width, 512u);
  ASSERT_EQ(board.height, 512u);
  // The page writes its white key line centred at 212/1024 of the width, 30
  // pixels above the bottom of the shown 3/4: texel (106, 365) on 800 x 600.
  const std::uint32_t plate = board.At(106, 365), page = board.At(300, 300);
  EXPECT_LT(Picture::Channel(plate, 16) + Picture::Channel(plate, 8) + Picture::Channel(plate, 0), 300);
  EXPECT_GT(Picture::Channel(page, 16) + Picture::Channel(page, 8) + Picture::Channel(page, 0), 600);
}

TEST(DataSetArt, TheLoadingSketchesAreNamedMaterialsAndTheColourUncoversFromTheBottom) {
  const std::string& materials = Data().at("Data\\Materials\\Interface.mtl");
  for (int c = 1; c <= 5; ++c) {
    const std::string name = "Character_0" + std::to_string(c);
    SCOPED_TRACE(name);
    for (const char* layer : {"_Sketch", "_Color"}) {
      const std::string material = "mtlUiLoading" + name + layer;
      const std::string file = "Data\\Gfx\\Ui\\Loading\\" + name + layer + ".png";
      EXPECT_NE(materials.find('"' + material + '"'), std::string::npos) << material;
      EXPECT_NE(materials.find('"' + file + '"'), std::string::npos) << file;
      EXPECT_TRUE(HasInk(Decode(file)));
    }
    // The loading screen lowers the alpha reference from 1 as loading goes
    // on: the colour's alpha must grow downwards down the figure's middle.
    const Picture colour = Decode("Data\\Gfx\\Ui\\Loading\\" + name + "_Color.png");
    std::uint32_t top = 0, bottom = 0;
    for (std::uint32_t y = 0; y < colour.height; ++y)
      if (std::uint32_t a = Picture::Alpha(colour.At(colour.width / 2, y)); a > 0) {
        if (top == 0) top = a;
        bottom = a;
      }
    EXPECT_GT(top, 0u);
    EXPECT_LT(top + 60, bottom);
  }
  EXPECT_NE(materials.find("fAlphaRef"), std::string::npos);
}

TEST(DataSetArt, EveryArtefactIconLoadsAsAnAnimation) {
  fixture::sprite::AtlasDevice device;
  KEngine::renderDevice = &device;
  for (std::int32_t i = 0; i < fennicks::game::kArtefactIconCount; ++i) {
    const fennicks::game::ArtefactIcon* icon = fennicks::game::FindArtefactIcon(i);
    ASSERT_NE(icon, nullptr);
    SCOPED_TRACE(icon->animation);
    const auto it = Data().find(icon->animation);
    ASSERT_NE(it, Data().end());
    KEngine::KSpriteAnimPtr anim = KEngine::MakeManaged<KEngine::KSpriteAnim>();
    ASSERT_TRUE(anim->LoadFromBytes(std::span(reinterpret_cast<const std::uint8_t*>(it->second.data()), it->second.size()),
                                    icon->animation));
    ASSERT_GE(anim->clips.Count(), 1u);
    EXPECT_GE(anim->clips[0].frameCount, 2u);  // it moves
  }
  KEngine::FreeSpriteAnims();
  KEngine::renderDevice = nullptr;
}

// The sounds the game plays by name and every file the level list names.
TEST(DataSetArt, TheSoundsDecodeAndTheLevelListNamesOnlyFilesOfTheSet) {
  fixtures::ScratchFolder scratch;
  std::vector<std::string> sounds = {"Data\\Sound\\menu_click.ogg", "Data\\Sound\\menu_blow.ogg",
                                     "Data\\Sound\\help.ogg",       "Data\\Sound\\pickup_artefact.ogg",
                                     "Data\\Sound\\pickup_life.ogg", "Data\\Music\\MainMenu.ogg",
                                     "Data\\Music\\Map.ogg"};
  const std::string& levels = Data().at("Data\\Levels.xml");
  const std::regex named("(music|file|image)=\"([^\"]+)\"");
  int listed = 0;
  for (std::sregex_iterator m(levels.begin(), levels.end(), named), end; m != end; ++m) {
    const std::string path = (*m)[2];
    ++listed;
    EXPECT_TRUE(Data().count(path)) << path;
    if ((*m)[1] == "music") sounds.push_back(path);
  }
  EXPECT_GT(listed, 0);
  for (const std::string& sound : sounds) {
    SCOPED_TRACE(sound);
    const auto it = Data().find(sound);
    ASSERT_NE(it, Data().end());
    const auto file = scratch.Path() / "sound.ogg";
    fixtures::WriteFileBytes(file, it->second);
    int channels = 0, rate = 0;
    const std::vector<float> samples = fixtures::ReadSoundFile(file, &channels, &rate);
    EXPECT_EQ(channels, 1);
    EXPECT_GT(samples.size(), std::size_t(rate) / 20);  // at least a twentieth of a second
    float peak = 0;
    for (float v : samples) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.1f);  // audible
  }
}

}  // namespace
