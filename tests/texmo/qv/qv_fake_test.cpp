// What texmo hands to the codec library and how it takes the answers back, seen
// through a fake library that records its calls.
#include <gtest/gtest.h>

#include "qv/qv_fake.h"
#include "texmo_test_util.h"
#include "wine/debug.h"

namespace {

using texmo_test::Desc;
using texmo_test::Level;

class QvFake : public testing::Test {
 protected:
  void SetUp() override {
    SquishStartup();
    ASSERT_NE(pSquishLib, nullptr);
    calls_ = reinterpret_cast<QVFakeCallsFn>(reinterpret_cast<void (*)()>(GetProcAddress(pSquishLib, "QVFakeCalls")));
    reinterpret_cast<QVFakeResetFn>(reinterpret_cast<void (*)()>(GetProcAddress(pSquishLib, "QVFakeReset")))();
  }
  void TearDown() override { SquishShutdown(); }

  std::vector<QVFakeCall> Calls() {
    int n = 0;
    const QVFakeCall* c = calls_(&n);
    return {c, c + n};
  }

  QVFakeCallsFn calls_ = nullptr;
};

TEST_F(QvFake, StartupBindsSilently) {
  wine::DebugCapture capture;
  SquishShutdown();
  EXPECT_EQ(pSquishLib, nullptr);
  SquishStartup();
  EXPECT_NE(pSquishLib, nullptr);
  EXPECT_NE(qv.getStorageRequirements, nullptr);
  EXPECT_TRUE(capture.Messages().empty());
}

TEST_F(QvFake, DxtToPixelsSwapsRedAndBlue) {
  Level src(D3DFMT_DXT1, 4, 4, 0, 0), dst(D3DFMT_A8R8G8B8, 4, 4);
  d3dx_convertUncompressedTexture(dst.rect(), Desc(D3DFMT_A8R8G8B8), src.rect(), {4, 4, D3DFMT_DXT1});
  auto calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].entry, kQVFakeDecompress);
  EXPECT_EQ(calls[0].flags, 1);
  // Pixel i came back as R = i, G = 0x10 + i, B = 0x20 + i, A = 0x30 + i.
  for (UINT i = 0; i < 16; ++i) {
    EXPECT_EQ(dst.Read(i % 4, i / 4), (0x30 + i) << 24 | i << 16 | (0x10 + i) << 8 | (0x20 + i)) << i;
  }
}

TEST_F(QvFake, DxtToDxtGoesBlockByBlockAtThePitch) {
  Level src(D3DFMT_DXT5, 8, 6, 0, 0), dst(D3DFMT_DXT1, 8, 6, /*padding=*/4);
  d3dx_convertUncompressedTexture(dst.rect(), Desc(D3DFMT_DXT1), src.rect(), {8, 6, D3DFMT_DXT5});
  auto calls = Calls();
  ASSERT_EQ(calls.size(), 8u);  // 2 x 2 blocks, each unpacked and packed
  for (std::size_t i = 0; i < calls.size(); i += 2) {
    EXPECT_EQ(calls[i].entry, kQVFakeDecompress);
    EXPECT_EQ(calls[i].flags, 4);
    EXPECT_EQ(calls[i + 1].entry, kQVFakeCompress);
    EXPECT_EQ(calls[i + 1].flags, 1);
    const unsigned char pixel0[4] = {0, 0x10, 0x20, 0x30};  // handed on in the library's own order
    EXPECT_EQ(std::memcmp(calls[i + 1].firstPixel, pixel0, 4), 0);
  }
  for (UINT r = 0; r < dst.rows; ++r) {
    for (UINT i = 0; i < dst.pitch; ++i) EXPECT_EQ(dst.bytes[r * dst.pitch + i], i < 16 ? 0xC1 : 0xCD);
  }
}

