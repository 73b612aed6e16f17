// Run with OpenAL Soft offered no output back-end: the game goes on without sound.
#include <gtest/gtest.h>

#include <memory>

#include "kengine/sound/SoundSystem.h"

namespace {

TEST(SoundWithoutDevice, StartFailsAndFreeingTwiceIsHarmless) {
  auto system = std::make_unique<KEngine::KSoundSystem>();
  KEngine::soundSystem = system.get();
  EXPECT_FALSE(system->Init(2, false));
  // As the game does after a failed start: Free, then delete (which frees again).
  EXPECT_FALSE(system->Free());
  system.reset();
  KEngine::soundSystem = nullptr;
  EXPECT_FALSE(KEngine::GetSoundCacheEntry(KEngine::KString("Data\\Sounds\\coin.wav")));
  KEngine::soundGroups.Free();
}

}  // namespace
