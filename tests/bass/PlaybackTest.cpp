// What channels play, read back as samples from the loopback device.
#include <cmath>
#include <numbers>

#include "MixerFixture.h"

namespace {

using fixtures::Frames;
using fixtures::kLoopbackRate;
using fixtures::Peak;
using fixtures::Render;
using fixtures::Rms;

// Plays generated tones through sample channels and streams and measures what the loopback device
// renders. Time moves on by the length passed to each Render call, so a test sets up a channel,
// renders a stretch and then checks loudness, position and state for that moment. Loudness checks
// mostly skip the first 441 frames, 10 ms, and compare with the tone's amplitude times the
// constant below. Channels are stopped between rounds of a loop so that one round's sound does not
// mix into the next.
constexpr double kSineRms = std::numbers::sqrt2 / 2.0;  // RMS of a unit sine

TEST_F(MixerTest, SampleVolumeScalesAmplitudeOnBothSpeakers) {
  HSAMPLE sample = BASS_SampleLoad(FALSE, Tone("tone.wav", {.amplitude = 0.8, .seconds = 0.5}).c_str(), 0, 0, 4,
                                   BASS_SAMPLE_OVER_POS);
  ASSERT_NE(sample, 0u) << BASS_ErrorGetCode();
  struct Case {
    int volume;
    double amplitude;
  };
  // The fixture sets the top of the volume scale to 10000, so 5000 halves the tone's 0.8 to 0.4,
  // an RMS of about 0.283.
  for (Case c : {Case{10000, 0.8}, Case{5000, 0.4}, Case{2500, 0.2}}) {
    SCOPED_TRACE(c.volume);
    HCHANNEL ch = BASS_SampleGetChannel(sample, FALSE);
    ASSERT_NE(ch, 0u);
    // The -1 and -101 leave the channel's frequency and pan as they are; only the volume changes.
    ASSERT_TRUE(BASS_ChannelSetAttributes(ch, -1, c.volume, -101));
    ASSERT_TRUE(BASS_ChannelPlay(ch, TRUE));
    std::vector<float> out = Render(0.2);
    // Skip the first few milliseconds, where the mixer may ramp the gain.
    for (int side : {0, 1}) EXPECT_NEAR(Rms(out, side, 441, Frames(out)), c.amplitude * kSineRms, 0.005);
    BASS_ChannelStop(ch);
  }
}

TEST_F(MixerTest, StreamPlaysTheFileSampleForSampleAcrossPieces) {
  // Device rate and two channels, so no resampling or spreading alters the values and the output
  // can be compared one by one with the source.
  fixtures::Tone tone{.rate = kLoopbackRate, .channels = 2, .hertz = 441.0, .amplitude = 0.6, .seconds = 1.0};
  HSTREAM stream = BASS_StreamCreateFile(FALSE, Tone("long.wav", tone).c_str(), 0, 0, 0);
  ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
  ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
  // A tenth of a second longer than the file, to show that silence follows its last frame.
  std::vector<float> out = Render(1.1);
  std::vector<std::int16_t> expected = fixtures::ToneSamples(tone);
  double worst = 0.0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    worst = std::max(worst, std::fabs(out[i] - expected[i] / 32768.0));
  // One 16-bit step is 1/32768, about 0.00003, so an error of roughly three steps is the most
  // allowed.
  EXPECT_LT(worst, 1e-4);
  // The expected values are interleaved stereo, so half their number is the frame where the file
  // ends.
  EXPECT_EQ(Peak(out, 0, expected.size() / 2, Frames(out)), 0.0);
  EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
}

TEST_F(MixerTest, LoopingRepeatsAndOneShotEnds) {
  std::string name = Tone("short.wav", {.amplitude = 0.5, .seconds = 0.05});
  HSAMPLE sample = BASS_SampleLoad(FALSE, name.c_str(), 0, 0, 2, 0);
  HSTREAM stream = BASS_StreamCreateFile(FALSE, name.c_str(), 0, 0, BASS_SAMPLE_LOOP);
  ASSERT_NE(sample, 0u);
  ASSERT_NE(stream, 0u);
  // Both channels come from one sample loaded without looping. The flag is then set on one of them
  // only, and the other must still end.
  HCHANNEL once = BASS_SampleGetChannel(sample, FALSE);
  HCHANNEL looped = BASS_SampleGetChannel(sample, FALSE);
  ASSERT_TRUE(BASS_ChannelSetFlags(looped, BASS_SAMPLE_LOOP));
  for (DWORD h : {once, looped, stream}) {
    SCOPED_TRACE(h);
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    std::vector<float> out = Render(0.3);
    const bool loops = h != once;
    // Six passes of the sound: the last 0.1 s holds sound only when it repeats.
    EXPECT_EQ(Rms(out, 0, Frames(out) - 4410, Frames(out)) > 0.3, loops);
    EXPECT_EQ(BASS_ChannelIsActive(h), loops ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED);
    BASS_ChannelStop(h);
  }
}

TEST_F(MixerTest, PauseAndResumeHoldThePosition) {
  // The same steps run first on a sample channel, then on a stream of the same file.
  for (DWORD h : SampleAndStreamOf(Tone("tone.wav", {.amplitude = 0.5, .seconds = 1.0}))) {
    SCOPED_TRACE(h);
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    Render(0.2);
    ASSERT_TRUE(BASS_ChannelPause(h));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PAUSED);
    const double held = PositionSeconds(h);
    EXPECT_NEAR(held, 0.2, 0.01);
    // The device goes on rendering while the channel is paused: the output is exactly zero and the
    // position does not move.
    std::vector<float> silent = Render(0.3);
    EXPECT_EQ(Peak(silent, 0, 0, Frames(silent)), 0.0);
    EXPECT_DOUBLE_EQ(PositionSeconds(h), held);
    // With FALSE a paused channel goes on from where it was held, so 0.1 s later it stands near
    // 0.3 s.
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    std::vector<float> resumed = Render(0.1);
    EXPECT_GT(Rms(resumed, 0, 441, Frames(resumed)), 0.3);
    EXPECT_NEAR(PositionSeconds(h), held + 0.1, 0.01);
    BASS_ChannelStop(h);
  }
}

