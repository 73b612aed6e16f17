// What the device reads and writes: images through texmo with Windows paths,
// "Render.log", and frames saved as PNG (read back by libpng's own decoder).
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>
#include "DrawFixture.h"
#include "crt/codepage.h"
#include "fixtures/fs/HostNames.h"
#include "fixtures/fs/PakWriter.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/fs/Pak.h"
#include "support/texmo/ImageFiles.h"

using namespace KEngine;
using namespace prismel_test;

namespace {

using DeviceFiles = DrawTest;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(DeviceFiles, LoadTextureReadsImagesThroughWindowsPaths) {
  fixtures::ScratchFolder folder;
  // 3 x 2, top row first: red, green, blue / half-clear white, black, clear.
  const std::vector<Argb> pixels = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu, 0xFF000000u, 0x00000000u};
  texmo_test::TgaHeader h;
  h.width = 3;
  h.height = 2;
  WriteFile(folder.Path() / "Data" / "Gfx" / "Tiles.tga", texmo_test::WriteTga(h, texmo_test::TgaPixels(pixels, 3, 2, 32, true)));
  auto texture = device->LoadTexture("data\\GFX\\tiles.TGA");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->GetWidth(), 3u);
  EXPECT_EQ(texture->GetHeight(), 2u);
  std::int32_t pitch = 0;
  const std::uint32_t* p = texture->Lock(nullptr, &pitch);
  EXPECT_EQ(pitch, 12);
  for (std::size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(p[i], pixels[i]) << i;
  texture->Unlock();
  // And it draws what it holds: the top-left texel over the left third.
  auto m = Material(texture, 0);
  Frame([&](RenderCanvas* c) {
    const float quad[8] = {0, 0, 48, 32, 0, 0, 1, 1};
    const float white[4] = {1, 1, 1, 1};
    c->DrawQuads(m.Get(), white, 1, quad);
  });
  EXPECT_TRUE(Near(At(8, 8), 0xFFFF0000u));
  EXPECT_TRUE(Near(At(40, 24), 0x000000u | 0xFF000000u));  // bottom right texel: clear, written as it is
  EXPECT_FALSE(device->LoadTexture("Data\\Gfx\\Missing.tga"));
  WriteFile(folder.Path() / "Bad.tga", {1, 2, 3});
  EXPECT_FALSE(device->LoadTexture("Bad.tga"));
  EXPECT_FALSE(device->LoadTexture(""));
  const std::string log = Slurp(logPath);
  EXPECT_NE(log.find("LoadTexture 'data\\GFX\\tiles.TGA': 3 x 2"), std::string::npos) << log;
  EXPECT_NE(log.find("LoadTexture 'Bad.tga': cannot read the image"), std::string::npos) << log;
}

