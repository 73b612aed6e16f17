// Sprite animation files: what a load builds (textures, pixels, rectangles,
// tags), the files it must refuse, truncation at every field, and the cache.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "fixture/sprite/AtlasDevice.h"
#include "fixture/sprite/SaWriter.h"
#include "fixtures/fs/PakWriter.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/core/Log.h"
#include "kengine/sprite/SpriteAnim.h"

namespace {

using namespace KEngine;
using namespace fixture::sprite;

class SpriteAnimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartLog((folder.Path() / "test.log").c_str());
    renderDevice = &device;
  }
  void TearDown() override {
    FreeSpriteAnims();
    renderDevice = nullptr;
  }

  KSpriteAnimPtr Load(const SaFile& file, const char* name = "test.sa") {
    return LoadBytes(BuildSa(file), name);
  }
  KSpriteAnimPtr LoadBytes(const std::vector<std::uint8_t>& bytes, const char* name = "test.sa") {
    KSpriteAnimPtr a = MakeManaged<KSpriteAnim>();
    if (!a->LoadFromBytes(bytes, name)) {
      EXPECT_EQ(a->clips.Count(), 0u);
      EXPECT_EQ(a->textures.Count(), 0u);
      return {};
    }
    return a;
  }
  void Write(const std::string& name, const SaFile& file) {
    const std::vector<std::uint8_t> bytes = BuildSa(file);
    fixtures::WriteFileBytes(folder.Path() / name, std::string(bytes.begin(), bytes.end()));
  }
  std::string LogText() const {
    const auto path = folder.Path() / "test.log";
    return std::filesystem::exists(path) ? fixtures::ReadFileBytes(path) : std::string();
  }

  fixtures::ScratchFolder folder;
  AtlasDevice device;
};

// One 8 x 4 atlas with two frames and two tags, direct colour.
SaFile TwoFrames() {
  SaFile f;
  f.tags = {"hand", "foot"};
  f.textures = {{8, 4}};
  SaFrame a = SolidFrame(0, 1, 1, 2, 2, 0);
  a.pixels = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
  a.left = -1.5f;
  a.bottom = -2.0f;
  a.right = 2.5f;
  a.top = 3.0f;
  a.tags = {{1, 2}, {-3, -4}};
  SaFrame b = SolidFrame(0, 4, 0, 4, 4, 0xFF00FF00);
  b.tags = {{5, 6}, {7, 8}};
  f.clips = {{"walk", 12, {a, b}}};
  return f;
}

TEST_F(SpriteAnimTest, DirectColourFramesLandInTheirTexture) {
  KSpriteAnimPtr a = Load(TwoFrames());
  ASSERT_TRUE(a);
  ASSERT_EQ(a->textureCount, 1u);
  ASSERT_EQ(device.textures.size(), 1u);
  const MemoryTexture& t = *device.textures[0];
  EXPECT_EQ(t.width, 8u);
  EXPECT_EQ(t.height, 4u);
  EXPECT_EQ(device.openLocks, 0);
  // Frame 0 at (1, 1), 2 x 2, rows in file order; bytes blue, green, red, alpha.
  EXPECT_EQ(t.At(1, 1), 0x11223344u);
  EXPECT_EQ(t.At(2, 1), 0x55667788u);
  EXPECT_EQ(t.At(1, 2), 0x99AABBCCu);
  EXPECT_EQ(t.At(2, 2), 0xDDEEFF00u);
  EXPECT_EQ(t.At(0, 1), 0u);
  EXPECT_EQ(t.At(3, 1), 0u);
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 4; x < 8; ++x) EXPECT_EQ(t.At(x, y), 0xFF00FF00u);

  ASSERT_EQ(a->clips.Count(), 1u);
  const KSpriteAnimClip& c = a->clips[0];
  EXPECT_EQ(c.name.View(), "walk");
  EXPECT_EQ(c.frameRate, 12u);
  ASSERT_EQ(c.frameCount, 2u);
  const KSpriteAnimFrame& f = c.frames[0];
  EXPECT_EQ(f.texture.Get(), device.textures[0]);
  ASSERT_TRUE(f.material);
  EXPECT_EQ(static_cast<MemoryMaterial*>(f.material.Get())->texture.Get(), device.textures[0]);
  EXPECT_EQ(static_cast<MemoryMaterial*>(f.material.Get())->blendMode, 1u);
  const float source[4] = {1.5f, 1.5f, 1.0f, 1.0f};
  const float quad[4] = {-1.5f, -2.0f, 2.5f, 3.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f.source[i], source[i]);
    EXPECT_EQ(f.quad[i], quad[i]);
  }
  EXPECT_EQ(c.frames[1].source[0], 4.5f);
  EXPECT_EQ(c.frames[1].source[2], 3.0f);

  EXPECT_EQ(a->FindTag("foot"), 1);
  EXPECT_EQ(a->FindTag("Foot"), -1);  // case matters
  EXPECT_EQ(a->FindTag("knee"), -1);
  EXPECT_EQ(GetTagPoint("foot", *a, 0, 0.9f), (KVec3{-3, -4, 0}));
  EXPECT_EQ(GetTagPoint("hand", *a, 0, 1.2f), (KVec3{5, 6, 0}));
  EXPECT_EQ(GetTagPoint("knee", *a, 0, 1.2f), (KVec3{}));
  // Outside the clip or its time there is nothing to read.
  EXPECT_EQ(GetTagPoint("hand", *a, 1, 0.0f), (KVec3{}));
  EXPECT_EQ(GetTagPoint("hand", *a, 0, 2.0f), (KVec3{}));
  EXPECT_EQ(GetTagPoint("hand", *a, 0, -0.5f), (KVec3{}));
}

