// A sound device that mixes into memory for the life of the object, so that
// the game's sounds and volumes go through a real mixer in a test. Declared
// before the rig, it outlives the game's shutdown.
#pragma once
#include "bass/loopback.h"

namespace e2e {

struct LoopbackSound {
  LoopbackSound() { bass::UseLoopback(true); }
  ~LoopbackSound() { bass::UseLoopback(false); }
  LoopbackSound(const LoopbackSound&) = delete;
  LoopbackSound& operator=(const LoopbackSound&) = delete;
};

}  // namespace e2e
