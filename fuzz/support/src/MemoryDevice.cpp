/*
 * Backs textures and geometry with zero-filled vectors sized from the request, so a caller that
 * writes too far leaves the vector instead of landing in padding. InstallMemoryDevice publishes
 * the device through renderDevice; its create methods check sizes first and answer a refused
 * request with an empty pointer. Locks hand out raw pointers into the vectors, so writes take
 * effect at once and unlocking has nothing to do.
 */
#include "fuzz/MemoryDevice.h"

#include <algorithm>
#include <limits>

#include "kengine/render/RenderMaterialDesc.h"

namespace fuzz {

using namespace KEngine;

namespace {

class MemoryMaterial final : public RenderMaterial {
 public:
  // Only the first stage counts: its texture supplies the material's size, which is 0 x 0 without
  // stages or without a texture.
  explicit MemoryMaterial(const RenderMaterialDesc& desc) {
    if (desc.stages.Count() > 0) texture_ = desc.stages[0].texture;
  }
  std::uint32_t GetWidth() const override { return texture_ ? texture_->GetWidth() : 0; }
  std::uint32_t GetHeight() const override { return texture_ ? texture_->GetHeight() : 0; }
  void SetParameter(std::int32_t, float) override {}

 private:
  KUnknownPtr<RenderTexture> texture_;
};

}  // namespace

MemoryTexture::MemoryTexture(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), pixels_(std::size_t{width} * height) {}

// The rect is left, top, width, height. Pitch is in bytes for a whole texture row, while the
// returned pointer advances in pixels: at width 512, a rect at (16, 2) gives pitch 2048 and pixel
// 2 * 512 + 16 = 1040. The 64-bit copies keep left + w from wrapping.
std::uint32_t* MemoryTexture::Lock(const std::int32_t* rect, std::int32_t* pitch) {
  if (pitch != nullptr) *pitch = static_cast<std::int32_t>(width_ * 4);
  if (rect == nullptr) return pixels_.data();
  const std::int64_t left = rect[0], top = rect[1], w = rect[2], h = rect[3];
  if (left < 0 || top < 0 || w < 0 || h < 0 || left + w > width_ || top + h > height_) __builtin_trap();
  return pixels_.data() + top * width_ + left;
}

MemoryGeometry::MemoryGeometry(std::int32_t kind, std::uint32_t vertices, std::uint32_t triangles,
                               std::uint32_t frames)
    : kind_(kind), vertices_(vertices), frames_(frames), indices_(std::size_t{triangles} * 3) {
  // Positions exist for every frame; normals and texture coordinates have either one entry per
  // frame or none, which LockVertices relies on.
  for (std::uint32_t f = 0; f < frames; ++f) {
    positions_.emplace_back(std::size_t{vertices} * 3);
    if (kind & kNormals) normals_.emplace_back(std::size_t{vertices} * 3);
    if (kind & kTexCoords) texCoords_.emplace_back(std::size_t{vertices} * 2);
  }
}

void MemoryGeometry::GetBounds(std::int32_t, KVec3* min, KVec3* max) const {
  if (min != nullptr) *min = {};
  if (max != nullptr) *max = {};
}

void* MemoryGeometry::LockVertices(std::int32_t frame, std::int32_t stream, std::int32_t* stride) {
  if (frame < 0 || static_cast<std::uint32_t>(frame) >= frames_) return nullptr;
  std::vector<std::vector<float>>* streams = nullptr;
  std::int32_t floats = 3;
  switch (stream) {
    case kPositions: streams = &positions_; break;
    case kNormalStream: streams = &normals_; break;
    case kTexCoordStream: streams = &texCoords_, floats = 2; break;
    default: return nullptr;
  }
  // The kind left this stream out, so indexing it by frame would be out of bounds. The stride is
  // written only on success: 12 bytes, or 8 for texture coordinates.
  if (streams->empty()) return nullptr;
  if (stride != nullptr) *stride = floats * static_cast<std::int32_t>(sizeof(float));
  return (*streams)[static_cast<std::size_t>(frame)].data();
}

// True without triangles; indices never filled are 0, which fails when there are no vertices.
bool MemoryGeometry::IndicesInRange() const {
  return std::all_of(indices_.begin(), indices_.end(), [&](std::uint32_t i) { return i < vertices_; });
}

KUnknownPtr<RenderTexture> MemoryDevice::CreateTexture(std::int32_t width, std::int32_t height, std::int32_t,
                                                       std::int32_t, std::int32_t) {
  // Signs are checked before the unsigned casts. Exactly 64 MiB still passes, such as 4096 x 4096
  // at 4 bytes a pixel.
  if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) * 4 > kMaxObjectBytes) return {};
  return MakeManaged<MemoryTexture>(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

KUnknownPtr<RenderMaterial> MemoryDevice::CreateMaterial(std::int32_t, const RenderMaterialDesc* desc) {
  if (desc == nullptr) return {};
  return MakeManaged<MemoryMaterial>(*desc);
}

KUnknownPtr<RenderGeometry> MemoryDevice::CreateGeometry(std::int32_t kind, std::int32_t vertices,
                                                         std::int32_t triangles, std::int32_t frames, std::int32_t) {
  if (vertices < 0 || triangles < 0 || frames <= 0) return {};
  // Counts 8 floats per vertex and frame (3 + 3 + 2) even if the kind omits streams, plus three
  // 4-byte indices per triangle: 1000 vertices, 2 frames and 500 triangles make 64000 + 6000
  // bytes.
  const std::uint64_t bytes =
      (std::uint64_t(vertices) * 8 * 4 * std::uint64_t(frames)) + std::uint64_t(triangles) * 12;
  if (bytes > kMaxObjectBytes) return {};
  return MakeManaged<MemoryGeometry>(kind, static_cast<std::uint32_t>(vertices), static_cast<std::uint32_t>(triangles),
                                     static_cast<std::uint32_t>(frames));
}

MemoryDevice& InstallMemoryDevice() {
  static MemoryDevice device;
  renderDevice = &device;
  return device;
}

}  // namespace fuzz