// A palette of p + 1 entries; pixels are (index, alpha) and take the entry's
// bytes as blue, green, red. Indexes past the palette read a zeroed entry.
TEST_F(SpriteAnimTest, PalettedPixelsExpandThroughTheirPalette) {
  SaFile f;
  f.paletted = true;
  f.palette = {{0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}};
  f.textures = {{4, 1}};
  SaFrame frame = SolidFrame(0, 0, 0, 4, 1, 0);
  frame.pixels = {0x8000, 0xFF01, 0x7F02, 0x01FF};  // alpha << 8 | index
  f.clips = {{"idle", 5, {frame}}};
  KSpriteAnimPtr a = Load(f);
  ASSERT_TRUE(a);
  const MemoryTexture& t = *device.textures[0];
  EXPECT_EQ(t.At(0, 0), 0x80302010u);
  EXPECT_EQ(t.At(1, 0), 0xFF605040u);
  EXPECT_EQ(t.At(2, 0), 0x7F000000u);  // index 2: past the two entries
  EXPECT_EQ(t.At(3, 0), 0x01000000u);  // index 255

  // A count byte of 255 is 256 entries.
  f.palette.assign(256, {0, 0, 0});
  f.palette[255] = {1, 2, 3};
  a = Load(f);
  ASSERT_TRUE(a);
  EXPECT_EQ(device.textures.back()->At(3, 0), 0x01030201u);
}

TEST_F(SpriteAnimTest, EmptyClipsAndFramesLoad) {
  SaFile none;
  none.textures = {{2, 2}};
  KSpriteAnimPtr a = Load(none);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->clips.Count(), 0u);

  SaFile empty = TwoFrames();
  empty.clips.push_back({"rest", 3, {}});
  a = Load(empty);
  ASSERT_TRUE(a);
  ASSERT_EQ(a->clips.Count(), 2u);
  EXPECT_EQ(a->clips[1].frameCount, 0u);
  EXPECT_EQ(a->clips[1].frames, nullptr);

  // A frame of width 0 reads no pixels and stores -1.
  SaFile thin;
  thin.textures = {{4, 4}};
  thin.clips = {{"thin", 1, {SolidFrame(0, 4, 2, 0, 2, 0)}}};
  a = Load(thin);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->clips[0].frames[0].source[2], -1.0f);
  EXPECT_EQ(a->clips[0].frames[0].source[3], 1.0f);
}

