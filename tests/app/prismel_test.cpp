// The stand-in renderer: objects through the engine allocator, the pitch rule,
// the overlay callback and the journal.
#include <gtest/gtest.h>
#include <cstring>
#include "PrismelLoader.h"
#include "kengine/app/AppParams.h"
#include "kengine/core/Allocator.h"
#include "kengine/render/RenderSettings.h"

using namespace KEngine;

namespace {

// Exercises the renderer plug-in through the device interface, without an engine loop around it.
// The fixture makes a device and passes it params that carry the engine's allocator, which it
// needs before it can create objects. Tests check what the device returns and what it writes to
// the journal. The journal is shared between tests, so it is cleared before each device is made.
class Prismel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(PrismelModule(), nullptr);
    journal().Clear();
    device = CreatePrismelDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Init(&params, "Render.log"));
  }
  void TearDown() override {
    // A test's own pointers are gone by now and the device goes first, so whatever the journal
    // still counts is a leaked reference.
    device->Release();
    EXPECT_EQ(journal().liveObjects, 0);
  }
  static prismel::Journal& journal() { return PrismelJournal(); }

  KAppParams params{&defaultAllocator, nullptr, nullptr, 0, nullptr};
  RenderDevice* device = nullptr;
};

// Fills the canvas once per call, so the journal's FillRect count can be compared with the number
// of calls.
struct CountingOverlay : RenderOverlay {
  int calls = 0;
  RenderCanvas* seen = nullptr;
  void Render(RenderCanvas* canvas) override {
    ++calls;
    seen = canvas;
    const float white[4] = {1, 1, 1, 1};
    canvas->FillRect(0, 0, float(canvas->GetWidth()), float(canvas->GetHeight()), white);
  }
};

TEST_F(Prismel, ObjectsComeFromAndReturnToTheEngineAllocator) {
  // The counters run for the whole process, so the test compares against the values found here.
  const auto allocs = defaultAllocator.allocations, frees = defaultAllocator.frees;
  {
    auto texture = device->CreateTexture(16, 8, 13, 8, 0);
    ASSERT_TRUE(texture);
    EXPECT_EQ(defaultAllocator.allocations, allocs + 1);
    EXPECT_TRUE(HasScriptAddress(texture.Get()));
    auto copy = texture;
    EXPECT_EQ(texture->RefCount(), 2);
  }
  EXPECT_EQ(defaultAllocator.frees, frees + 1);
  EXPECT_FALSE(device->CreateTexture(0, 8, 13, 8, 0));
  // Sizes whose byte count overflows are refused: 2^20 by 2^20 pixels of 4 bytes is 2^42, which
  // would wrap to 0 in 32 bits.
  EXPECT_FALSE(device->CreateTexture(1 << 20, 1 << 20, 13, 8, 0));
  EXPECT_FALSE(device->CreateGeometry(4, 1 << 30, 1, 1 << 30, 0));
}

TEST_F(Prismel, LockedRowsAreWidthTimesFourApart) {
  auto texture = device->CreateTexture(5, 3, 13, 12, 0);
  ASSERT_TRUE(texture);
  std::int32_t pitch = 0;
  const std::int32_t all[4] = {0, 0, 5, 3};
  std::uint32_t* pixels = texture->Lock(all, &pitch);
  ASSERT_NE(pixels, nullptr);
  // The pitch is in bytes, 5 pixels of 4, while the pointer counts pixels, so the last one is at
  // index 14.
  EXPECT_EQ(pitch, 20);
  pixels[2 * 5 + 4] = 0xAABBCCDD;  // last pixel
  texture->Unlock();
  const std::int32_t corner[4] = {4, 2, 1, 1};
  EXPECT_EQ(*texture->Lock(corner, nullptr), 0xAABBCCDDu);
  // The rectangle is x, y, width and height. This one would end at column 6 of a texture 5 wide,
  // and it is refused as a whole, not clipped.
  const std::int32_t outside[4] = {4, 2, 2, 1};
  EXPECT_EQ(texture->Lock(outside, &pitch), nullptr);
}

TEST_F(Prismel, RenderReleasesTheViewportAndCallsTheOverlayOnce) {
  auto viewport = device->CreateViewport(&params);
  ASSERT_TRUE(viewport);
  CountingOverlay overlay;
  auto copy = viewport;  // the device is handed a reference of its own
  // Passing the pointer adds a third reference, which must be given up by the end of the call; a
  // count of 3 afterwards would be a leak.
  device->Render(nullptr, nullptr, nullptr, copy, &overlay);
  EXPECT_EQ(viewport->RefCount(), 2);  // `copy` still holds its own
  EXPECT_EQ(overlay.calls, 1);
  EXPECT_EQ(journal().Count("Render"), 1u);
  EXPECT_EQ(journal().Count("FillRect"), 1u);
  // The move hands over the reference held by the copy, so just the first pointer's remains. A
  // null overlay is allowed.
  device->Render(nullptr, nullptr, nullptr, std::move(copy), nullptr);
  EXPECT_EQ(viewport->RefCount(), 1);
}

