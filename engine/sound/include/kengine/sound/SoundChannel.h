// One playback, deleted by whoever holds it: the sound system's update for
// auto-delete channels, otherwise the caller that got it from Play.
#pragma once
#include <cstdint>

#include "bass/bass.h"
#include "kengine/core/KList.h"
#include "kengine/core/Vector.h"
#include "kengine/sound/Sound.h"

namespace KEngine {

struct SoundGroup;

class KSoundChannel {
 public:
  KSoundChannel(DWORD handle, KSound::Kind kind, SoundGroup* group, float volume, bool autoDelete, float length);
  KSoundChannel(const KSoundChannel&) = delete;
  KSoundChannel& operator=(const KSoundChannel&) = delete;

  virtual ~KSoundChannel();
  virtual bool SetVolume(float volume);
  virtual float GetVolume() const { return volume_; }
  virtual bool SetMusicPosition(std::uint16_t order, std::uint16_t row);
  virtual bool SetPosition(float seconds);
  virtual float GetPosition();
  virtual float GetLength() const { return length_; }
  virtual bool Set3DPosition(const KVec3* position, const KVec3* orientation, const KVec3* velocity);
  virtual bool Get3DPosition(KVec3* position, KVec3* orientation, KVec3* velocity);
  virtual bool Pause();
  virtual bool Resume();
  virtual bool IsPlaying();
  virtual bool IsPaused();
  virtual bool GetAutoDelete() const { return autoDelete_; }
  virtual void SetAutoDelete(bool autoDelete) { autoDelete_ = autoDelete; }

  DWORD Handle() const { return handle_; }
  SoundGroup* Group() const { return group_; }
  // Sets the library volume to group volume x channel volume.
  bool ApplyVolume();

  KListLink<KSoundChannel> groupLink;

 private:
  friend struct SoundGroup;
  DWORD handle_;
  // What the handle is: the flags the library reports cannot tell a 2D sample
  // from tracker music, so the channel keeps the kind of sound it plays.
  KSound::Kind kind_;
  SoundGroup* group_;  // null once its group is gone
  float volume_;
  bool autoDelete_;
  float length_;
  bool held_ = false;  // paused by Pause and not yet resumed
};

// A volume group: its volume multiplies that of every channel in it.
struct SoundGroup {
  SoundGroup() = default;
  SoundGroup(const SoundGroup&) = delete;
  SoundGroup& operator=(const SoundGroup&) = delete;
  // A group that goes leaves its channels playing, at their own volume.
  ~SoundGroup();

  KList<KSoundChannel, &KSoundChannel::groupLink> channels;
  float volume = 1.0f;
};

// A volume of 0..1 as the library takes it: x 10000, halves away from zero.
int ScaleVolume(float volume);
// 0..1; NaN counts as 0.
float ClampVolume(float volume);

}  // namespace KEngine
