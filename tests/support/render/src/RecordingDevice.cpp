/*
 * Stands in for a render device: it logs texture and material requests and answers with fakes, or
 * with empty pointers when told to fail.
 */
#include "fixture/render/RecordingDevice.h"

#include <cstring>

namespace fixture::render {

using namespace KEngine;

std::uint32_t* FakeTexture::Lock(const std::int32_t*, std::int32_t* pitch) {
  if (pitch) *pitch = 16;
  return pixels;
}

FakeMaterial::FakeMaterial(const RenderMaterialDesc& desc) {
  for (const RenderMaterialStage& s : desc.stages) textures.push_back(s.texture);
}

KUnknownPtr<RenderTexture> RecordingDevice::LoadTexture(const char* fileName) {
  // Logged before the lookup, so failed requests count too. Null gets a placeholder text because a
  // string cannot be built from it.
  textureRequests.emplace_back(fileName ? fileName : "<null>");
  if (fileName == nullptr || !loadable.contains(fileName)) return {};
  return MakeManaged<FakeTexture>(std::string(fileName));
}

KUnknownPtr<RenderMaterial> RecordingDevice::CreateMaterial(std::int32_t kind, const RenderMaterialDesc* desc) {
  MaterialRecord& r = materials.emplace_back();
  r.kind = kind;
  r.flags = desc->flags;
  r.alphaRef = desc->alphaRef;
  std::memcpy(r.fogColor, desc->fogColor, sizeof r.fogColor);
  r.depthOffset = desc->depthOffset;
  for (const RenderMaterialStage& s : desc->stages) {
    StageRecord& sr = r.stages.emplace_back();
    sr.blendMode = s.blendMode;
    sr.texture = s.texture.Alive();
    // Copies raw bytes, so bit patterns survive unconverted. Word 1 lands at index 0, words 2 to 4
    // at 1 to 3, the matrix from 4 and words 11 to 14 at 10 to 13.
    std::memcpy(&sr.words[0], &s.word1, 4);
    std::memcpy(&sr.words[1], s.words2to4, sizeof s.words2to4);
    std::memcpy(&sr.words[4], s.matrix, sizeof s.matrix);
    std::memcpy(&sr.words[10], s.words11to14, sizeof s.words11to14);
    sr.keys.assign(s.keys.begin(), s.keys.end());
  }
  // Fails only after the record is complete, so a refused material can still be examined.
  if (failMaterials) return {};
  return MakeManaged<FakeMaterial>(*desc);
}

}  // namespace fixture::render
