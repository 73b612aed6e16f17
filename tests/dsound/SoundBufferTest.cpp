// The DirectSound stand-in played through OpenAL Soft's loopback device: the
// clock a test drives moves the play cursor, and what the device renders is
// compared with the bytes written into the buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dsound.h"
#include "dsound/openal.h"
#include "win32/headless.h"

namespace {

// The loopback device and the test buffers share this rate, so a rendered frame can be compared
// with one source frame without resampling.
constexpr int kRate = 44100;

struct ComRelease {
  template <class T>
  void operator()(T* p) const {
    if (p) p->Release();
  }
};

// Each test gets a DirectSound object on a loopback device and a clock that moves only when the
// test advances it. A test makes its own buffer with MakeBuffer, which leaves it in buffer_ for
// Write, Cursor and TearDown.
class DirectSoundTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::UseTestClock(1000);
    ASSERT_TRUE(dsound::UseLoopback(kRate));
    ASSERT_EQ(DirectSoundCreate8(nullptr, &sound_, nullptr), DS_OK);
    ASSERT_EQ(sound_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  }
  void TearDown() override {
    // The buffer goes before the device that made it, and the object count then shows a leaked
    // reference. The default device and real clock are put back so later tests do not inherit
    // these.
    if (buffer_) buffer_->Release();
    if (sound_) sound_->Release();
    EXPECT_EQ(dsound::LiveObjects(), 0);
    dsound::UseDefaultDevice();
    headless::UseRealClock();
  }

  // A 16-bit buffer of `seconds` at kRate.
  HRESULT MakeBuffer(WORD channels, DWORD bytes, DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2) {
    format_ = {WAVE_FORMAT_PCM, channels, kRate, kRate * channels * 2u, WORD(channels * 2), 16, 0};
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), flags, bytes, 0, &format_, DS3DALG_NO_VIRTUALIZATION};
    return sound_->CreateSoundBuffer(&desc, &buffer_, nullptr);
  }

  // A locked range that runs past the end of the buffer comes back as two regions. The first n1
  // bytes go to p1 and the rest, read from n1 bytes into the samples, go to p2.
  void Write(DWORD offset, const std::vector<std::int16_t>& samples) {
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    const DWORD bytes = DWORD(samples.size() * 2);
    ASSERT_EQ(buffer_->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
    std::memcpy(p1, samples.data(), n1);
    if (n2) std::memcpy(p2, reinterpret_cast<const std::uint8_t*>(samples.data()) + n1, n2);
    ASSERT_EQ(buffer_->Unlock(p1, n1, p2, n2), DS_OK);
  }

  // The position is in bytes, so a stereo 16-bit frame counts as 4.
  DWORD Cursor() {
    DWORD play = 0, write = 0;
    EXPECT_EQ(buffer_->GetCurrentPosition(&play, &write), DS_OK);
    return play;
  }

  IDirectSound8* sound_ = nullptr;
  IDirectSoundBuffer* buffer_ = nullptr;
  WAVEFORMATEX format_{};
};

// A stereo ramp whose every sample differs, so an offset or a swapped channel shows.
std::vector<std::int16_t> Ramp(std::size_t frames, int seed) {
  std::vector<std::int16_t> s(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    // Left climbs by 7 a frame and right falls by 13, both wrapping within -10000 to 10000, so
    // they fit 16 bits. With seed 3 the first frame is -9997, 9997.
    s[2 * i] = std::int16_t((i * 7 + seed) % 20000 - 10000);
    s[2 * i + 1] = std::int16_t(-((i * 13 + seed) % 20000) + 10000);
  }
  return s;
}

