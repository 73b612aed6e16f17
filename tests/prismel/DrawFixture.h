// A headless device on a small mode whose frames are kept for reading back,
// and the scene-independent helpers the drawing tests share.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include "PrismelLoader.h"
#include "kengine/app/AppParams.h"
#include "kengine/render/Camera.h"
#include "kengine/render/RenderLayers.h"
#include "kengine/render/RenderMaterialDesc.h"

namespace prismel_test {

using Argb = std::uint32_t;
constexpr Argb kBlack = 0xFF000000u;

constexpr unsigned Channel(Argb p, int shift) { return (p >> shift) & 0xFFu; }

// Colours compared channel by channel within `tolerance` (the blenders round).
inline ::testing::AssertionResult Near(Argb actual, Argb expected, unsigned tolerance = 0) {
  for (int shift : {24, 16, 8, 0}) {
    const int d = int(Channel(actual, shift)) - int(Channel(expected, shift));
    if (unsigned(d < 0 ? -d : d) > tolerance) {
      char text[64];
      std::snprintf(text, sizeof text, "0x%08X is not 0x%08X", unsigned(actual), unsigned(expected));
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

// Looks down -z at (0, 0) with a view of width x height world units.
inline KEngine::Camera OrthographicCamera(float width, float height) {
  KEngine::Camera c;
  c.projection = KEngine::Camera::kOrthographic;
  c.position = {0, 0, 100};
  c.forward = {0, 0, -1};
  c.up = {0, 1, 0};
  c.nearDistance = 1;
  c.farDistance = 1000;
  c.orthoWidth = width;
  c.orthoHeight = height;
  return c;
}

// The device headless on a 64 x 64 mode as the engine's render device, with
// a camera that puts world (x, y) on pixel (32 + x, 32 - y): for suites whose
// fixture is a world of their own. Clear the layers before the world goes and
// close after it has let its textures go.
class HeadlessFrame {
 public:
  void Open() {
    ASSERT_NE(PrismelModule(), nullptr);
    PrismelJournal().Clear();
    PrismelJournal().keepFrames = true;
    device = CreatePrismelDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Init(&params, logPath.c_str()));
    ASSERT_TRUE(device->SetMode(64, 64, 32, 0, KEngine::RenderDevice::kModeDefault));
    KEngine::renderDevice = device;
  }
  void Close() {
    if (KEngine::renderDevice == device) KEngine::renderDevice = nullptr;
    if (device != nullptr) device->Release();
    device = nullptr;
    EXPECT_EQ(PrismelJournal().liveObjects, 0);
    PrismelJournal().Clear();
    std::remove(logPath.c_str());
  }
  // Draws the layers as they are and keeps the frame.
  void Draw() {
    device->Render(&camera, &layers, nullptr, {}, nullptr);
    ASSERT_EQ(PrismelJournal().frameWidth, 64);
  }
  static Argb At(int x, int y) { return PrismelJournal().Pixel(x, y); }

  KEngine::RenderDevice* device = nullptr;
  KEngine::Camera camera = OrthographicCamera(64, 64);
  KEngine::RenderLayers layers;
  KEngine::KAppParams params{&KEngine::defaultAllocator, nullptr, nullptr, 0, nullptr};
  std::string logPath = "/tmp/fennicks-frame-" + std::to_string(getpid()) + ".log";
};

// Calls a function as the overlay of one frame.
struct LambdaOverlay : KEngine::RenderOverlay {
  std::function<void(KEngine::RenderCanvas*)> draw;
  void Render(KEngine::RenderCanvas* canvas) override { draw(canvas); }
};

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(PrismelModule(), nullptr);
    journal().Clear();
    journal().keepFrames = true;
    device = CreatePrismelDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Init(&params, logPath.c_str()));
    ASSERT_TRUE(device->SetMode(frameWidth, frameHeight, 32, 0, KEngine::RenderDevice::kModeDefault));
  }
  void TearDown() override {
    device->Release();
    EXPECT_EQ(journal().liveObjects, 0);
    journal().Clear();
    std::remove(logPath.c_str());
  }
  static prismel::Journal& journal() { return PrismelJournal(); }
  Argb At(int x, int y) const { return journal().Pixel(x, y); }

  // One frame with only the overlay.
  void Frame(std::function<void(KEngine::RenderCanvas*)> draw) {
    LambdaOverlay overlay;
    overlay.draw = std::move(draw);
    device->Render(nullptr, nullptr, nullptr, {}, &overlay);
    ASSERT_EQ(journal().frameWidth, frameWidth);
  }

  // A texture of the given 0xAARRGGBB texels, top row first.
  KEngine::KUnknownPtr<KEngine::RenderTexture> Texture(int w, int h, std::initializer_list<Argb> texels) {
    auto t = device->CreateTexture(w, h, 13, 8, 0);
    EXPECT_TRUE(t);
    std::int32_t pitch = 0;
    std::uint32_t* p = t->Lock(nullptr, &pitch);
    for (Argb texel : texels) *p++ = texel;
    t->Unlock();
    return t;
  }

  // An n x n texture of four coloured quadrants.
  KEngine::KUnknownPtr<KEngine::RenderTexture> Quadrants(int n, Argb topLeft, Argb topRight, Argb bottomLeft,
                                                         Argb bottomRight) {
    auto t = device->CreateTexture(n, n, 13, 8, 0);
    EXPECT_TRUE(t);
    std::uint32_t* p = t->Lock(nullptr, nullptr);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        p[y * n + x] = y < n / 2 ? (x < n / 2 ? topLeft : topRight) : (x < n / 2 ? bottomLeft : bottomRight);
    t->Unlock();
    return t;
  }

  // A material of one stage.
  KEngine::KUnknownPtr<KEngine::RenderMaterial> Material(KEngine::KUnknownPtr<KEngine::RenderTexture> texture,
                                                         std::uint32_t blendMode, std::uint32_t flags = 0,
                                                         float alphaRef = 1.0f) {
    KEngine::RenderMaterialDesc desc;
    desc.Init();
    desc.flags = flags;
    desc.alphaRef = alphaRef;
    desc.stages.SetSize(1);
    desc.stages[0].blendMode = blendMode;
    desc.stages[0].texture = texture;
    return device->CreateMaterial(2, &desc);
  }

  std::string logPath = "/tmp/fennicks-render-" + std::to_string(getpid()) + ".log";
  // A suite may set the mode, and the window drawn into, before SetUp.
  int frameWidth = 64, frameHeight = 64;
  KEngine::KAppParams params{&KEngine::defaultAllocator, nullptr, nullptr, 0, nullptr};
  KEngine::RenderDevice* device = nullptr;
};

}  // namespace prismel_test
