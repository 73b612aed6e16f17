// The animation object, its cache and its tags.
#include "kengine/sprite/SpriteAnim.h"

#include <cstring>
#include <string>
#include <vector>

#include "kengine/core/Log.h"
#include "kengine/fs/File.h"

namespace KEngine {
namespace {

using SpriteAnimCache = KManagedList<KSpriteAnim, &KSpriteAnim::cacheLink>;

// Newest first; it holds a reference to every animation in it. Emptied by
// FreeSpriteAnims and, at exit, by its destructor.
SpriteAnimCache& Cache() {
  static SpriteAnimCache cache;
  return cache;
}

KString Lowered(const char* text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return KString(std::string_view(lower));
}

bool SameName(const KString& name, std::uint32_t hash, std::string_view text) {
  return name.Hash() == hash && name.View() == text;
}

}  // namespace

KSpriteAnim::~KSpriteAnim() {
  // Leaving the cache drops its reference: hold one meanwhile so that the
  // release does not destroy us a second time.
  ++HeaderOf(this)->refCount;
  if (cacheLink.list) Cache().Remove(KSpriteAnimPtr(this));
  --HeaderOf(this)->refCount;
  Clear();
}

void KSpriteAnim::Clear() {
  textures.Free();
  materials.Free();
  clips.Free();  // each frame lets its material and texture go
  tagNames.Free();
  textureCount = 0;
}

bool KSpriteAnim::LoadAnimated(const char* fileName) {
  KTextFile file{KString(fileName)};
  if (!file.OpenRead()) {
    LogError(1, "KSpriteAnim::LoadAnimated(): Couldn't load animation file '%s'.\n", fileName);
    return false;
  }
  name = Lowered(fileName);
  const std::int64_t size = file.Size();
  std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
  const std::int64_t got = bytes.empty() ? 0 : file.Read(bytes.data(), size);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  file.Close();
  return LoadFromBytes(bytes, fileName);
}

std::int32_t KSpriteAnim::FindTag(const char* tagName) const {
  if (tagName == nullptr) return -1;
  const std::string_view wanted(tagName);
  const std::uint32_t hash = KString::HashOf(wanted);
  for (std::uint32_t i = 0; i < tagNames.Count(); ++i)
    if (SameName(tagNames[i], hash, wanted)) return static_cast<std::int32_t>(i);
  return -1;
}

KVec3 GetTagPoint(const char* tagName, const KSpriteAnim& anim, std::uint32_t clip, float time) {
  const std::int32_t t = anim.FindTag(tagName);
  if (t < 0 || clip >= anim.clips.Count()) return {};
  const KSpriteAnimClip& c = anim.clips[clip];
  // Written so that a NaN time fails too.
  if (!(time >= 0.0f && time < static_cast<float>(c.frameCount))) return {};
  const KSpriteAnimFrame& f = c.frames[static_cast<std::uint32_t>(time)];
  if (f.tags == nullptr) return {};
  return {f.tags[t].x, f.tags[t].y, 0.0f};
}

KSpriteAnimPtr GetSpriteAnim(const char* name) {
  if (name == nullptr) return {};
  const KString lower = Lowered(name);
  if (!lower.IsEmpty()) {
    const std::uint32_t hash = lower.Hash();
    for (KSpriteAnimPtr a = Cache().Head(); a; SpriteAnimCache::Advance(a))
      if (SameName(a->name, hash, lower.View())) return a;
  }
  KSpriteAnimPtr anim = MakeManaged<KSpriteAnim>();
  if (!anim) return {};
  if (!anim->LoadAnimated(name)) {
    Destroy(anim.Get());
    return {};
  }
  Cache().PushFront(anim);
  return anim;
}

void FreeSpriteAnims() { Cache().Clear(); }

std::uint32_t SpriteAnimCacheCount() { return Cache().Count(); }

}  // namespace KEngine
