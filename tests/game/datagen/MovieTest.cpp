// The cut-scenes played through the engine's own movie decoder on the test
// clock: every frame arrives, in the colours the scene was drawn with, the
// figure moves, and the sound stream is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "SampleData.h"
#include "dsound/openal.h"
#include "fennicks/datagen/DataSet.h"
#include "fennicks/datagen/SampleLevels.h"
#include "fennicks/datagen/SampleMovies.h"
#include "fixtures/fs/PakWriter.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/movie/MovieDecoder.h"
#include "win32/headless.h"

namespace {

namespace movies = fennicks::datagen::movies;

constexpr int kTextureSide = 256;  // at least the picture: rows are this many pixels apart

using Frame = std::vector<std::uint32_t>;

class SampleMovie : public testing::Test {
 protected:
  void SetUp() override {
    headless::UseTestClock(100000);
    KEngine::ShutdownMovieSound();
    ASSERT_TRUE(dsound::UseLoopback(44100));
  }
  void TearDown() override {
    KEngine::ShutdownMovieSound();
    dsound::UseDefaultDevice();
    headless::UseRealClock();
  }

  // Plays the movie, which must have sound, to its end in 5 ms steps and
  // keeps every picture shown: one per frame drawn.
  std::vector<Frame> Play(const char* name) {
    const fennicks::datagen::FileSet& files = SampleData();
    const auto path = scratch_.Path() / "movie.ogv";
    fixtures::WriteFileBytes(path, files.at(name));
    std::vector<Frame> shown;
    KEngine::MovieDecoder decoder;
    if (!decoder.Open(path.c_str())) {
      ADD_FAILURE() << "the decoder refuses " << name;
      return shown;
    }
    EXPECT_TRUE(decoder.HasSound());
    EXPECT_TRUE(decoder.HasVideo());
    Frame texture(std::size_t(kTextureSide) * kTextureSide, 0);
    decoder.Preroll();
    decoder.Resume();
    for (int step = 0; step < 2000 && decoder.IsPlaying(); ++step) {
      decoder.FrameTarget() = {kTextureSide, kTextureSide, kTextureSide * 4, texture.data()};
      decoder.Step();
      if (shown.empty() || shown.back() != texture) shown.push_back(texture);
      headless::AdvanceClock(5);
    }
    EXPECT_FALSE(decoder.IsPlaying()) << "the movie never ends";
    decoder.Close();
    if (!shown.empty() && std::all_of(shown.front().begin(), shown.front().end(), [](auto p) { return p == 0; }))
      shown.erase(shown.begin());  // the texture before the first frame
    EXPECT_EQ(shown.size(), std::size_t(movies::kMovieFrames));
    return shown;
  }

  fixtures::ScratchFolder scratch_;
};

// Within a small distance of the drawn colour: the codec is lossy and the
// chroma is shared by 2 x 2 pixels.
::testing::AssertionResult Near(const Frame& frame, float x, float y, std::uint32_t rgb) {
  const std::uint32_t p = frame.at(std::size_t(y) * kTextureSide + std::size_t(x));
  for (int shift : {16, 8, 0}) {
    const int got = int((p >> shift) & 0xFF), want = int((rgb >> shift) & 0xFF);
    if (std::abs(got - want) > 24)
      return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") " << std::hex << (p & 0xFFFFFF)
                                           << " instead of " << rgb;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(SampleMovie, TheLevelListsIntroShowsTheFoxRunningOverTheMeadow) {
  using namespace movies::intro;
  EXPECT_STREQ(kFile, fennicks::datagen::sample::kIntroMovie);
  const std::vector<Frame> frames = Play(kFile);
  ASSERT_EQ(frames.size(), std::size_t(movies::kMovieFrames));
  for (int k : {0, 30}) {
    SCOPED_TRACE(k);
    const Frame& f = frames[std::size_t(k)];
    EXPECT_TRUE(Near(f, 100, 40, kSky));
    EXPECT_TRUE(Near(f, 100, 130, kMeadow));
    EXPECT_TRUE(Near(f, kSunX, kSunY, kSun));
    EXPECT_TRUE(Near(f, FoxX(k), kFoxY + 4, kFox));
  }
  // Where the fox stood at the start there is sky once it has run on.
  EXPECT_TRUE(Near(frames[30], FoxX(0), kFoxY + 4, kSky));
}

TEST_F(SampleMovie, TheOutroShowsTheRocketRisingIntoTheNight) {
  using namespace movies::outro;
  EXPECT_STREQ(kFile, fennicks::datagen::sample::kOutroMovie);
  const std::vector<Frame> frames = Play(kFile);
  ASSERT_EQ(frames.size(), std::size_t(movies::kMovieFrames));
  for (int k : {0, 30}) {
    SCOPED_TRACE(k);
    const Frame& f = frames[std::size_t(k)];
    EXPECT_TRUE(Near(f, 20, 60, kNight));
    EXPECT_TRUE(Near(f, 40, 136, kGround));
    EXPECT_TRUE(Near(f, kRocketX, RocketTop(k) + kRocketLength / 2, kRocket));
  }
  // The rocket has left its place on the launch pad.
  EXPECT_TRUE(Near(frames[30], kRocketX, RocketTop(0) + kRocketLength / 2, kNight));
}

}  // namespace
