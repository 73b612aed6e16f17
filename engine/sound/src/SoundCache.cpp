/*
 * Answers a sound by name from the entries still alive and, on a miss, makes and adds one.
 */
#include "kengine/sound/SoundSystem.h"

namespace KEngine {

KArray<KUnknownPtr<SoundCacheEntry>> soundCache;

namespace {
// Anything above 1 makes LoadSound choose a sample over a stream, so overlapping playbacks share
// one loaded sound.
constexpr std::uint16_t kCachedPlaybacks = 4;
}

KUnknownPtr<SoundCacheEntry> GetSoundCacheEntry(const KString& name) {
  if (soundSystem == nullptr) return {};
  for (const KUnknownPtr<SoundCacheEntry>& entry : soundCache) {
    SoundCacheEntry* e = entry.Alive();
    if (e && KString::Equals(e->name, name)) return entry;
  }
  KUnknownPtr<SoundCacheEntry> entry = MakeManaged<SoundCacheEntry>(name, soundSystem->LoadSound(name, kCachedPlaybacks));
  if (entry) soundCache.Add(entry);
  return entry;
}

void FreeSoundCache() { soundCache.Free(); }

}  // namespace KEngine
