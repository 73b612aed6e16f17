// A sound resource loaded on demand by file name: a sample (kept loaded, up to
// a number of simultaneous playbacks), a stream or tracker music (both open a
// new library object for every playback). Made only by KSoundSystem::LoadSound.
#pragma once
#include <cstdint>

#include "bass/bass.h"
#include "kengine/core/KString.h"

namespace KEngine {

class KSound {
 public:
  enum class Kind { Sample, Stream, Music };

  virtual ~KSound() = default;
  virtual const KString& GetName() const { return name_; }
  // Seconds; computed on the first call that finds it, 0.0 until then.
  virtual float GetLength() = 0;
  // A new library channel for one playback, 0 on failure.
  virtual DWORD CreateHandle(bool is3D) = 0;

  Kind GetKind() const { return kind_; }

 protected:
  KSound(const KString& name, Kind kind) : name_(name), kind_(kind) {}
  KString name_;
  float length_ = 0.0f;

 private:
  Kind kind_;
};

}  // namespace KEngine
