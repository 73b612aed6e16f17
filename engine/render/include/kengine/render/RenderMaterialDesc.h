// The description a render material is made from. The maker builds it on its
// stack, hands it to RenderDevice::CreateMaterial(2, desc) and destroys it right
// after: the device reads it only during the call. Everything here is inline,
// so the plug-in can read it without linking engine code.
#pragma once
#include <cstdint>

#include "kengine/core/KArray.h"
#include "kengine/core/Managed.h"
#include "kengine/render/RenderDevice.h"

namespace KEngine {

// Carried from the material's script variables to the device unchanged.
struct RenderMaterialKey {
  std::uint32_t value0 = 0;
  std::uint32_t value1 = 0;
  float values[3] = {0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(RenderMaterialKey) == 20, "a key is the five words of a script key record");

// One texture layer. The engine gives meaning to the blend mode and the
// texture only; words 1 to 14 and the keys go to the device as the script set them.
struct RenderMaterialStage {
  std::uint32_t blendMode = 0;
  KUnknownPtr<RenderTexture> texture;
  std::uint32_t word1 = 0;
  float words2to4[3] = {0.0f, 0.0f, 0.0f};
  float matrix[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};  // words 5 to 10: 2 x 3, row by row
  float words11to14[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  KArray<RenderMaterialKey> keys{32};
};

struct RenderMaterialDesc {
  // Bits of `flags`.
  enum Flag : std::uint32_t {
    kTwoSided = 1u << 0,
    kSortFaces = 1u << 1,
    kNoDepthTest = 1u << 2,
    kNoDepthWrite = 1u << 3,
    kAlphaTest = 1u << 4,
    kForceFog = 1u << 5,
    kFlag6 = 1u << 6,  // never set by the engine
  };

  RenderMaterialDesc() = default;
  RenderMaterialDesc(const RenderMaterialDesc&) = delete;
  RenderMaterialDesc& operator=(const RenderMaterialDesc&) = delete;
  ~RenderMaterialDesc() { Destroy(); }

  // Back to the values of a fresh description; the stage array starts empty.
  void Init() {
    Destroy();
    flags = 0;
    alphaRef = 1.0f;
    fogColor[0] = fogColor[1] = fogColor[2] = 0.0f;
    fogColor[3] = 1.0f;
    depthOffset = 0;
  }
  // Drops every stage (its keys and its texture reference), frees the stage
  // storage, then lets the extra handle go. Never-sized stages touch nothing.
  void Destroy() {
    stages.Free();
    extra.Reset();
  }

  std::uint32_t flags = 0;
  float alphaRef = 1.0f;
  float fogColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  std::uint32_t depthOffset = 0;   // passed through unchanged
  KUnknownPtr<Managed> extra;      // no engine code sets it
  KArray<RenderMaterialStage> stages{32};  // first layer first
};

// The smallest power of two at least n; 1 for 0 and 1. Above 2^31 there is no
// 32-bit answer: the result is 0, which no texture size accepts.
constexpr std::uint32_t NextPowerOfTwo(std::uint32_t n) {
  if (n > (1u << 31)) return 0;
  std::uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace KEngine
