// The movie's sound through the DirectSound stand-in on OpenAL Soft's
// loopback device, against vorbisfile's decode of the same file.
#include <cmath>

#include "MovieFixture.h"
#include "MovieOracle.h"
#include "dsound/openal.h"

namespace movie_test {
namespace {

class MovieSoundTest : public MovieTest {
 protected:
  // Plays from the clock's now in 20 ms steps until the movie finishes (or
  // `limit` ms) and returns everything the device rendered from the start.
  std::vector<float> PlayToTheEnd(KEngine::MoviePlayer& p, const char* file, DWORD limit, DWORD& endedAt) {
    dsound::TakeRendered();  // what came before the movie
    EXPECT_TRUE(p.Open(file, 32, 24));
    endedAt = 0;
    for (DWORD t = 0; t <= limit; t += 20) {
      RenderAt(t);
      if (p.IsFinished()) {
        endedAt = t;
        break;
      }
    }
    RenderAt(limit);  // let the device render on past the end
    return dsound::TakeRendered();
  }
};

// Every sample of the movie is heard in order, the final partial half too,
// and the movie ends once its sound has played.
TEST_F(MovieSoundTest, TheWholeSoundIsHeardThenTheMovieEnds) {
  Write("s.ogg", SoundMovie(1.5));
  int channels = 0;
  const std::vector<std::int16_t> expected = DecodeSound(scratch_.Path() / "s.ogg", channels);
  ASSERT_EQ(channels, 2);
  ASSERT_EQ(expected.size(), std::size_t(kRate * 3 / 2) * 2);
  KEngine::MoviePlayer& p = Player();
  DWORD endedAt = 0;
  const std::vector<float> heard = PlayToTheEnd(p, "s.ogg", 4000, endedAt);
  ASSERT_GE(heard.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    ASSERT_NEAR(heard[i], expected[i] / 32768.0f, 1e-6f) << "frame " << i / 2;
  // The movie ends when the sound has played, and nothing is heard after it.
  EXPECT_GE(endedAt, 1500u);
  EXPECT_LE(endedAt, 1540u);
  for (std::size_t i = expected.size(); i < heard.size(); ++i) ASSERT_EQ(heard[i], 0.0f) << "frame " << i / 2;
}

TEST_F(MovieSoundTest, PictureAndSoundTogether) {
  fixtures::movie::MovieSpec spec = VideoMovie(12);
  spec.audio = true;
  spec.audioSpec = fixtures::movie::Tone(2, kRate, 1.2);
  const auto frames = DecodeFrames(Write("m.ogv", spec));
  int channels = 0;
  const std::vector<std::int16_t> expected = DecodeSound(scratch_.Path() / "m.ogv", channels);
  KEngine::MoviePlayer& p = Player();
  DWORD endedAt = 0;
  const std::vector<float> heard = PlayToTheEnd(p, "m.ogv", 3000, endedAt);
  const OracleFrame& last = frames.back();
  EXPECT_EQ(device_.lastTexture->At(0, 0), ExpectedBgra(last.y, last.u, last.v));
  ASSERT_GE(heard.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    ASSERT_NEAR(heard[i], expected[i] / 32768.0f, 1e-6f) << "frame " << i / 2;
  EXPECT_GE(endedAt, 1200u);
  EXPECT_LE(endedAt, 1240u);
}

// A pause stops the sound where it was; after Resume it goes on from there.
TEST_F(MovieSoundTest, PauseHoldsTheSoundAndResumeContinuesIt) {
  Write("s.ogg", SoundMovie(1.0, 1));
  int channels = 0;
  const std::vector<std::int16_t> expected = DecodeSound(scratch_.Path() / "s.ogg", channels);
  ASSERT_EQ(channels, 1);
  KEngine::MoviePlayer& p = Player();
  dsound::TakeRendered();
  ASSERT_TRUE(p.Open("s.ogg", 32, 24));
  for (DWORD t = 0; t <= 300; t += 20) RenderAt(t);
  p.Pause();
  RenderAt(2300);
  p.Resume();
  for (DWORD t = 2300; t <= 3500; t += 20) RenderAt(t);
  EXPECT_TRUE(p.IsFinished());
  const std::vector<float> heard = dsound::TakeRendered();
  // A mono source reaches both speakers alike: keep the left one.
  std::vector<float> left;
  for (std::size_t i = 0; i < heard.size(); i += 2) left.push_back(heard[i]);
  // Find the samples again after the silence of the pause.
  const std::size_t pausedFrom = std::size_t(kRate) * 300 / 1000, resumedAt = std::size_t(kRate) * 2300 / 1000;
  for (std::size_t i = pausedFrom; i < resumedAt; ++i) ASSERT_EQ(left[i], 0.0f) << i;
  const float gain = left[100] / (expected[100] / 32768.0f);  // OpenAL's pan of a mono source
  EXPECT_GT(gain, 0.5f);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::size_t at = i < pausedFrom ? i : i + (resumedAt - pausedFrom);
    ASSERT_NEAR(left[at], gain * expected[i] / 32768.0f, 2e-4f) << "sample " << i;
  }
}

TEST_F(MovieSoundTest, TheEffectsVolumeScalesTheMovieBufferOnly) {
  KEngine::movieHost.effectsVolume = [] { return 0.5f; };
  Write("s.ogg", SoundMovie(1.0));
  int channels = 0;
  const std::vector<std::int16_t> expected = DecodeSound(scratch_.Path() / "s.ogg", channels);
  KEngine::MoviePlayer& p = Player();
  DWORD endedAt = 0;
  const std::vector<float> heard = PlayToTheEnd(p, "s.ogg", 2000, endedAt);
  // 0.5 is -602 hundredths of a decibel, 10^(-602 / 2000) in amplitude.
  const float gain = std::pow(10.0f, -602 / 2000.0f);
  for (std::size_t i = 2000; i < expected.size(); ++i)
    ASSERT_NEAR(heard[i], gain * expected[i] / 32768.0f, 1e-5f) << "sample " << i;
}

}  // namespace
}  // namespace movie_test
