/*
 * Provides a render device that keeps textures in plain memory, counts what is created and locked,
 * and can be set to refuse textures, locks or materials.
 */
#include "fixture/sprite/AtlasDevice.h"

namespace fixture::sprite {

using namespace KEngine;

// A refused lock leaves both the counter and the pitch untouched. The pitch is in bytes, 4 per
// pixel.
std::uint32_t* MemoryTexture::Lock(const std::int32_t*, std::int32_t* pitch) {
  if (failLock) return nullptr;
  if (locks_) ++*locks_;
  if (pitch) *pitch = static_cast<std::int32_t>(width * 4);
  return pixels.data();
}

// Only the first stage is used; without stages the material has no texture and reports size 0.
MemoryMaterial::MemoryMaterial(const RenderMaterialDesc& desc) {
  if (desc.stages.Count() > 0) {
    texture = desc.stages[0].texture;
    blendMode = desc.stages[0].blendMode;
  }
}

std::uint32_t MemoryMaterial::GetWidth() const { return texture ? texture->GetWidth() : 0; }
std::uint32_t MemoryMaterial::GetHeight() const { return texture ? texture->GetHeight() : 0; }

KUnknownPtr<RenderTexture> AtlasDevice::CreateTexture(std::int32_t width, std::int32_t height, std::int32_t,
                                                      std::int32_t, std::int32_t) {
  // A negative limit switches this off; a limit of 2 lets two textures through and refuses the
  // third.
  if (failTexturesAfter >= 0 && texturesCreated >= failTexturesAfter) return {};
  if (width < 0 || height < 0 || std::uint32_t(width) > maxSide || std::uint32_t(height) > maxSide) return {};
  // Can return a smaller texture than requested, never below 0: with shrink 4, 64 becomes 60 and 3
  // becomes 0.
  const std::uint32_t w = std::uint32_t(width) > shrink ? std::uint32_t(width) - shrink : 0;
  const std::uint32_t h = std::uint32_t(height) > shrink ? std::uint32_t(height) - shrink : 0;
  auto t = MakeManaged<MemoryTexture>(w, h, &openLocks);
  t->failLock = failLocks;
  ++texturesCreated;
  textures.push_back(t.Get());
  return t;
}

KUnknownPtr<RenderTexture> AtlasDevice::LoadTexture(const char* fileName) {
  auto it = fileName ? images.find(fileName) : images.end();
  if (it == images.end()) return {};
  return MakeManaged<MemoryTexture>(it->second.width, it->second.height);
}

KUnknownPtr<RenderMaterial> AtlasDevice::CreateMaterial(std::int32_t, const RenderMaterialDesc* desc) {
  // Counts attempts, so refused materials are included.
  ++materialsCreated;
  if (failMaterials || desc == nullptr) return {};
  return MakeManaged<MemoryMaterial>(*desc);
}

}  // namespace fixture::sprite
