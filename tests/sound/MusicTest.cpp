// Background music and its ducking, heard through the loopback device.
#include <numbers>

#include "SoundFixture.h"
#include "kengine/sound/Music.h"

namespace {

using fixtures::Frames;
using fixtures::Render;
using fixtures::Rms;
using namespace KEngine;

constexpr double kSineRms = std::numbers::sqrt2 / 2.0;
constexpr double kAmplitude = 0.8;

class MusicTest : public SoundSystemTest {
 protected:
  void SetUp() override {
    SoundSystemTest::SetUp();
    music_ = KString(Tone("music.wav", {.amplitude = kAmplitude, .seconds = 0.25}).c_str());
  }
  void TearDown() override {
    StopMusic();
    CancelMusicDuck();
    SoundSystemTest::TearDown();
  }
  // The music's level heard over the next 0.1 s, as a fraction of the file's.
  static double Heard() {
    const std::vector<float> out = Render(0.1);
    return Rms(out, 0, 441, Frames(out)) / (kAmplitude * kSineRms);
  }
  static float Volume() { return musicChannel ? musicChannel->GetVolume() : -1.0f; }

  KString music_;
};

TEST_F(MusicTest, MusicLoopsInTheMusicGroupAndReplacesThePrevious) {
  ASSERT_TRUE(system_->SetVolume(0.5f, 0));
  PlayMusicStream(music_);
  ASSERT_NE(musicChannel, nullptr);
  EXPECT_EQ(musicChannel->Group(), soundGroups[0].get());
  EXPECT_EQ(Volume(), 1.0f);
  EXPECT_EQ(LibraryVolume(musicChannel), 5000u);
  // Twice the file's length: the loop goes on.
  Render(0.4);
  EXPECT_NEAR(Heard(), 0.5, 0.01);
  EXPECT_EQ(system_->GetChannelCount(), 1u);

  PlayMusicStream(music_);
  EXPECT_EQ(system_->GetChannelCount(), 1u);

  // A file that does not load leaves no music at all.
  PlayMusicStream(KString("missing.ogg"));
  EXPECT_EQ(musicChannel, nullptr);
  EXPECT_EQ(system_->GetChannelCount(), 0u);
  EXPECT_EQ(Heard(), 0.0);
}

TEST_F(MusicTest, WithoutSoundSystemNothingPlays) {
  soundSystem = nullptr;
  PlayMusicStream(music_);
  EXPECT_EQ(musicChannel, nullptr);
  DuckMusicFor(1.0f);
  UpdateMusicDucking(2.0f);
  EXPECT_FALSE(duckActive);
}

TEST_F(MusicTest, TimedDuckLastsForTheLongestTimeAsked) {
  PlayMusicStream(music_);
  DuckMusicFor(3.0f);
  DuckMusicFor(1.0f);
  EXPECT_EQ(Volume(), 0.2f);
  EXPECT_NEAR(Heard(), 0.2, 0.01);
  UpdateMusicDucking(1.0f);
  UpdateMusicDucking(1.5f);
  EXPECT_EQ(Volume(), 0.2f);
  EXPECT_TRUE(duckActive);
  UpdateMusicDucking(0.5f);
  EXPECT_FALSE(duckActive);
  EXPECT_EQ(Volume(), 1.0f);
  EXPECT_NEAR(Heard(), 1.0, 0.01);
}

TEST_F(MusicTest, HeldDuckWaitsForReleaseAndForARunningTimer) {
  PlayMusicStream(music_);
  DuckMusicAndHold();
  for (int frame = 0; frame < 100; ++frame) UpdateMusicDucking(0.5f);
  EXPECT_EQ(Volume(), 0.2f);
  ReleaseMusicDuck();
  EXPECT_EQ(Volume(), 1.0f);
  EXPECT_FALSE(duckActive);

  // Timer, hold, release after one second: the timer still decides.
  DuckMusicFor(3.0f);
  DuckMusicAndHold();
  UpdateMusicDucking(1.0f);
  ReleaseMusicDuck();
  EXPECT_EQ(Volume(), 0.2f);
  UpdateMusicDucking(1.0f);
  EXPECT_EQ(Volume(), 0.2f);
  UpdateMusicDucking(1.0f);
  EXPECT_EQ(Volume(), 1.0f);

  // A timer that runs out under a hold leaves the music lowered until release.
  DuckMusicFor(1.0f);
  DuckMusicAndHold();
  UpdateMusicDucking(2.0f);
  EXPECT_EQ(Volume(), 0.2f);
  ReleaseMusicDuck();
  EXPECT_EQ(Volume(), 1.0f);

  // A release with nothing lowered changes nothing.
  ReleaseMusicDuck();
  EXPECT_FALSE(duckActive);
  EXPECT_EQ(Volume(), 1.0f);
}

TEST_F(MusicTest, NewMusicStartsLoweredWhileDuckedAndCancelRestores) {
  DuckMusicAndHold();  // no music yet: only the state changes
  EXPECT_TRUE(duckActive);
  PlayMusicStream(music_);
  EXPECT_EQ(Volume(), 0.2f);
  EXPECT_NEAR(Heard(), 0.2, 0.01);
  DuckMusicFor(5.0f);
  CancelMusicDuck();
  EXPECT_FALSE(duckActive);
  EXPECT_FALSE(duckHeld);
  EXPECT_EQ(duckTimer, 0.0f);
  EXPECT_EQ(Volume(), 1.0f);
  EXPECT_NEAR(Heard(), 1.0, 0.01);
}

}  // namespace
