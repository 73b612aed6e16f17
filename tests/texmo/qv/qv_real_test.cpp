// The codec library over libsquish, loaded by name from beside this program.
#include <gtest/gtest.h>
#include <squish.h>

#include "texmo_test_util.h"
#include "wine/debug.h"

namespace {

using texmo_test::Desc;
using texmo_test::Level;

// A bare name loads in any letter case, with or without its extension. A name with a directory
// part, a host library's own file name, an empty name and a null are refused.
TEST(Loader, FindsModulesBesideTheProgramOnly) {
  for (const char* name : {"squish.dll", "SQUISH.DLL", "Squish.Dll", "squish"}) {
    HMODULE m = LoadLibraryA(name);
    EXPECT_NE(m, nullptr) << name;
    if (m != nullptr) {
      EXPECT_NE(GetProcAddress(m, "QVCompress"), nullptr);
      EXPECT_EQ(GetProcAddress(m, "NoSuchEntry"), nullptr);
      EXPECT_EQ(GetProcAddress(m, reinterpret_cast<LPCSTR>(1)), nullptr);  // ordinals are not supported
      EXPECT_TRUE(FreeLibrary(m));
    }
  }
  for (const char* name : {"../squish.dll", "..\\squish.dll", "/usr/lib/x86_64-linux-gnu/libsquish.so", "nothere.dll",
                           "libsquish.so", "", ".."}) {
    EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
  }
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

class QvReal : public testing::Test {
 protected:
  void SetUp() override {
    // The capture starts before the load, so a message logged while loading fails the test.
    // Without the library the conversions would run through texmo's own block codec, so its
    // absence is a fatal failure that skips the test body.
    wine::DebugCapture capture;
    SquishStartup();
    ASSERT_NE(pSquishLib, nullptr);
    EXPECT_TRUE(capture.Messages().empty());
  }
  void TearDown() override { SquishShutdown(); }
};

TEST_F(QvReal, DxtToDxtIsLibsquishBlockForBlock) {
  // Alpha -1 makes alpha vary by pixel, 0 at (0, 0) and 37 at (1, 0), so blocks with transparent
  // pixels are compared too. Ten rows need three block rows, the last only half covered by the
  // image.
  auto image = texmo_test::SmoothImage(12, 10, 5, -1);
  Level pixels(D3DFMT_A8R8G8B8, 12, 10), dxt5(D3DFMT_DXT5, 12, 10), dxt1(D3DFMT_DXT1, 12, 10);
  for (std::size_t i = 0; i < image.size(); ++i) pixels.Write(i % 12, i / 12, image[i]);
  d3dx_convertUncompressedTexture(dxt5.rect(), Desc(D3DFMT_DXT5), pixels.rect(), {12, 10, D3DFMT_A8R8G8B8});
  d3dx_convertUncompressedTexture(dxt1.rect(), Desc(D3DFMT_DXT1), dxt5.rect(), {12, 10, D3DFMT_DXT5});
  for (UINT by = 0; by < dxt5.rows; ++by) {
    for (UINT bx = 0; bx < 3; ++bx) {
      BYTE rgba[64], expected[8];
      // The expected bytes start from the stored DXT5 block, not from the source image, because
      // the first encoding has already lost detail.
      squish::Decompress(rgba, dxt5.bytes.data() + by * dxt5.pitch + bx * 16, squish::kDxt5);
      squish::Compress(rgba, expected, squish::kDxt1);
      EXPECT_EQ(std::memcmp(dxt1.bytes.data() + by * dxt1.pitch + bx * 8, expected, 8), 0) << bx << "," << by;
    }
  }
}

TEST_F(QvReal, MipLevelsAreLibsquishEncodingsOfTheHalvedImage) {
  texmo_test::DeviceHolder device;
  texmo_test::TextureHolder t(device.device, 32, 32, 0, D3DFMT_DXT1);
  auto image = texmo_test::SmoothImage(32, 32, 11);
  Level pixels(D3DFMT_A8R8G8B8, 32, 32);
  for (std::size_t i = 0; i < image.size(); ++i) pixels.Write(i % 32, i / 32, image[i]);
  d3dx_convertUncompressedTexture(t.rect(0), Desc(D3DFMT_DXT1), pixels.rect(), {32, 32, D3DFMT_A8R8G8B8});
  d3dx_filter2DTexture(t.texture, 0, 0, D3DX_FILTER_BOX, TRUE);

  // Independently: libsquish decodes level 0, the test halves it, libsquish encodes.
  std::vector<BYTE> rgba(32 * 32 * 4);
  squish::DecompressImage(rgba.data(), 32, 32, t.level(0).bytes.data(), squish::kDxt1);
  for (UINT size = 16; size >= 1; size /= 2) {
    std::vector<BYTE> half(size * size * 4);
    for (UINT y = 0; y < size; ++y)
      for (UINT x = 0; x < size; ++x)
        for (UINT c = 0; c < 4; ++c) {
          auto at = [&](UINT xx, UINT yy) { return rgba[(yy * size * 2 + xx) * 4 + c]; };
          // The source is size * 2 pixels wide. The bytes are summed as int and the division drops
          // the remainder: 1 + 2 + 2 + 2 gives 1.
          half[(y * size + x) * 4 + c] =
              static_cast<BYTE>((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) / 4);
        }
    // The next level is halved from these unencoded pixels, so DXT1 loss does not build up down
    // the chain.
    rgba = half;
    std::vector<BYTE> expected(squish::GetStorageRequirements(size, size, squish::kDxt1));
    squish::CompressImage(rgba.data(), size, size, expected.data(), squish::kDxt1);
    UINT level = 0;
    // Counts the halvings from 32: for size 8 the loop passes 32 and 16, giving level 2.
    for (UINT s = 32; s > size; s /= 2) ++level;
    auto v = t.level(level);
    EXPECT_EQ(std::vector<BYTE>(v.bytes.begin(), v.bytes.end()), expected) << "level " << level;
  }
}

}  // namespace