// Texture index and rectangle decide where pixels are written; counts decide
// what is sized. Each bad value is refused before it is used.
TEST_F(SpriteAnimTest, RefusesFramesOutsideTheirTextureAndCountsPastTheFile) {
  struct Case {
    const char* what;
    std::function<void(SaFile&)> spoil;
    const char* logged;
  } cases[] = {
      {"texture index equal to the count", [](SaFile& f) { f.clips[0].frames[0].texture = 1; }, "names a texture"},
      {"texture index far past the count", [](SaFile& f) { f.clips[0].frames[0].texture = 65535; }, "names a texture"},
      {"rectangle past the right edge", [](SaFile& f) { f.clips[0].frames[0].x = 7; }, "leaves its texture"},
      {"rectangle past the bottom edge", [](SaFile& f) { f.clips[0].frames[0].y = 3; }, "leaves its texture"},
      {"rectangle x near 65535",
       [](SaFile& f) {
         SaFrame& fr = f.clips[0].frames[0];
         fr.x = 65535;
         fr.w = 2;
       },
       "leaves its texture"},
      {"rectangle wider than the texture",
       [](SaFile& f) {
         SaFrame& fr = f.clips[0].frames[0];
         fr.x = 0;
         fr.w = 9;
         fr.pixels.assign(9 * 2, 0);
       },
       "leaves its texture"},
      {"tag count past the file", [](SaFile& f) { f.tagCount = 65535; }, "tag names"},
      {"texture count past the file", [](SaFile& f) { f.textureCount = 65535; }, "textures"},
      {"clip count past the file", [](SaFile& f) { f.clipCount = 65535; }, "more clips"},
      {"frame count past the file", [](SaFile& f) { f.clips[0].frameCount = 65535; }, "more frames"},
      {"clip without a name", [](SaFile& f) { f.clips[0].name.clear(); }, "without a name"},
  };
  for (const Case& c : cases) {
    SaFile f = TwoFrames();
    c.spoil(f);
    const std::size_t logBefore = LogText().size();
    EXPECT_FALSE(Load(f)) << c.what;
    EXPECT_NE(LogText().find(c.logged, logBefore), std::string::npos) << c.what << "\n" << LogText();
  }
  // A count past the file sizes nothing: no texture was made for it.
  device.texturesCreated = 0;
  SaFile f = TwoFrames();
  f.textureCount = 65535;
  EXPECT_FALSE(Load(f));
  EXPECT_EQ(device.texturesCreated, 0);
}

TEST_F(SpriteAnimTest, EveryTruncationFails) {
  for (bool paletted : {false, true}) {
    SaFile f = TwoFrames();
    if (paletted) {
      f.paletted = true;
      f.palette = {{1, 2, 3}, {4, 5, 6}};
      for (SaFrame& fr : f.clips[0].frames)
        for (std::uint32_t& p : fr.pixels) p &= 0xFF01;
    }
    f.clips.push_back({"rest", 3, {}});
    const std::vector<std::uint8_t> whole = BuildSa(f);
    ASSERT_TRUE(LoadBytes(whole));
    const std::vector<std::size_t> starts = SaFieldStarts(f);
    ASSERT_GT(starts.size(), 20u);
    for (std::size_t cut : starts) {
      // Inside the field as well as at its start.
      for (std::size_t at : {cut, cut + 1}) {
        if (at >= whole.size()) continue;
        const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at));
        EXPECT_FALSE(LoadBytes(part)) << "cut at " << at << " of " << whole.size() << (paletted ? " (paletted)" : "");
      }
    }
  }
  // Nothing locked is left locked.
  EXPECT_EQ(device.openLocks, 0);
}

TEST_F(SpriteAnimTest, DeviceFailures) {
  // No texture: logged, the load fails.
  device.failTexturesAfter = 0;
  EXPECT_FALSE(Load(TwoFrames()));
  EXPECT_NE(LogText().find("KSpriteAnim::LoadAnimated(): Can not create texture.\r\n"), std::string::npos);
  device.failTexturesAfter = -1;
  // No material: kept as null, frames draw without one.
  device.failMaterials = true;
  KSpriteAnimPtr a = Load(TwoFrames());
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->clips[0].frames[0].material);
  device.failMaterials = false;
  // A texture smaller than asked for would put rectangles outside its memory.
  device.shrink = 1;
  EXPECT_FALSE(Load(TwoFrames()));
  device.shrink = 0;
  // A texture that cannot be locked.
  device.failLocks = true;
  EXPECT_FALSE(Load(TwoFrames()));
  device.failLocks = false;
  // No renderer at all.
  renderDevice = nullptr;
  EXPECT_FALSE(Load(TwoFrames()));
}

