// A sound system of two groups (0 music, 1 effects) on the loopback device.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bass/loopback.h"
#include "fixtures/fs/ScratchFolder.h"
#include "fixtures/sound/Loopback.h"
#include "fixtures/sound/ModWriter.h"
#include "fixtures/sound/SoundFileWriter.h"
#include "kengine/sound/SoundSystem.h"

// Gives a test a started sound system and a scratch folder: it writes a tone, loads it by bare
// name, plays it and reads back what the library holds. SetUp publishes the system through the
// global pointer that the sound cache looks for, and TearDown withdraws it before freeing.
// LibraryVolume reports on the library's own scale, where 10000 is full.
class SoundSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bass::UseLoopback(true);
    system_ = std::make_unique<KEngine::KSoundSystem>();
    ASSERT_TRUE(system_->Init(2, false));
    KEngine::soundSystem = system_.get();
  }
  // Cached sounds go first, while the system still stands. The groups are global and outlive it,
  // so they are freed separately.
  void TearDown() override {
    KEngine::FreeSoundCache();
    KEngine::soundSystem = nullptr;
    system_->Free();
    system_.reset();
    KEngine::soundGroups.Free();
    bass::UseLoopback(false);
  }

  std::string Tone(const char* name, const fixtures::Tone& tone,
                   fixtures::SoundFormat format = fixtures::SoundFormat::Wav16) {
    fixtures::WriteTone(folder_.Path() / name, format, tone);
    return name;
  }
  std::unique_ptr<KEngine::KSound> Load(const std::string& name, std::uint16_t playbacks) {
    return system_->LoadSound(KEngine::KString(name.c_str()), playbacks);
  }
  static DWORD LibraryVolume(KEngine::KSoundChannel* channel) {
    DWORD volume = 0;
    EXPECT_TRUE(BASS_ChannelGetAttributes(channel->Handle(), nullptr, &volume, nullptr));
    return volume;
  }

  fixtures::ScratchFolder folder_;
  std::unique_ptr<KEngine::KSoundSystem> system_;
};
