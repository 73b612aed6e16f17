// The creation exports: the format check, the decisions on size, levels and
// format, the hand-over of the texture, and creation from a file on disk.
#include <filesystem>
#include <fstream>

#include "TextureFixture.h"

namespace texmo_test {
namespace {

using Creation = TextureTest;
using Check = TextureTest;

Bytes Tga32(unsigned w, unsigned h) {
  TgaHeader hd;
  hd.width = std::uint16_t(w);
  hd.height = std::uint16_t(h);
  return WriteTga(hd, TgaPixels(Gradient(w, h), w, h, 32, true));
}

Bytes Tga24(unsigned w, unsigned h) {
  TgaHeader hd;
  hd.width = std::uint16_t(w);
  hd.height = std::uint16_t(h);
  hd.depth = 24;
  hd.descriptor = 0x20;
  return WriteTga(hd, TgaPixels(Gradient(w, h, false), w, h, 24, true));
}

// The format pointer is both input and output: an unsuited format is replaced, and the device is
// asked about the replacement. R8G8B8 comes back as X8R8G8B8 and P8 as A8R8G8B8, while DXT3 and
// R5G6B5 stay as given.
TEST_F(Check, PreferredFormatsAreWrittenBackAndChecked) {
  const struct {
    D3DFORMAT given, checked;
  } cases[] = {{D3DFMT_R8G8B8, D3DFMT_X8R8G8B8},
               {D3DFMT_G16R16, D3DFMT_X8R8G8B8},
               {D3DFMT_P8, D3DFMT_A8R8G8B8},
               {D3DFMT_DXT3, D3DFMT_DXT3},
               {D3DFMT_R5G6B5, D3DFMT_R5G6B5}};
  // The adapter format in the logged check must be this display format in every case, while the
  // checked format changes.
  Behaviour().displayFormat = D3DFMT_R5G6B5;
  for (const auto& c : cases) {
    D3DFORMAT f = c.given;
    EXPECT_EQ(D3DXCheckTextureRequirements(device, nullptr, nullptr, nullptr, 1, &f, D3DPOOL_MANAGED), D3D_OK);
    EXPECT_EQ(f, c.checked);
    const auto& call = wine::d3d8::Log(device).checkDeviceFormat.back();
    EXPECT_EQ(call.adapter, 0u);
    EXPECT_EQ(call.deviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(call.adapterFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(call.usage, 1u);
    EXPECT_EQ(call.type, D3DRTYPE_TEXTURE);
    EXPECT_EQ(call.checkFormat, c.checked);
  }
}

// The device settings add up through the test. The refused format is still in force when the
// display mode fails, yet the result changes from not available to invalid call, so the mode is
// fetched before the format is checked. The E_FAIL itself is not passed on.
TEST_F(Check, FailuresAndTheirResults) {
  D3DFORMAT f = D3DFMT_R8G8B8;
  EXPECT_EQ(D3DXCheckTextureRequirements(nullptr, nullptr, nullptr, nullptr, 0, &f, D3DPOOL_MANAGED),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCheckTextureRequirements(device, nullptr, nullptr, nullptr, 0, nullptr, D3DPOOL_MANAGED),
            D3DERR_INVALIDCALL);
  Behaviour().refusedFormats = {D3DFMT_X8R8G8B8};
  EXPECT_EQ(D3DXCheckTextureRequirements(device, nullptr, nullptr, nullptr, 0, &f, D3DPOOL_MANAGED),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(f, D3DFMT_X8R8G8B8);  // written back before the check
  Behaviour().displayModeResult = E_FAIL;
  EXPECT_EQ(D3DXCheckTextureRequirements(device, nullptr, nullptr, nullptr, 0, &f, D3DPOOL_MANAGED),
            D3DERR_INVALIDCALL);
  Behaviour().getDirect3DResult = E_FAIL;
  EXPECT_EQ(D3DXCheckTextureRequirements(device, nullptr, nullptr, nullptr, 0, &f, D3DPOOL_MANAGED),
            D3DERR_INVALIDCALL);
}

// A 24-bit file becomes X8R8G8B8 if the device takes that format. A refusal is no error for
// creation: the texture falls back to the file's own R8G8B8.
TEST_F(Creation, CheckedFormatIsUsedOnlyWhenTheDeviceAcceptsIt) {
  ASSERT_EQ(Create(Tga24(3, 2)), D3D_OK);
  EXPECT_EQ(View(0).format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(Pixels(), Gradient(3, 2, false));
  Behaviour().refusedFormats = {D3DFMT_X8R8G8B8};
  ASSERT_EQ(Create(Tga24(3, 2)), D3D_OK);
  EXPECT_EQ(View(0).format, D3DFMT_R8G8B8);
  // An R8G8B8 pixel lies in memory as blue, green, red, so the 3 x 2 level is 18 bytes.
  Bytes bgr;
  for (Argb p : Gradient(3, 2, false)) PutBytes(bgr, Bytes{BYTE(Blue(p)), BYTE(Green(p)), BYTE(Red(p))});
  EXPECT_EQ(LevelBytes(0), bgr);
}

// A side of 0 takes the file's size. Asking for a chain rounds such sides up to powers of two, 100
// x 60 to 128 x 64, but the level count follows the file: 100, 50, 25, 12, 6, 3, 1 is seven, where
// 128 would give eight. Likewise 40 levels on an 8 x 8 file come down to four. The last row asks
// for half the file's size and gets the full size.
TEST_F(Creation, SizesAndLevels) {
  struct {
    const char* name;
    unsigned fileW, fileH;
    CreateArgs args;
    UINT width, height, levels;
  } cases[] = {
      {"file's size, one level", 100, 60, {0, 0, 1}, 100, 60, 1},
      {"full chain of a non-power-of-two file", 100, 60, {0, 0, 0}, 128, 64, 7},
      {"D3DX_DEFAULT sides and levels", 100, 60, {D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT}, 128, 64, 7},
      {"levels capped by the file's chain", 8, 8, {0, 0, 40}, 8, 8, 4},
      {"levels from the file", 8, 8, {0, 0, kMipsFromFile}, 8, 8, 1},
      {"requested size kept", 8, 8, {3, 5, 1}, 3, 5, 1},
      {"half size served from the file", 16, 8, {8, 4, 1}, 16, 8, 1},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Create(Tga32(c.fileW, c.fileH), c.args), D3D_OK) << c.name;
    const auto& made = wine::d3d8::Log(device).createTexture.back();
    EXPECT_EQ(made.width, c.width) << c.name;
    EXPECT_EQ(made.height, c.height) << c.name;
    EXPECT_EQ(made.levels, c.levels) << c.name;
  }
}

TEST_F(Creation, ArgumentsPassedOnAndIgnored) {
  CreateArgs a;
  a.usage = 3;
  ASSERT_EQ(Create(Tga32(4, 4), a), D3D_OK);
  // Usage 3 reaches CreateTexture whole, but the format check sees only 1.
  EXPECT_EQ(wine::d3d8::Log(device).checkDeviceFormat.back().usage, 1u);
  EXPECT_EQ(wine::d3d8::Log(device).createTexture.back().usage, 3u);
  EXPECT_EQ(wine::d3d8::Log(device).createTexture.back().pool, D3DPOOL_MANAGED);
  const auto plain = Pixels();
  // Neither the filter nor the colour key may change the pixels, so the result must equal the
  // texture made without them.
  a.filter = 1;
  a.colorKey = 0xFF00FF00;
  ASSERT_EQ(Create(Tga32(4, 4), a), D3D_OK);
  EXPECT_EQ(Pixels(), plain);
}

TEST_F(Creation, SourceInformationIsCopied) {
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(Create(Tga32(6, 3), {}, &info), D3D_OK);
  EXPECT_EQ(info.Width, 6u);
  EXPECT_EQ(info.Height, 3u);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
}

TEST_F(Creation, RefusalsBeforeAnythingIsMade) {
  PALETTEENTRY palette[256]{};
  CreateArgs withPalette;
  withPalette.palette = palette;
  CreateArgs noDescriptor;
  noDescriptor.format = D3DFMT_V8U8;
  EXPECT_EQ(Create(Tga32(4, 4), withPalette), D3DERR_INVALIDCALL);
  EXPECT_EQ(Create(Tga32(4, 4), noDescriptor), D3DERR_INVALIDCALL);
  EXPECT_EQ(Create(Bytes{1, 2, 3}), D3DERR_INVALIDCALL);
  // The log stays empty only if all three refusals came before the device was asked for a texture.
  EXPECT_TRUE(wine::d3d8::Log(device).createTexture.empty());
  const Bytes file = Tga32(4, 4);
  IDirect3DTexture8* out = nullptr;
  // Called directly, because Create takes neither a device nor an output pointer, and each of
  // these two calls needs one of them null.
  EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(nullptr, file.data(), UINT(file.size()), 0, 0, 1, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0, 0, 0, nullptr, nullptr, &out),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), UINT(file.size()), 0, 0, 1, 0, D3DFMT_UNKNOWN,
                                                D3DPOOL_MANAGED, 0, 0, 0, nullptr, nullptr, nullptr),
            D3DERR_INVALIDCALL);
}

// The device's own code comes back unchanged, unlike failures inside the format check, which turn
// into D3DERR_INVALIDCALL.
TEST_F(Creation, DeviceFailureIsReturned) {
  Behaviour().createTextureResult = E_OUTOFMEMORY;
  EXPECT_EQ(Create(Tga32(4, 4)), E_OUTOFMEMORY);
}

// The texture is made, then found to be unfillable: it is released, not handed out.
TEST_F(Creation, BmpIsNotFilled) {
  EXPECT_EQ(Create(WriteBmp(4, 4, 24)), D3DERR_INVALIDCALL);
  EXPECT_EQ(wine::d3d8::Log(device).createTexture.size(), 1u);
  EXPECT_EQ(messages.Count("Format: D3DXIFF_BMP not yet supported\n", "D3DXCreateTextureFromFileInMemoryEx"), 1);
}

// The directory carries the test's name, so tests do not see each other's files, and it is removed
// with all its contents afterwards.
class CreateFromFile : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("texmo_readers_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    TextureTest::TearDown();
  }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const auto path = dir / name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to a reader. Binary mode keeps newline bytes from being
    // translated.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
  }
  // One level by default keeps the file's own size. A chain would round a width of 5 up to 8, and
  // the pixels could not be compared directly with the source.
  HRESULT FromFile(const std::string& path, UINT mipLevels = 1) {
    return D3DXCreateTextureFromFileExA(device, path.c_str(), 0, 0, mipLevels, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                        D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
  }
  std::filesystem::path dir;
};

TEST_F(CreateFromFile, ReadsTheWholeFile) {
  ASSERT_EQ(FromFile(Write("Picture.tga", Tga32(5, 4))), D3D_OK);
  EXPECT_EQ(Pixels(), Gradient(5, 4));
}

// A missing file, a file of zero bytes and a null path give the same result, and the texture
// pointer is still null after all three.
TEST_F(CreateFromFile, MissingOrEmptyFiles) {
  EXPECT_EQ(FromFile((dir / "none.tga").string()), D3DERR_INVALIDCALL);
  EXPECT_EQ(FromFile(Write("empty.png", Bytes{})), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromFileExA(device, nullptr, 0, 0, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0, 0, 0,
                                         nullptr, nullptr, &texture),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(texture, nullptr);
}

}  // namespace
}  // namespace texmo_test
