// Reads the input as a sprite animation file into memory textures, then
// reads every frame and tag point the load produced.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fixture/sprite/AtlasDevice.h"
#include "kengine/sprite/SpriteAnim.h"

namespace {

fixture::sprite::AtlasDevice* device = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static fixture::sprite::AtlasDevice atlas;
  // Devices refuse textures past their limit; a small one keeps runs fast.
  atlas.maxSide = 512;
  device = &atlas;
  KEngine::renderDevice = device;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  device->textures.clear();
  KEngine::KSpriteAnimPtr anim = KEngine::MakeManaged<KEngine::KSpriteAnim>();
  if (!anim->LoadFromBytes(std::span(data, size), "fuzz.sa")) return 0;
  float sum = 0.0f;
  for (const KEngine::KSpriteAnimClip& clip : anim->clips)
    for (std::uint32_t f = 0; f < clip.frameCount; ++f) {
      const KEngine::KSpriteAnimFrame& frame = clip.frames[f];
      sum += frame.source[0] + frame.quad[3];
      if (!frame.texture) __builtin_trap();
    }
  for (std::uint32_t t = 0; t < anim->tagNames.Count(); ++t) {
    const std::int32_t found = anim->FindTag(anim->tagNames[t].c_str());
    if (found < 0 || static_cast<std::uint32_t>(found) > t) __builtin_trap();
    for (std::uint32_t c = 0; c < anim->clips.Count(); ++c)
      sum += KEngine::GetTagPoint(anim->tagNames[t].c_str(), *anim, c, 0.5f).x;
  }
  volatile float keep = sum;
  (void)keep;
  return 0;
}
