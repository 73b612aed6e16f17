// Run with OpenAL Soft offered no output back-end: the machine has no audio device.
#include <gtest/gtest.h>

#include "bass/bass.h"

namespace {

TEST(NoDevice, InitFailsCleanlyAndEverythingAfterIsRefused) {
  ASSERT_EQ(BASS_SetConfig(BASS_CONFIG_MAXVOL, 10000), 10000u);
  EXPECT_FALSE(BASS_Init(1, 44100, BASS_DEVICE_LATENCY, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(BASS_Free());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
  }
  EXPECT_EQ(BASS_StreamCreateFile(FALSE, "any.ogg", 0, 0, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
  EXPECT_FALSE(BASS_Update());
  EXPECT_FALSE(BASS_Start());
  EXPECT_EQ(BASS_ChannelIsActive(1), BASS_ACTIVE_STOPPED);
}

}  // namespace
