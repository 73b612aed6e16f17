// A mixer on the loopback device in a scratch folder; sound files are written there.
#pragma once
#include <gtest/gtest.h>

#include <array>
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

  // A channel of the file loaded as a sample and the file opened as a stream:
  // what holds for one must hold for both.
  static std::array<DWORD, 2> SampleAndStreamOf(const std::string& name) {
    const HSAMPLE sample = BASS_SampleLoad(FALSE, name.c_str(), 0, 0, 1, 0);
    return {BASS_SampleGetChannel(sample, FALSE), BASS_StreamCreateFile(FALSE, name.c_str(), 0, 0, 0)};
  }

  static double Seconds(DWORD handle, QWORD bytes) { return BASS_ChannelBytes2Seconds(handle, bytes); }
  static double PositionSeconds(DWORD handle) { return Seconds(handle, BASS_ChannelGetPosition(handle)); }

  fixtures::ScratchFolder folder_;
};
