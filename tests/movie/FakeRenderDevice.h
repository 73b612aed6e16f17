// A small recording render device: textures keep their pixels, materials
// remember their description, the canvas records what is drawn.
#pragma once
#include <array>
#include <vector>

#include "fixture/render/NullDevice.h"
#include "kengine/render/RenderDevice.h"
#include "kengine/render/RenderMaterialDesc.h"

namespace movie_test {

// Keeps its pixels as 32-bit words in one zero-filled block, with rows exactly `width` words apart
// and no padding. Tests read them through At() without locking.
class FakeTexture : public KEngine::RenderTexture {
 public:
  FakeTexture(int width, int height) : width(width), height(height), pixels(std::size_t(width) * height, 0) {}
  // Lowers a count that CreateTexture raised. A texture constructed anywhere else would push
  // `live` below zero and upset the leak checks in TearDown.
  ~FakeTexture() override { --live; }
  std::uint32_t GetWidth() const override { return std::uint32_t(width); }
  std::uint32_t GetHeight() const override { return std::uint32_t(height); }
  std::uint32_t* Lock(const std::int32_t* rect, std::int32_t* pitch) override;
  // Pairs with a Lock that succeeded. A refused Lock leaves `locked` as it was, so calling this
  // after a refusal would take the count below zero.
  void Unlock() override { --locked; }
  // Does no range check. In a 64-wide texture, At(31, 23) reads element 23 * 64 + 31 = 1503.
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }

  int width, height;
  std::vector<std::uint32_t> pixels;
  int locked = 0;
  bool refuseLock = false;
  static inline int live = 0;
};

// A copy of the description's values, so it stays readable after the caller's description is gone.
// `texture` is a plain pointer that holds no reference: compare it, but don't follow it once the
// texture may have been released. With no stages, the blend mode is 0 and the texture null.
struct MaterialRecord {
  std::uint32_t flags;
  float alphaRef;
  std::array<float, 4> fog;
  std::uint32_t stageCount;
  std::uint32_t blendMode;
  KEngine::RenderTexture* texture;
};

class FakeMaterial : public KEngine::RenderMaterial {
 public:
  // Unlike FakeTexture, the constructor does the counting, so it balances the destructor wherever
  // the object is made.
  explicit FakeMaterial(KEngine::KUnknownPtr<KEngine::RenderTexture> texture) : texture(std::move(texture)) { ++live; }
  ~FakeMaterial() override { --live; }
  // A material made without stages has no texture and reports a size of 0 x 0.
  std::uint32_t GetWidth() const override { return texture ? texture->GetWidth() : 0; }
  std::uint32_t GetHeight() const override { return texture ? texture->GetHeight() : 0; }
  void SetParameter(std::int32_t, float) override {}
  KEngine::KUnknownPtr<KEngine::RenderTexture> texture;  // the device's own reference
  static inline int live = 0;
};

struct TextureRequest {
  int width, height, format, usage;
};

// Reports a fixed 800 x 600, ignores resizing and clipping, and stores quads and fills in separate
// lists. Order is kept within each list but not between the two. Nothing empties them except the
// tests.
class FakeCanvas : public KEngine::RenderCanvas {
 public:
  struct Quad {
    KEngine::RenderMaterial* material;
    std::array<float, 4> rgba;
    // Position, size, then the texture coordinates of two opposite corners: {5, 7, 640, 480, 0, 0,
    // 0.625, 0.9375} is a 640 x 480 quad at (5, 7).
    std::array<float, 8> quad;
  };
  struct Fill {
    std::array<float, 4> rect;
    std::array<float, 4> rgba;
  };
  std::uint32_t GetWidth() const override { return 800; }
  std::uint32_t GetHeight() const override { return 600; }
  std::int32_t GetPixelWidth() const override { return 800; }
  std::int32_t GetPixelHeight() const override { return 600; }
  void SetWidth(std::uint32_t) override {}
  void SetHeight(std::uint32_t) override {}
  void SetClipRect(const std::int32_t*) override {}
  void FillRect(float x, float y, float w, float h, const float* rgba) override {
    fills.push_back({{x, y, w, h}, {rgba[0], rgba[1], rgba[2], rgba[3]}});
  }
  void DrawQuads(KEngine::RenderMaterial* material, const float* rgba, std::int32_t count, const float* q) override;
  void DrawParticles(KEngine::RenderMaterial*, const float*, std::int32_t, const KEngine::CanvasSprite*) override {}
  void DrawTiledQuad(KEngine::RenderMaterial*, const float*, const float*, float, float, std::int32_t,
                     std::int32_t) override {}

  std::vector<Quad> quads;
  std::vector<Fill> fills;
};

// Only textures and materials matter to the player; the rest answers nothing.
class FakeRenderDevice : public fixture::render::NullDevice {
 public:
  KEngine::KUnknownPtr<KEngine::RenderTexture> CreateTexture(std::int32_t width, std::int32_t height,
                                                             std::int32_t format, std::int32_t usage,
                                                             std::int32_t zero) override;
  KEngine::KUnknownPtr<KEngine::RenderMaterial> CreateMaterial(std::int32_t kind,
                                                               const KEngine::RenderMaterialDesc* desc) override;

  // Both switches stay in force until cleared, so one test can fail an Open and then let the next
  // succeed.
  bool failTexture = false;
  bool failMaterial = false;
  std::vector<TextureRequest> textureRequests;
  std::vector<MaterialRecord> materials;
  // Not an owner: it dangles once the last reference to that texture goes, and a failed
  // CreateTexture leaves it at the previous texture.
  FakeTexture* lastTexture = nullptr;
};

}  // namespace movie_test