TEST_F(MixerTest, AnEndedChannelCannotBePausedAndPlayingItAgainStartsItOver) {
  // What the engine's resume must allow for: the end is not a pause.
  for (DWORD h : SampleAndStreamOf(Tone("short.wav", {.amplitude = 0.5, .seconds = 0.1}))) {
    SCOPED_TRACE(h);
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    // Twice the length of the sound, so the channel has reached its end.
    Render(0.2);
    EXPECT_FALSE(BASS_ChannelPause(h));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    // The call that resumes a paused channel begins an ended one from its start, which is why
    // sound is heard again.
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    std::vector<float> again = Render(0.05);
    EXPECT_GT(Rms(again, 0, 441, Frames(again)), 0.3);
    BASS_ChannelStop(h);
  }
}

TEST_F(MixerTest, OutputPauseSilencesWithoutStoppingChannels) {
  HSTREAM stream = BASS_StreamCreateFile(FALSE, Tone("tone.wav", {.seconds = 1.0}).c_str(), 0, 0, 0);
  ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
  Render(0.1);
  // This pauses the whole output, not the channel: the channel still reports that it plays, though
  // its position stands still until BASS_Start.
  ASSERT_TRUE(BASS_Pause());
  const double held = PositionSeconds(stream);
  std::vector<float> silent = Render(0.2);
  EXPECT_EQ(Peak(silent, 0, 0, Frames(silent)), 0.0);
  EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
  EXPECT_DOUBLE_EQ(PositionSeconds(stream), held);
  ASSERT_TRUE(BASS_Start());
  std::vector<float> out = Render(0.1);
  EXPECT_GT(Rms(out, 0, 441, Frames(out)), 0.3);
}

