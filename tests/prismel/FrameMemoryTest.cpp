// A long run of frames through the plug-in holds on to no memory: a program
// that never asks for the journal (as the game never does) ends hundreds of
// frames later with the heap it had after the first few. Its own process, so
// that nothing has asked for the journal before it starts.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "DrawFixture.h"
#include "PrismelLoader.h"
#include "kengine/app/AppParams.h"
#include "kengine/render/Camera.h"
#include "kengine/render/RenderLayers.h"
#include "kengine/render/RenderMaterialDesc.h"
#include "kengine/render/RenderNode.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FRAME_MEMORY_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FRAME_MEMORY_ASAN 1
#endif
#ifdef FRAME_MEMORY_ASAN
#include <sanitizer/allocator_interface.h>
#endif

using namespace KEngine;

namespace {

// Bytes the program holds on the heap now, from the allocator's own count.
std::size_t HeapInUse() {
#ifdef FRAME_MEMORY_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// Every kind of call a frame of the game makes: queries, scene nodes of both
// kinds, and an overlay that clips, fills, draws quads, sprites and tiles.
struct Overlay : RenderOverlay {
  RenderMaterial* material = nullptr;
  void Render(RenderCanvas* canvas) override {
    canvas->SetWidth(640);
    canvas->SetHeight(480);
    const std::int32_t clip[4] = {10, 10, 600, 400};
    canvas->SetClipRect(clip);
    const float rgba[4] = {1, 0.5f, 0.25f, 1};
    canvas->FillRect(0, 0, float(canvas->GetWidth()), float(canvas->GetHeight()), rgba);
    const float quads[16] = {0, 0, 32, 32, 0, 0, 1, 1, 40, 40, 16, 16, 0, 0, 0.5f, 0.5f};
    canvas->DrawQuads(material, rgba, 2, quads);
    CanvasSprite sprite{};
    sprite.texRight = sprite.texBottom = 1;
    sprite.left = sprite.top = -8;
    sprite.right = sprite.bottom = 8;
    sprite.centerX = sprite.centerY = 100;
    sprite.m00 = sprite.m11 = 1;
    canvas->DrawParticles(material, rgba, 1, &sprite);
    const float tiled[8] = {200, 200, 100, 60, 0, 0, 1, 1};
    canvas->DrawTiledQuad(material, rgba, tiled, 16, 16, 1, 0);
    canvas->SetClipRect(nullptr);
  }
};

TEST(FrameMemory, FramesKeepNothingUntilATestAsksForTheJournal) {
  ASSERT_NE(PrismelModule(), nullptr);
  RenderDevice* device = CreatePrismelDevice();
  ASSERT_NE(device, nullptr);
  KAppParams params{&defaultAllocator, nullptr, nullptr, 0, nullptr};
  const std::string log = "/tmp/fennicks-frame-memory-" + std::to_string(getpid()) + ".log";
  ASSERT_TRUE(device->Init(&params, log.c_str()));
  ASSERT_TRUE(device->SetMode(640, 480, 32, 0, RenderDevice::kModeDefault));

  auto texture = device->CreateTexture(16, 16, 13, 8, 0);
  ASSERT_TRUE(texture);
  std::uint32_t* p = texture->Lock(nullptr, nullptr);
  for (int i = 0; i < 256; ++i) p[i] = 0xC0000000u | std::uint32_t(i * 0x010203);
  texture->Unlock();
  RenderMaterialDesc desc;
  desc.Init();
  desc.stages.SetSize(1);
  desc.stages[0].texture = texture;
  auto material = device->CreateMaterial(2, &desc);
  ASSERT_TRUE(material);

  Camera camera = prismel_test::OrthographicCamera(640, 480);
  RenderLayers layers;
  std::vector<KQuadNode> quads(50);
  for (std::size_t i = 0; i < quads.size(); ++i) {
    quads[i].position = {float(i) * 12 - 300, float(i % 7) * 30 - 100, 0};
    quads[i].scale = {10, 10, 1};
    quads[i].material = material;
    layers.lists[RenderLayers::kQuadLayer].PushFront(&quads[i]);
  }
  KParticleNode particles;
  particles.material = material;
  particles.particles.SetSize(20);
  for (std::uint32_t i = 0; i < 20; ++i) {
    KRenderParticle& r = particles.particles[i];
    r.position = {float(i) * 20 - 200, 50, 0};
    r.color = 0xFFFFFFFFu;
    const float d[4][2] = {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}};
    for (int k = 0; k < 4; ++k) r.corners[k] = {d[k][0], d[k][1], 0, k == 1 || k == 2 ? 1.0f : 0.0f, k < 2 ? 1.0f : 0.0f};
  }
  layers.lists[RenderLayers::kParticleLayer].PushFront(&particles);
  Overlay overlay;
  overlay.material = material.Get();

  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      device->Update(1.0f / 60.0f);
      device->Render(&camera, &layers, nullptr, {}, &overlay);
    }
  };
  // The first frames fill the buffers that later frames reuse.
  frames(30);
  const std::size_t settled = HeapInUse();
  frames(600);
  const std::size_t after = HeapInUse();
  // A little slack for the allocator's own bookkeeping; a journal of these
  // frames would hold tens of calls, each with its own arguments, per frame.
  EXPECT_LE(after, settled + 1024) << "600 frames kept " << (after - settled) << " bytes";

  // The same frames once a test has asked for the journal do keep their calls,
  // which is what the count above would have seen.
  prismel::Journal& journal = PrismelJournal();
  const std::size_t asked = HeapInUse();
  frames(100);
  EXPECT_EQ(journal.Count("Render"), 100u);
  EXPECT_GT(HeapInUse(), asked + 100 * 64);
  journal.calls = {};

  layers.Clear();
  quads.clear();
  particles.material = nullptr;
  material = nullptr;
  desc.Destroy();
  texture = nullptr;
  device->Release();
  EXPECT_EQ(journal.liveObjects, 0);
  std::remove(log.c_str());
}

}  // namespace