TEST_F(Prismel, AFrameStartsWithTheSettingsClearColourOrBlackWithoutSettings) {
  ASSERT_TRUE(device->SetMode(64, 48, 32, 0, RenderDevice::kModeDefault));
  journal().keepFrames = true;
  struct Case {
    const RenderSettings* settings;
    std::uint32_t pixel;  // 0xAARRGGBB
  };
  RenderSettings blue;
  blue.clearColor[0] = 0.0f;
  blue.clearColor[1] = 0.0f;
  blue.clearColor[2] = 1.0f;
  blue.clearColor[3] = 1.0f;
  RenderSettings mixed;  // 0.2 x 255 = 51 and 0.6 x 255 = 153, rounded; out-of-range channels clamp
  mixed.clearColor[0] = 0.2f;
  mixed.clearColor[1] = 0.6f;
  mixed.clearColor[2] = 7.0f;
  mixed.clearColor[3] = 1.0f;
  const RenderSettings defaults;  // the record's own grey, 0.5 x 255 = 127.5 rounds to 128
  // The mixed record gives 51, 153 and a clamped 255, which are 0x33, 0x99 and 0xFF in the pixel.
  const Case cases[] = {{&blue, 0xFF0000FFu}, {&mixed, 0xFF3399FFu}, {&defaults, 0xFF808080u}, {nullptr, 0xFF000000u}};
  for (const Case& c : cases) {
    // Render takes a non-const pointer. The cast is valid for the const defaults as long as Render
    // does not write to its settings.
    device->Render(nullptr, nullptr, const_cast<RenderSettings*>(c.settings), nullptr, nullptr);
    ASSERT_EQ(journal().frameWidth, 64);
    EXPECT_EQ(journal().Pixel(0, 0), c.pixel) << std::hex << c.pixel;
    // With the first pixel, this opposite corner of the 64 x 48 frame shows that the clear reaches
    // both ends.
    EXPECT_EQ(journal().Pixel(63, 47), c.pixel) << std::hex << c.pixel;
  }
}

TEST_F(Prismel, ModesAndFullscreen) {
  const int n = device->GetModeCount();
  ASSERT_GT(n, 0);
  KVideoMode mode{};
  ASSERT_TRUE(device->GetMode(n - 1, &mode));
  EXPECT_FALSE(device->GetMode(n, &mode));
  EXPECT_FALSE(device->GetMode(-1, &mode));
  ASSERT_TRUE(device->GetMode(0, &mode));
  // Fullscreen needs a size from the mode list, so a listed mode is used here, while 333 x 222 is
  // refused in fullscreen and accepted in a window. That windowed call also leaves fullscreen.
  EXPECT_TRUE(device->SetMode(int(mode.width), int(mode.height), int(mode.depth), 0, RenderDevice::kModeDefault | RenderDevice::kFullscreen));
  EXPECT_TRUE(device->IsFullscreen());
  EXPECT_FALSE(device->SetMode(333, 222, 32, 0, RenderDevice::kModeDefault | RenderDevice::kFullscreen));
  EXPECT_TRUE(device->SetMode(333, 222, 32, 0, RenderDevice::kModeDefault));
  EXPECT_FALSE(device->IsFullscreen());
  RenderStats stats{};
  device->GetInfoLines(&stats);
  ASSERT_GT(stats.count, 0);
  EXPECT_NE(std::strlen(stats.lines[0]), 0u);
  EXPECT_STREQ(device->GetInfo(RenderDevice::kDeviceName), "Prismel stand-in");
}

TEST_F(Prismel, GeometryStreamsAndBounds) {
  // The geometry has 3 vertices, 1 triangle and 2 vertex sets. Sets are numbered from 0, so
  // locking set 2 gives null, and the bounds are asked of set 1, the one written.
  auto g = device->CreateGeometry(RenderGeometry::kTexCoords, 3, 1, 2, 0);
  ASSERT_TRUE(g);
  std::int32_t stride = 0;
  auto* p = static_cast<float*>(g->LockVertices(1, RenderGeometry::kPositions, &stride));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(stride, 12);
  // The bounds must be taken per axis, as no single point holds them: the largest x is in the
  // second point, the largest y in the first and the largest z in the third.
  const float points[9] = {-1, 2, 0, 3, -4, 1, 0, 0, 5};
  std::memcpy(p, points, sizeof points);
  g->UnlockVertices();
  EXPECT_EQ(g->LockVertices(0, RenderGeometry::kNormalStream, &stride), nullptr);  // not in this kind
  EXPECT_NE(g->LockVertices(0, RenderGeometry::kTexCoordStream, &stride), nullptr);
  EXPECT_EQ(stride, 8);
  EXPECT_EQ(g->LockVertices(2, RenderGeometry::kPositions, &stride), nullptr);
  KVec3 lo, hi;
  g->GetBounds(1, &lo, &hi);
  EXPECT_EQ(lo, (KVec3{-1, -4, 0}));
  EXPECT_EQ(hi, (KVec3{3, 2, 5}));
  EXPECT_NE(g->LockIndices(), nullptr);
}

// The fixture is not used because its SetUp would already call Init, and this test needs a device
// without it.
TEST(PrismelCreate, RefusesOtherVersionsAndCanBeToldToFail) {
  ASSERT_NE(PrismelModule(), nullptr);
  auto create = reinterpret_cast<CreateRenderDeviceFn>(
      reinterpret_cast<void*>(GetProcAddress(PrismelModule(), "CreateRenderDevice")));
  EXPECT_EQ(create(0x1020), nullptr);
  // The flag stays set until the journal is cleared, so Clear has to come before the next create.
  PrismelJournal().createReturnsNull = true;
  EXPECT_EQ(create(kRenderDeviceVersion), nullptr);
  PrismelJournal().Clear();
  RenderDevice* d = create(kRenderDeviceVersion);
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->CreateTexture(4, 4, 13, 8, 0));  // nothing before Init hands over the allocator
  // Release has to work on a device that was never initialised.
  d->Release();
}

}  // namespace