TEST_F(MixerTest, MasterVolumeScalesEverything) {
  HSTREAM stream = BASS_StreamCreateFile(FALSE, Tone("tone.wav", {.amplitude = 0.8, .seconds = 1.0}).c_str(), 0, 0, 0);
  ASSERT_TRUE(BASS_SetVolume(5000));
  EXPECT_EQ(BASS_GetVolume(), 5000u);
  // One above the top of the scale is refused, and the 5000 set before stays in force: the tone's
  // 0.8 is heard as 0.4.
  EXPECT_FALSE(BASS_SetVolume(10001));
  ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
  std::vector<float> out = Render(0.2);
  EXPECT_NEAR(Rms(out, 0, 441, Frames(out)), 0.4 * kSineRms, 0.005);
}

TEST_F(MixerTest, FullSampleTakesOverTheChannelThatPlayedLongest) {
  std::string name = Tone("tone.wav", {.seconds = 1.0});
  // Room for two channels, and when both are taken the flag lets a new request replace the one
  // that has played longest. The other sample has room for one and no such flag.
  HSAMPLE over = BASS_SampleLoad(FALSE, name.c_str(), 0, 0, 2, BASS_SAMPLE_OVER_POS);
  HSAMPLE plain = BASS_SampleLoad(FALSE, name.c_str(), 0, 0, 1, 0);
  HCHANNEL first = BASS_SampleGetChannel(over, FALSE);
  BASS_ChannelPlay(first, FALSE);
  Render(0.1);
  HCHANNEL second = BASS_SampleGetChannel(over, FALSE);
  BASS_ChannelPlay(second, FALSE);
  Render(0.05);
  // By now first has played for 0.15 s and second for 0.05 s, so first gives way.
  HCHANNEL third = BASS_SampleGetChannel(over, FALSE);
  ASSERT_NE(third, 0u);
  EXPECT_NE(third, first);
  EXPECT_EQ(BASS_ChannelIsActive(first), BASS_ACTIVE_STOPPED);
  // The new channel has its own handle, so the old one is refused and cannot start or change the
  // sound that took its place.
  EXPECT_FALSE(BASS_ChannelPlay(first, FALSE));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  EXPECT_EQ(BASS_ChannelIsActive(second), BASS_ACTIVE_PLAYING);

  HCHANNEL only = BASS_SampleGetChannel(plain, FALSE);
  BASS_ChannelPlay(only, FALSE);
  // The only place is in use and nothing may be replaced, so the request fails with its own error
  // code.
  EXPECT_EQ(BASS_SampleGetChannel(plain, FALSE), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOCHAN);
  // An ended playback frees its place, under a new handle.
  BASS_ChannelStop(only);
  HCHANNEL again = BASS_SampleGetChannel(plain, FALSE);
  EXPECT_NE(again, 0u);
  EXPECT_NE(again, only);
}

TEST_F(MixerTest, SampleFreeStopsItsChannels) {
  HSAMPLE sample = BASS_SampleLoad(FALSE, Tone("tone.wav", {.seconds = 1.0}).c_str(), 0, 0, 1, 0);
  HCHANNEL ch = BASS_SampleGetChannel(sample, FALSE);
  BASS_ChannelPlay(ch, FALSE);
  // Freeing the sample ends the channel still playing from it, and the output falls silent without
  // a separate stop.
  ASSERT_TRUE(BASS_SampleFree(sample));
  EXPECT_EQ(BASS_ChannelIsActive(ch), BASS_ACTIVE_STOPPED);
  std::vector<float> out = Render(0.05);
  EXPECT_EQ(Peak(out, 0, 0, Frames(out)), 0.0);
  EXPECT_FALSE(BASS_SampleFree(sample));
}