TEST_F(DirectSoundTest, CursorFollowsTheClockAndTheDeviceRendersTheBytes) {
  const DWORD frames = kRate;  // one second
  ASSERT_EQ(MakeBuffer(2, frames * 4), DS_OK);
  const auto ramp = Ramp(frames, 3);
  Write(0, ramp);
  dsound::TakeRendered();  // nothing was playing
  ASSERT_EQ(buffer_->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_EQ(Cursor(), 0u);
  headless::AdvanceClock(250);
  // 250 ms is 11025 frames, or 44100 bytes.
  EXPECT_EQ(Cursor(), frames / 4 * 4);
  DWORD status = 0;
  ASSERT_EQ(buffer_->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);

  const std::vector<float> out = dsound::TakeRendered();
  // The device renders two floats a frame, 22050 in all, each the 16-bit sample divided by 32768.
  ASSERT_EQ(out.size(), std::size_t(frames / 4 * 2));
  for (std::size_t i = 0; i < out.size(); ++i)
    ASSERT_NEAR(out[i], ramp[i] / 32768.0f, 1e-6f) << "sample " << i;
}

TEST_F(DirectSoundTest, LoopsAndStopKeepsThePosition) {
  const DWORD frames = kRate / 10;  // 100 ms ring
  ASSERT_EQ(MakeBuffer(2, frames * 4), DS_OK);
  const auto ramp = Ramp(frames, 11);
  Write(0, ramp);
  ASSERT_EQ(buffer_->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  headless::AdvanceClock(130);  // once round and 30 ms into the second pass
  // 130 ms is 5733 frames; less one pass of 4410 that leaves 1323 frames, or 5292 bytes.
  EXPECT_EQ(Cursor(), DWORD(kRate * 30 / 1000 * 4));
  const std::vector<float> out = dsound::TakeRendered();
  ASSERT_EQ(out.size(), std::size_t(kRate * 130 / 1000 * 2));
  for (std::size_t i = 0; i < out.size(); ++i)
    ASSERT_NEAR(out[i], ramp[i % ramp.size()] / 32768.0f, 1e-6f) << "sample " << i;

  ASSERT_EQ(buffer_->Stop(), DS_OK);
  const DWORD stoppedAt = Cursor();
  headless::AdvanceClock(50);
  EXPECT_EQ(Cursor(), stoppedAt);
  // The device goes on rendering while the buffer is stopped, but what it gives is silence.
  for (float v : dsound::TakeRendered()) ASSERT_EQ(v, 0.0f);
  // Playing again goes on from where it stopped.
  ASSERT_EQ(buffer_->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  headless::AdvanceClock(10);
  const std::vector<float> again = dsound::TakeRendered();
  ASSERT_EQ(again.size(), std::size_t(kRate / 100 * 2));
  // stoppedAt counts bytes, so half of it indexes the 16-bit samples: 5292 / 2 = 2646, the left
  // sample of frame 1323.
  EXPECT_NEAR(again[0], ramp[stoppedAt / 2] / 32768.0f, 1e-6f);
}

TEST_F(DirectSoundTest, VolumeScalesTheBufferOnly) {
  ASSERT_EQ(MakeBuffer(2, kRate * 4), DS_OK);
  // A constant level, so the output shows the gain alone and not the place in the buffer.
  Write(0, std::vector<std::int16_t>(kRate * 2, 16000));
  ASSERT_EQ(buffer_->SetVolume(-600), DS_OK);  // -6 dB
  LONG volume = 1;
  ASSERT_EQ(buffer_->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -600);
  // Volume is in hundredths of a decibel from -10000 to 0; these two calls lie one step outside
  // either end.
  EXPECT_EQ(buffer_->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer_->SetVolume(-10001), DSERR_INVALIDPARAM);
  ASSERT_EQ(buffer_->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  headless::AdvanceClock(100);
  const std::vector<float> out = dsound::TakeRendered();
  ASSERT_FALSE(out.empty());
  // OpenAL ramps a gain change in over its first few frames.
  const float expected = 16000 / 32768.0f * std::pow(10.0f, -600 / 2000.0f);
  // 16000 / 32768 is about 0.4883 and 10^-0.3 about 0.5012, so roughly 0.2447 is expected. The
  // last sample is taken because the ramp is over by then.
  EXPECT_NEAR(out.back(), expected, 1e-4f);
  ASSERT_EQ(buffer_->SetVolume(DSBVOLUME_MIN), DS_OK);
  headless::AdvanceClock(100);
  // The minimum must be true silence; the formula above would still leave a gain of 0.00001.
  EXPECT_EQ(dsound::TakeRendered().back(), 0.0f);
}

TEST_F(DirectSoundTest, LockWrapsAndRefusesWhatIsOutside) {
  const DWORD size = 4000;
  ASSERT_EQ(MakeBuffer(2, size), DS_OK);
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // 2000 bytes from 3000 pass the end at 4000: 1000 bytes up to the end, then 1000 from the start.
  // That puts p1 3000 bytes above p2.
  ASSERT_EQ(buffer_->Lock(3000, 2000, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 1000u);
  EXPECT_EQ(n2, 1000u);
  EXPECT_EQ(static_cast<std::uint8_t*>(p1) - static_cast<std::uint8_t*>(p2), 3000);
  EXPECT_EQ(buffer_->Unlock(p1, n1, p2, n2), DS_OK);
  EXPECT_EQ(buffer_->Unlock(p1, n1 + 1, p2, n2), DSERR_INVALIDPARAM);
  // An offset equal to the size is already outside; the last valid one is size - 1.
  EXPECT_EQ(buffer_->Lock(size, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer_->Lock(0, size + 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  // With this flag the byte count of 0 is not used and the whole buffer is locked.
  EXPECT_EQ(buffer_->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  EXPECT_EQ(n1, size);
  EXPECT_EQ(buffer_->SetCurrentPosition(size), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, RefusesBadDescriptions) {
  // Each row breaks one rule. The first four have a format that is refused; the last three have a
  // size below one frame, not a whole number of 4-byte frames, or above the maximum.
  struct Case {
    WORD tag, channels, bits;
    DWORD rate, bytes;
    HRESULT expected;
  } cases[] = {
      {WAVE_FORMAT_PCM, 3, 16, kRate, 4800, DSERR_BADFORMAT},
      {WAVE_FORMAT_PCM, 2, 24, kRate, 4800, DSERR_BADFORMAT},
      {2, 2, 16, kRate, 4800, DSERR_BADFORMAT},
      {WAVE_FORMAT_PCM, 2, 16, 50, 4800, DSERR_BADFORMAT},
      {WAVE_FORMAT_PCM, 2, 16, kRate, 2, DSERR_INVALIDPARAM},
      {WAVE_FORMAT_PCM, 2, 16, kRate, 4802, DSERR_INVALIDPARAM},
      {WAVE_FORMAT_PCM, 2, 16, kRate, DSBSIZE_MAX + 4, DSERR_INVALIDPARAM},
  };
  for (const Case& c : cases) {
    // Derived from the row, so the block size agrees with the channels and bits and cannot be the
    // cause of the refusal.
    const WORD align = WORD(c.channels * c.bits / 8);
    WAVEFORMATEX f{c.tag, c.channels, c.rate, c.rate * align, align, c.bits, 0};
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), 0, c.bytes, 0, &f, DS3DALG_NO_VIRTUALIZATION};
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(sound_->CreateSoundBuffer(&desc, &b, nullptr), c.expected) << c.channels << " " << c.bits;
    EXPECT_EQ(b, nullptr);
  }
  DSBUFFERDESC primary{sizeof(DSBUFFERDESC), 0, 0, 0, nullptr, DS3DALG_NO_VIRTUALIZATION};
  IDirectSoundBuffer* b = nullptr;
  EXPECT_EQ(sound_->CreateSoundBuffer(&primary, &b, nullptr), DSERR_INVALIDPARAM);
  // Volume needs its control.
  ASSERT_EQ(MakeBuffer(2, 4800, 0), DS_OK);
  EXPECT_EQ(buffer_->SetVolume(-100), DSERR_CONTROLUNAVAIL);
}

TEST(DirectSoundDevice, NoDeviceFailsCleanly) {
  dsound::UseNoDevice();
  // Starts as a non-null value that is never dereferenced, so finding null afterwards proves the
  // failed call cleared it.
  IDirectSound8* sound = reinterpret_cast<IDirectSound8*>(1);
  EXPECT_EQ(DirectSoundCreate8(nullptr, &sound, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(sound, nullptr);
  dsound::UseDefaultDevice();
  EXPECT_EQ(dsound::LiveObjects(), 0);
}

}  // namespace