// A texture entry the device refuses: besides the engine's own line, which
// names no file, a line names the file, the entry and the size it asked for.
TEST_F(SpriteAnimTest, ARefusedTextureNamesTheFile) {
  struct Case {
    const char* what;
    std::vector<SaFile::Texture> textures;
    const char* named;
  } cases[] = {
      {"the only texture too wide", {{65535, 4}},
       "KSpriteAnim::LoadAnimated('Data\\Gfx\\hero.sa'): texture 1 of 1, 65535 x 4 pixels, was refused by the "
       "device.\r\n"},
      {"the second texture too tall", {{8, 4}, {4, 5000}},
       "KSpriteAnim::LoadAnimated('Data\\Gfx\\hero.sa'): texture 2 of 2, 4 x 5000 pixels, was refused by the "
       "device.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaFile f = TwoFrames();
    f.textures = c.textures;
    const std::size_t before = LogText().size();
    EXPECT_FALSE(Load(f, "Data\\Gfx\\hero.sa"));
    const std::string log = LogText().substr(before);
    const std::size_t engineLine = log.find("KSpriteAnim::LoadAnimated(): Can not create texture.\r\n");
    ASSERT_NE(engineLine, std::string::npos) << log;
    EXPECT_NE(log.find(c.named, engineLine), std::string::npos) << log;
  }
}

TEST_F(SpriteAnimTest, EmptyTagNameIsLoggedAndLoads) {
  SaFile f = TwoFrames();
  f.tags[1].clear();
  KSpriteAnimPtr a = Load(f, "odd.sa");
  ASSERT_TRUE(a);
  EXPECT_NE(LogText().find("KSpriteAnim::LoadAnimated('odd.sa'): Empty tag name.\r\n"), std::string::npos);
  EXPECT_EQ(a->FindTag(""), 1);
}

TEST_F(SpriteAnimTest, CacheByLowerCasedName) {
  Write("Hero.sa", TwoFrames());
  EXPECT_FALSE(GetSpriteAnim(nullptr));
  // The file is opened with the letters of the first request.
  KSpriteAnimPtr a = GetSpriteAnim("Hero.sa");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name.View(), "hero.sa");
  EXPECT_EQ(GetSpriteAnim("HERO.SA").Get(), a.Get());
  EXPECT_EQ(SpriteAnimCacheCount(), 1u);
  EXPECT_EQ(device.texturesCreated, 1);

  // A failed load is logged, not cached, and tried again next time.
  EXPECT_FALSE(GetSpriteAnim("later.sa"));
  EXPECT_NE(LogText().find("KSpriteAnim::LoadAnimated(): Couldn't load animation file 'later.sa'.\r\n"),
            std::string::npos);
  EXPECT_EQ(lastError, 1);
  EXPECT_EQ(SpriteAnimCacheCount(), 1u);
  Write("later.sa", TwoFrames());
  EXPECT_TRUE(GetSpriteAnim("later.sa"));
  EXPECT_EQ(SpriteAnimCacheCount(), 2u);
  EXPECT_FALSE(GetSpriteAnim(""));

  // Emptying the cache leaves held animations alive; the next request loads anew.
  FreeSpriteAnims();
  EXPECT_EQ(SpriteAnimCacheCount(), 0u);
  EXPECT_TRUE(a.IsAlive());
  EXPECT_EQ(a->cacheLink.list, nullptr);
  KSpriteAnimPtr b = GetSpriteAnim("Hero.sa");
  ASSERT_TRUE(b);
  EXPECT_NE(b.Get(), a.Get());

  // An animation destroyed while cached leaves the cache.
  Destroy(b.Get());
  EXPECT_EQ(SpriteAnimCacheCount(), 0u);
}

}  // namespace