// Images come through the program's file layer: a pak member when there is
// no loose file, the loose file first when both exist. Without the reader the
// program hands over, the device loads no image at all.
TEST_F(DeviceFiles, LoadTextureReadsThroughTheProgramsFileLayer) {
  fixtures::ScratchFolder folder;
  const auto tga = [](std::uint32_t argb) {
    texmo_test::TgaHeader h;
    h.width = 2;
    h.height = 1;
    const std::vector<Argb> pixels = {argb, argb};
    return texmo_test::WriteTga(h, texmo_test::TgaPixels(pixels, 2, 1, 32, true));
  };
  const auto bytes = [](const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); };
  fixtures::WritePak(folder.Path() / "Data" / "art.pak",
                     {{"Gfx\\Packed.tga", bytes(tga(0xFF00FF00u))}, {"Gfx\\Both.tga", bytes(tga(0xFF0000FFu))}});
  WriteFile(folder.Path() / "Data" / "Gfx" / "Both.tga", tga(0xFFFF0000u));
  std::filesystem::create_directories(folder.Path() / "Data" / "Gfx" / "Folder.tga");
  LoadPakFiles(KString("Data"));
  const auto firstTexel = [&](const char* name) -> std::uint32_t {
    auto texture = device->LoadTexture(name);
    if (!texture) return 0;
    std::int32_t pitch = 0;
    const std::uint32_t texel = texture->Lock(nullptr, &pitch)[0];
    texture->Unlock();
    return texel;
  };
  EXPECT_EQ(firstTexel("Data\\Gfx\\Packed.tga"), 0xFF00FF00u);  // only in the pak
  EXPECT_EQ(firstTexel("data\\gfx\\both.TGA"), 0xFFFF0000u);    // the loose file wins
  EXPECT_EQ(firstTexel("Data\\Gfx\\Folder.tga"), 0u);
  EXPECT_EQ(firstTexel("Data\\Gfx\\Absent.tga"), 0u);

  auto setReader = reinterpret_cast<SetFileReaderFn>(reinterpret_cast<void*>(GetProcAddress(PrismelModule(), "SetFileReader")));
  ASSERT_NE(setReader, nullptr);
  setReader(nullptr);
  EXPECT_FALSE(device->LoadTexture("Data\\Gfx\\Packed.tga"));
  setReader(&ReadFileForRenderer);
  UnloadPakFiles();

  const std::string log = Slurp(logPath);
  for (const char* line : {"LoadTexture 'Data\\Gfx\\Packed.tga': 2 x 1\n", "LoadTexture 'Data\\Gfx\\Folder.tga': cannot be read\n",
                           "LoadTexture 'Data\\Gfx\\Absent.tga': not found\n",
                           "LoadTexture 'Data\\Gfx\\Packed.tga': no file reader was handed to the plug-in\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(DeviceFiles, RenderLogHasTheDeviceTheModesAndTheStats) {
  device->SetMode(800, 600, 32, 0, RenderDevice::kModeDefault | RenderDevice::kFullscreen);
  device->Render(nullptr, nullptr, nullptr, {}, nullptr);
  RenderStats stats{};
  device->GetStats(&stats);
  ASSERT_EQ(stats.count, 4);
  EXPECT_STREQ(stats.lines[0], "Frames: 1");
  const std::string log = Slurp(logPath);
  EXPECT_EQ(log.rfind("Device: SDL2 renderer 'software', headless\nMode: 640 x 480, windowed\n", 0), 0u) << log;
  EXPECT_NE(log.find("Mode: 64 x 64 x 32, windowed\nMode: 800 x 600 x 32, fullscreen\nFrames: 1\n"), std::string::npos) << log;
}

// The program names "Render.log" by a Windows path in the code page, as it
// names every file of the user folder: the log lands in the folder the host
// holds under that name (letters matched without regard to case, host bytes
// the code page lacks in their escaped form). A person reads it on this host:
// file names from the game are written as UTF-8, and host text (the
// screenshot's path from the environment) as the host spells it.
TEST(RenderLog, LandsInTheHostFolderOfItsWindowsPathAndHoldsUtf8) {
  fixtures::ScratchFolder scratch;
  struct Case {
    std::string what;
    std::string hostFolder;
    std::string windowsFolder;  // as the program names it
    std::string shownFolder;    // the same name in the log
    std::string shownHost;      // the host's name in the log
  };
  std::vector<Case> cases = {
      // Fe-en-en-i-ka-es, named in lower case: D4 E5 ED ED E8 EA F1 and F4 ...
      {"Cyrillic in another case", "\xD0\xA4\xD0\xB5\xD0\xBD\xD0\xBD\xD0\xB8\xD0\xBA\xD1\x81",
       "\xF4\xE5\xED\xED\xE8\xEA\xF1", "\xD1\x84\xD0\xB5\xD0\xBD\xD0\xBD\xD0\xB8\xD0\xBA\xD1\x81",
       "\xD0\xA4\xD0\xB5\xD0\xBD\xD0\xBD\xD0\xB8\xD0\xBA\xD1\x81"},
      // u with diaeresis is not in the code page: its two UTF-8 bytes escaped.
      {"a letter the code page lacks", "Fennicks-\xC3\xBC", "Fennicks-\x98" "c3\x98" "bc", "Fennicks-\xC3\xBC",
       "Fennicks-\xC3\xBC"},
  };
  // Every kind of host name, in its lossless form as the system hands it over;
  // a byte that is no UTF-8 shows as U+FFFD (EF BF BD).
  for (const fixtures::HostName& row : fixtures::HostNames()) {
    if (!row.namesake.empty()) continue;
    std::string shown = row.name;
    if (std::string_view(row.label) == "not_utf8") shown.replace(shown.find('\xE4'), 1, "\xEF\xBF\xBD");
    cases.push_back({row.label, row.name, crt::HostToCodePage(row.name), shown, shown});
  }
  // Ka-a-er-te-a (a map) in the code page and in UTF-8.
  const std::string picture = "\xCA\xE0\xF0\xF2\xE0.tga";
  const std::string pictureShown = "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.tga";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path folder = scratch.Path() / c.hostFolder;
    std::filesystem::create_directories(folder);
    const std::string shotName = "\xD0\x9A\xD0\xB0\xD0\xB4\xD1\x80.png";  // Ka-a-de-er
    const std::filesystem::path shot = folder / shotName;
    ASSERT_EQ(setenv("PRISMEL_SCREENSHOT", shot.c_str(), 1), 0);
    PrismelJournal().Clear();
    RenderDevice* device = CreatePrismelDevice();
    ASSERT_NE(device, nullptr);
    KAppParams params{&defaultAllocator, nullptr, nullptr, 0, nullptr};
    ASSERT_TRUE(device->Init(&params, (c.windowsFolder + "\\Render.log").c_str()));
    const std::string name = c.windowsFolder + "\\" + picture;
    EXPECT_FALSE(device->LoadTexture(name.c_str()));
    device->Render(nullptr, nullptr, nullptr, {}, nullptr);
    device->Release();
    unsetenv("PRISMEL_SCREENSHOT");
    EXPECT_EQ(PrismelJournal().liveObjects, 0);
    PrismelJournal().Clear();
    const std::string log = Slurp((folder / "Render.log").string());
    EXPECT_EQ(log.rfind("Device: SDL2 renderer 'software', headless\n", 0), 0u) << log;
    const std::string notFound = "LoadTexture '" + c.shownFolder + "\\" + pictureShown + "': not found\n";
    EXPECT_NE(log.find(notFound), std::string::npos) << log;
    const std::string shotShown = (scratch.Path() / c.shownHost / shotName).string();
    EXPECT_NE(log.find("Screenshot '" + shotShown + "': saved\n"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(shot));
  }
}

TEST_F(DeviceFiles, FrameSavedAsPngReadsBackWithLibpng) {
  Frame([](RenderCanvas* c) {
    const float half[4] = {0, 1, 0, 0.5f};
    c->FillRect(0, 0, 64, 32, half);
  });
  auto save = reinterpret_cast<PrismelSavePngFn>(reinterpret_cast<void*>(GetProcAddress(PrismelModule(), "PrismelSavePng")));
  ASSERT_NE(save, nullptr);
  const std::string path = "/tmp/fennicks-frame-" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(save(path.c_str(), journal().frame.data(), journal().frameWidth, journal().frameHeight));
  const std::string file = Slurp(path);
  std::remove(path.c_str());
  unsigned w = 0, h = 0;
  const auto pixels = texmo_test::DecodePngArgb({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()}, &w, &h);
  ASSERT_EQ(w, 64u);
  ASSERT_EQ(h, 64u);
  EXPECT_TRUE(Near(pixels[10 * 64 + 10], 0xFF008000u, 1));  // green 128 over black
  EXPECT_TRUE(Near(pixels[50 * 64 + 10], kBlack));
  EXPECT_FALSE(save("/nonexistent-folder/x.png", journal().frame.data(), 64, 64));
}

}  // namespace
