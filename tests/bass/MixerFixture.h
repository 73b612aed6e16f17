// A mixer on the loopback device in a scratch folder; sound files are written there.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "bass/bass.h"
#include "bass/loopback.h"
#include "fixtures/fs/ScratchFolder.h"
#include "fixtures/sound/Loopback.h"
#include "fixtures/sound/ModWriter.h"
#include "fixtures/sound/SoundFileWriter.h"

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(0); }
  void TearDown() override {
    BASS_Free();
    bass::UseLoopback(false);
  }

  void Start(DWORD flags) {
    bass::UseLoopback(true);
    ASSERT_EQ(BASS_SetConfig(BASS_CONFIG_MAXVOL, 10000), 10000u);
    ASSERT_TRUE(BASS_Init(1, fixtures::kLoopbackRate, BASS_DEVICE_LATENCY | flags, nullptr, nullptr))
        << BASS_ErrorGetCode();
  }

  std::string Tone(const char* name, const fixtures::Tone& tone,
                   fixtures::SoundFormat format = fixtures::SoundFormat::Wav16) {
    fixtures::WriteTone(folder_.Path() / name, format, tone);
    return name;
  }

  static double Seconds(DWORD handle, QWORD bytes) { return BASS_ChannelBytes2Seconds(handle, bytes); }
  static double PositionSeconds(DWORD handle) { return Seconds(handle, BASS_ChannelGetPosition(handle)); }

  fixtures::ScratchFolder folder_;
};
