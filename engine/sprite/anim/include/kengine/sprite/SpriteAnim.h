// Sprite animations: ".sa" files of clips whose frames are cut from a few
// texture atlases, with named tag points per frame. GetSpriteAnim loads each
// file once into a cache looked up by lower-cased name; the render device
// holds the atlases and their materials.
#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "kengine/core/KArray.h"
#include "kengine/core/KList.h"
#include "kengine/core/KString.h"
#include "kengine/core/Managed.h"
#include "kengine/core/Vector.h"
#include "kengine/render/RenderDevice.h"

namespace KEngine {

struct KSpriteAnimFrame {
  KUnknownPtr<RenderTexture> texture;
  KUnknownPtr<RenderMaterial> material;  // null when the device made none
  // x + 0.5, y + 0.5, w - 1, h - 1: the centres of the first and last pixel.
  float source[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float quad[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // left, bottom, right, top
  std::unique_ptr<KVec2[]> tags;             // one per tag name; null without tags
};

struct KSpriteAnimClip {
  KString name;
  std::uint32_t frameCount = 0;
  std::unique_ptr<KSpriteAnimFrame[]> frames;
  std::uint32_t frameRate = 0;  // frames per second
};

class KSpriteAnim : public Managed {
 public:
  KSpriteAnim() = default;
  // Leaves the cache if it is in it.
  ~KSpriteAnim() override;

  // Opens the file (loose, then pak member) and reads it; false on failure.
  bool LoadAnimated(const char* name);
  // Reads the bytes of an animation file; `name` only names it in log lines.
  // False for a file that is short or breaks the format; what was read is
  // then dropped.
  bool LoadFromBytes(std::span<const std::uint8_t> bytes, const char* name);

  // The index of the first tag of that name (case matters), or -1.
  std::int32_t FindTag(const char* tagName) const;

  KManagedListLink<KSpriteAnim> cacheLink;  // previous, next, owning list
  KString name;                             // as requested, lower-cased
  std::uint32_t textureCount = 0;
  KArray<KUnknownPtr<RenderTexture>> textures{32};
  KArray<KUnknownPtr<RenderMaterial>> materials{32};
  KArray<KSpriteAnimClip> clips{32};
  KArray<KString> tagNames{32};

 private:
  void Clear();
};

using KSpriteAnimPtr = KUnknownPtr<KSpriteAnim>;

// The cached animation of that name (letter case aside), loading it on the
// first request; null for a null name or a file that does not load, which
// is then tried again at the next request.
KSpriteAnimPtr GetSpriteAnim(const char* name);
// Takes every animation out of the cache; those still held elsewhere live on.
void FreeSpriteAnims();
// The number of cached animations.
std::uint32_t SpriteAnimCacheCount();

// The tag's point (x, y, 0) in frame trunc(time) of the clip; (0, 0, 0) when
// the animation has no such tag, and also for a clip or time outside it.
KVec3 GetTagPoint(const char* tagName, const KSpriteAnim& anim, std::uint32_t clip, float time);

}  // namespace KEngine