TEST_F(MixerTest, FreeingChecksTheKindOfTheHandle) {
  std::string name = Tone("tone.wav", {.seconds = 1.0});
  // Loaded with BASS_SAMPLE_OVER_POS because that flag shares its bit with BASS_MUSIC_TRACKER. The
  // kind of a handle therefore cannot be told from the flag alone.
  HSAMPLE sample = BASS_SampleLoad(FALSE, name.c_str(), 0, 0, 1, BASS_SAMPLE_OVER_POS);
  HCHANNEL ch = BASS_SampleGetChannel(sample, FALSE);
  HSTREAM stream = BASS_StreamCreateFile(FALSE, name.c_str(), 0, 0, 0);
  BASS_ChannelPlay(ch, FALSE);
  // A sample channel carries the flag tracker music is made with, yet is none.
  BASS_CHANNELINFO info{};
  ASSERT_TRUE(BASS_ChannelGetInfo(ch, &info));
  EXPECT_NE(info.flags & BASS_MUSIC_TRACKER, 0u);
  for (DWORD h : {ch, stream}) {
    EXPECT_FALSE(BASS_MusicFree(h));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  }
  EXPECT_FALSE(BASS_StreamFree(ch));
  // A refused free must leave the channel untouched: it still plays and is still heard.
  EXPECT_EQ(BASS_ChannelIsActive(ch), BASS_ACTIVE_PLAYING);
  std::vector<float> out = Render(0.1);
  EXPECT_GT(Rms(out, 0, 441, Frames(out)), 0.3);
  EXPECT_TRUE(BASS_StreamFree(stream));
  // Once freed by the call for its kind, the stream's handle no longer plays.
  EXPECT_FALSE(BASS_ChannelPlay(stream, FALSE));
}

TEST_F(MixerTest, PositionsConvertThroughTheChannelFormat) {
  struct Case {
    int rate;
    int channels;
    double bytesPerSecond;
  };
  // Bytes per second are rate x channels x 2 for 16-bit data: 22050 x 1 x 2 = 44100.
  for (Case c : {Case{44100, 2, 176400}, Case{22050, 1, 44100}, Case{8000, 1, 16000}}) {
    SCOPED_TRACE(c.rate);
    fixtures::Tone tone{.rate = c.rate, .channels = c.channels, .seconds = 2.0};
    HSTREAM stream = BASS_StreamCreateFile(FALSE, Tone("p.wav", tone).c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(BASS_StreamGetLength(stream), QWORD(2 * c.bytesPerSecond));
    EXPECT_FLOAT_EQ(BASS_ChannelBytes2Seconds(stream, QWORD(c.bytesPerSecond / 2)), 0.5f);
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(stream, 1.5f), QWORD(1.5 * c.bytesPerSecond));
    // A negative time has no byte position, and the answer is the largest QWORD.
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(stream, -1.0f), QWORD(-1));
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, BASS_ChannelSeconds2Bytes(stream, 1.5f)));
    EXPECT_NEAR(PositionSeconds(stream), 1.5, 1e-6);
    // Three seconds into a two-second file is past the end, so the move is refused.
    EXPECT_FALSE(BASS_ChannelSetPosition(stream, QWORD(3 * c.bytesPerSecond)));
    // The next round writes p.wav again, so this round's stream is closed first.
    BASS_StreamFree(stream);
  }
}

TEST_F(MixerTest, SetPositionMovesWhatIsHeard) {
  // One second of silence, then a tone: jumping past the silence plays the tone at once.
  fixtures::Tone tone{.amplitude = 0.5, .seconds = 2.0};
  std::vector<std::int16_t> samples = fixtures::ToneSamples(tone);
  // The data is mono, one value a frame, so kLoopbackRate values make the silent second.
  std::fill(samples.begin(), samples.begin() + kLoopbackRate, 0);
  fixtures::WriteSamples(folder_.Path() / "late.wav", fixtures::SoundFormat::Wav16, tone.rate, 1, samples);
  HSTREAM stream = BASS_StreamCreateFile(FALSE, "late.wav", 0, 0, 0);
  ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
  Render(0.1);
  // Playback is at 0.1 s, inside the silence. After the jump to 1.5 s the next 0.1 s must hold the
  // tone and end near 1.6 s.
  ASSERT_TRUE(BASS_ChannelSetPosition(stream, BASS_ChannelSeconds2Bytes(stream, 1.5f)));
  std::vector<float> out = Render(0.1);
  EXPECT_GT(Rms(out, 0, 441, Frames(out)), 0.3);
  EXPECT_NEAR(PositionSeconds(stream), 1.6, 0.01);
}