TEST_F(QvFake, PartialBlocksAreConvertedToo) {
  Level src(D3DFMT_DXT1, 2, 2, 0, 0), dst(D3DFMT_DXT5, 2, 2);
  d3dx_convertUncompressedTexture(dst.rect(), Desc(D3DFMT_DXT5), src.rect(), {2, 2, D3DFMT_DXT1});
  EXPECT_EQ(Calls().size(), 2u);
  EXPECT_EQ(dst.bytes[0], 0xC4);
}

TEST_F(QvFake, Dxt2IsHandedOverWithFlags0) {
  wine::DebugCapture capture;
  Level src(D3DFMT_DXT2, 4, 4, 0, 0), dst(D3DFMT_DXT5, 4, 4);
  d3dx_convertUncompressedTexture(dst.rect(), Desc(D3DFMT_DXT5), src.rect(), {4, 4, D3DFMT_DXT2});
  auto calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].flags, 0);
  EXPECT_EQ(capture.Count("unexpected format " + std::to_string(static_cast<int>(D3DFMT_DXT2)) + "\n", "GetSquishFmt"), 1);
}

TEST_F(QvFake, PixelsToDxtNeverUseTheLibrary) {
  Level src(D3DFMT_A8R8G8B8, 4, 4, 0, 0), dst(D3DFMT_DXT1, 4, 4);
  d3dx_convertUncompressedTexture(dst.rect(), Desc(D3DFMT_DXT1), src.rect(), {4, 4, D3DFMT_A8R8G8B8});
  EXPECT_TRUE(Calls().empty());
}

TEST_F(QvFake, MipChainDecodesOnceAndEncodesEachLevel) {
  texmo_test::DeviceHolder device;
  device.behaviour().rowPadding = 8;
  texmo_test::TextureHolder t(device.device, 16, 8, 0, D3DFMT_DXT5);
  d3dx_filter2DTexture(t.texture, 0, 0, D3DX_FILTER_BOX, TRUE);
  auto calls = Calls();
  ASSERT_EQ(calls.size(), 5u);  // one decode, levels 1 to 4 encoded
  EXPECT_EQ(calls[0].entry, kQVFakeDecompressImage);
  EXPECT_EQ(calls[0].width, 16);
  EXPECT_EQ(calls[0].height, 8);
  EXPECT_EQ(calls[0].flags, 4);
  const int sizes[4][2] = {{8, 4}, {4, 2}, {2, 1}, {1, 1}};
  for (int l = 0; l < 4; ++l) {
    EXPECT_EQ(calls[1 + l].entry, kQVFakeCompressImage);
    EXPECT_EQ(calls[1 + l].width, sizes[l][0]);
    EXPECT_EQ(calls[1 + l].height, sizes[l][1]);
  }
  // Level 1 pixel (0, 0) is the mean of R = 0, 4, 0, 4 and G = 0, 0, 4, 4, handed
  // over as R, G, B, A.
  const unsigned char level1[4] = {2, 2, 7, 0x80};
  EXPECT_EQ(std::memcmp(calls[1].firstPixel, level1, 4), 0);
  // Blocks land at the level's pitch; its padding stays.
  auto v = t.level(1);
  for (UINT i = 0; i < v.pitch; ++i) EXPECT_EQ(v.bytes[i], i < 32 ? 0xB4 : 0xCD) << i;
  EXPECT_EQ(wine::d3d8::OutstandingSurfaceRefs(t.texture), 0);
  EXPECT_EQ(wine::d3d8::OutstandingLocks(t.texture), 0);
}

TEST_F(QvFake, ShutdownReturnsToTheBlockCodec) {
  SquishShutdown();
  EXPECT_EQ(pSquishLib, nullptr);
  SquishShutdown();  // harmless when nothing is loaded
  Level src(D3DFMT_DXT1, 4, 4, 0, 0), dst(D3DFMT_A8R8G8B8, 4, 4);
  d3dx_convertUncompressedTexture(dst.rect(), Desc(D3DFMT_A8R8G8B8), src.rect(), {4, 4, D3DFMT_DXT1});
  EXPECT_EQ(dst.Read(0, 0), 0xFF000000u);  // colour 0 = colour 1 = black, index 0
}

}  // namespace
