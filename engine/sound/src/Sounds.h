/*
 * Gives the three kinds of sound one interface, where CreateHandle answers a BASS handle or 0.
 * SampleSound owns its samples, and freeing them ends their channels, so it has to outlive its
 * playbacks. The other two open a new handle per call, which the receiver frees.
 */
#pragma once
#include "kengine/sound/Sound.h"

namespace KEngine {

// Loaded into the library on first use in each dimension, and kept.
class SampleSound final : public KSound {
 public:
  SampleSound(const KString& name, std::uint16_t maxPlaybacks) : KSound(name, Kind::Sample), maxPlaybacks_(maxPlaybacks) {}
  ~SampleSound() override;
  float GetLength() override;
  DWORD CreateHandle(bool is3D) override;

 private:
  HSAMPLE Load(bool is3D);
  // Applies to the 2D and the 3D sample separately.
  std::uint16_t maxPlaybacks_;
  HSAMPLE sample2D_ = 0;
  HSAMPLE sample3D_ = 0;
};

class StreamSound final : public KSound {
 public:
  explicit StreamSound(const KString& name) : KSound(name, Kind::Stream) {}
  float GetLength() override;
  DWORD CreateHandle(bool is3D) override;
};

class MusicSound final : public KSound {
 public:
  explicit MusicSound(const KString& name) : KSound(name, Kind::Music) {}
  float GetLength() override;
  DWORD CreateHandle(bool is3D) override;
};

}  // namespace KEngine