TEST_F(MixerTest, ThreeDNeedsAThreeDDevice) {
  // SetUp opened the device without the 3D flag, so the listener settings, a 3D sample and a
  // channel position are each refused.
  EXPECT_FALSE(BASS_Set3DFactors(1, 1, 1));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NO3D);
  EXPECT_EQ(BASS_SampleLoad(FALSE, Tone("tone.wav", {}).c_str(), 0, 0, 1, BASS_SAMPLE_3D), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NO3D);
  HSTREAM flat = BASS_StreamCreateFile(FALSE, "tone.wav", 0, 0, 0);
  BASS_3DVECTOR at{1, 2, 3};
  EXPECT_FALSE(BASS_ChannelSet3DPosition(flat, &at, nullptr, nullptr));
}

TEST_F(MixerTest, ThreeDSoundFadesWithDistance) {
  // SetUp has already opened a flat device; 3D is chosen when the device is opened, so it is
  // closed and opened again.
  BASS_Free();
  Start(BASS_DEVICE_3D);
  // A stereo file on purpose: the check below shows that a 3D sample is brought down to one
  // channel.
  HSAMPLE sample = BASS_SampleLoad(FALSE, Tone("tone.wav", {.channels = 2, .amplitude = 0.5, .seconds = 1.0}).c_str(),
                                   0, 0, 2, BASS_SAMPLE_OVER_DIST | BASS_SAMPLE_MUTEMAX | BASS_SAMPLE_3D);
  ASSERT_NE(sample, 0u) << BASS_ErrorGetCode();
  BASS_SAMPLE info{};
  ASSERT_TRUE(BASS_SampleGetInfo(sample, &info));
  EXPECT_EQ(info.chans, 1u);  // 3D data is mono
  // Distance factor 1, roll-off 1 and Doppler 0, so distance alone changes what is heard.
  ASSERT_TRUE(BASS_Set3DFactors(1.0f, 1.0f, 0.0f));
  BASS_3DVECTOR origin{0, 0, 0}, front{0, 0, 1}, top{0, 1, 0}, stillness{0, 0, 0};
  ASSERT_TRUE(BASS_Set3DPosition(&origin, &stillness, &front, &top));
  BASS_3DVECTOR got{}, gotFront{}, gotTop{};
  ASSERT_TRUE(BASS_Get3DPosition(&got, nullptr, &gotFront, &gotTop));
  EXPECT_EQ(gotFront.z, 1.0f);
  double level[2];
  for (int i = 0; i < 2; ++i) {
    HCHANNEL ch = BASS_SampleGetChannel(sample, FALSE);
    BASS_3DVECTOR where{0, 0, i == 0 ? 1.0f : 8.0f};
    ASSERT_TRUE(BASS_ChannelSet3DPosition(ch, &where, nullptr, &stillness));
    // Position changes take effect with this call, so it comes before the channel starts to play.
    BASS_Apply3D();
    BASS_ChannelPlay(ch, FALSE);
    std::vector<float> out = Render(0.1);
    // Both sides are added together, so the figure stands for the overall level at 1 unit and then
    // at 8.
    level[i] = Rms(out, 0, 441, Frames(out)) + Rms(out, 1, 441, Frames(out));
    BASS_ChannelStop(ch);
  }
  // Inverse distance with roll-off 1 from a reference of 1 unit: eight times as far is an eighth.
  EXPECT_NEAR(level[1] / level[0], 1.0 / 8.0, 0.01);
}

}  // namespace
