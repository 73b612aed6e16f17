// The sound system: one per run, in `soundSystem` (null when the sound device
// failed to start; every user tests it). Groups and the cache are globals.
#pragma once
#include <cstdint>
#include <memory>

#include "kengine/core/KArray.h"
#include "kengine/core/KString.h"
#include "kengine/core/Managed.h"
#include "kengine/core/Vector.h"
#include "kengine/sound/Sound.h"
#include "kengine/sound/SoundChannel.h"

namespace KEngine {

class KSoundSystem {
 public:
  static constexpr std::uint16_t kMaster = 0xFFFF;  // the group number of the master volume
  static constexpr std::uint32_t kLoop = 1;
  static constexpr std::uint32_t k3D = 2;
  static constexpr std::uint32_t kAutoDelete = 4;

  KSoundSystem() = default;
  KSoundSystem(const KSoundSystem&) = delete;
  KSoundSystem& operator=(const KSoundSystem&) = delete;

  // Deletes the auto-delete channels it still owns, then frees the library.
  virtual ~KSoundSystem();
  virtual bool Init(std::uint16_t groupCount, bool is3D);
  virtual bool Update();
  virtual bool Free();
  virtual bool SetVolume(float volume, std::uint16_t group);
  virtual float GetVolume(std::uint16_t group);
  // The file name goes to the library unchanged; the caller owns the result.
  virtual std::unique_ptr<KSound> LoadSound(const KString& name, std::uint16_t maxPlaybacks);
  // The caller owns the channel unless it asked for auto-delete.
  virtual KSoundChannel* Play(KSound* sound, std::uint16_t group, float volume, std::uint32_t flags);
  virtual bool PauseAll();
  virtual bool ResumeAll();
  virtual bool SetListener(const KVec3* position, const KVec3* velocity, const KVec3* front, const KVec3* top);
  virtual bool GetListener(KVec3* position, KVec3* velocity, KVec3* front, KVec3* top);
  virtual bool Set3DFactors(float distance, float rolloff, float doppler);
  virtual bool Get3DFactors(float* distance, float* rolloff, float* doppler);
  virtual std::uint32_t GetChannelCount();
};

// A sound looked up by name: made once per cache lifetime, even when the
// sound does not load (the entry then holds none).
struct SoundCacheEntry : Managed {
  SoundCacheEntry(const KString& soundName, std::unique_ptr<KSound> loaded)
      : name(soundName), sound(std::move(loaded)) {}
  KString name;
  std::unique_ptr<KSound> sound;
};

extern KSoundSystem* soundSystem;
extern KArray<std::unique_ptr<SoundGroup>> soundGroups;
extern KArray<KUnknownPtr<SoundCacheEntry>> soundCache;

// Null without a sound system; otherwise the cached entry, made (and the
// sound loaded with 4 playbacks) on the first look-up of the name.
KUnknownPtr<SoundCacheEntry> GetSoundCacheEntry(const KString& name);
// Empties the cache and frees its storage (the level unload does so).
void FreeSoundCache();

}  // namespace KEngine
