// The sound state every movie shares: one DirectSound device, one buffer of
// two one-second halves, one staging half. The buffer is replaced only when a
// movie needs another channel count or rate.
#pragma once
#include <cstdint>
#include <vector>

#include "dsound.h"

namespace KEngine::movie_sound {

struct State {
  IDirectSound8* device = nullptr;
  IDirectSoundBuffer* buffer = nullptr;
  std::vector<std::uint8_t> staging;  // one half
  std::uint32_t halfSize = 0;
  int channels = 0;
  int rate = 0;
  std::uint32_t bytesPerSecond = 1;  // 1 while there is no buffer
};

State& Get();
// Creates the device when there is none yet; false when none can be made.
bool EnsureDevice();
// A buffer (and zeroed staging) for this format, reused when it matches; false
// when none can be made.
bool OpenBuffer(int channels, int rate);

}  // namespace KEngine::movie_sound
