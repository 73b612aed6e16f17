// A render device for fuzz targets: every object it makes is memory of the
// size asked for, with no slack, and a request that a real device would
// refuse (sizes out of range, a lock outside the object) is refused or trapped.
#pragma once
#include <cstdint>
#include <vector>

#include "kengine/render/RenderDevice.h"

namespace fuzz {

class MemoryTexture final : public KEngine::RenderTexture {
 public:
  MemoryTexture(std::uint32_t width, std::uint32_t height);
  std::uint32_t GetWidth() const override { return width_; }
  std::uint32_t GetHeight() const override { return height_; }
  // A rect outside the texture is a fault of the caller: it traps.
  std::uint32_t* Lock(const std::int32_t* rect, std::int32_t* pitch) override;
  void Unlock() override {}

 private:
  std::uint32_t width_, height_;
  std::vector<std::uint32_t> pixels_;
};

class MemoryGeometry final : public KEngine::RenderGeometry {
 public:
  MemoryGeometry(std::int32_t kind, std::uint32_t vertices, std::uint32_t triangles, std::uint32_t frames);
  void GetBounds(std::int32_t frame, KEngine::KVec3* min, KEngine::KVec3* max) const override;
  std::int32_t GetFrameCount() const override { return static_cast<std::int32_t>(frames_); }
  std::int32_t GetTriangleCount() const override { return static_cast<std::int32_t>(indices_.size() / 3); }
  std::int32_t GetVertexCount() const override { return static_cast<std::int32_t>(vertices_); }
  std::uint32_t* LockIndices() override { return indices_.data(); }
  void UnlockIndices() override {}
  bool CanLockVertices() const override { return true; }
  void UnlockVertices() override {}
  // Null for a frame or stream the geometry does not have.
  void* LockVertices(std::int32_t frame, std::int32_t stream, std::int32_t* stride) override;
  void Commit() override {}

  // Every index below the vertex count.
  bool IndicesInRange() const;

 private:
  std::int32_t kind_;
  std::uint32_t vertices_, frames_;
  std::vector<std::uint32_t> indices_;
  // Per frame: positions (3 floats), normals (3), texture coordinates (2).
  std::vector<std::vector<float>> positions_, normals_, texCoords_;
};

class MemoryDevice final : public KEngine::RenderDevice {
 public:
  // Most bytes one object may take; above it creation fails, as on a device.
  static constexpr std::uint64_t kMaxObjectBytes = 64u << 20;

  const char* GetInfo(std::int32_t) override { return "memory"; }
  std::int32_t GetModeCount() override { return 0; }
  bool GetMode(std::int32_t, KEngine::KVideoMode*) override { return false; }
  bool Init(KEngine::KAppParams*, const char*) override { return true; }
  void Release() override {}
  void Update(float) override {}
  bool SetMode(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return true; }
  bool IsFullscreen() override { return false; }
  void SetGamma(float) override {}
  void Render(KEngine::Camera*, KEngine::RenderLayers*, KEngine::RenderSettings*,
              KEngine::KUnknownPtr<KEngine::RenderViewport>, KEngine::RenderOverlay*) override {}
  KEngine::KUnknownPtr<KEngine::RenderViewport> CreateViewport(KEngine::KAppParams*) override { return {}; }
  KEngine::KUnknownPtr<KEngine::RenderTexture> CreateTexture(std::int32_t width, std::int32_t height, std::int32_t,
                                                             std::int32_t, std::int32_t) override;
  // No texture files: a reader must cope with a missing texture.
  KEngine::KUnknownPtr<KEngine::RenderTexture> LoadTexture(const char*) override { return {}; }
  KEngine::KUnknownPtr<KEngine::RenderMaterial> CreateMaterial(std::int32_t kind,
                                                               const KEngine::RenderMaterialDesc* desc) override;
  KEngine::KUnknownPtr<KEngine::RenderGeometry> CreateGeometry(std::int32_t kind, std::int32_t vertices,
                                                               std::int32_t triangles, std::int32_t frames,
                                                               std::int32_t) override;
  void GetStats(KEngine::RenderStats* stats) override { *stats = {}; }
};

// Installs one device for the process (renderDevice) and returns it.
MemoryDevice& InstallMemoryDevice();

}  // namespace fuzz
