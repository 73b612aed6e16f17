// The player with a fake render device: the texture and material it makes,
// the frames it shows and when, pausing, the end, and the files it refuses.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "MovieFixture.h"
#include "fixtures/fs/PakWriter.h"
#include "kengine/core/Log.h"
#include "MovieOracle.h"
#include "dsound/openal.h"
#include "win32/headless.h"
#include "win32/headless_mixer.h"

namespace movie_test {
namespace {

using fixtures::movie::MovieSpec;

class MoviePlayerTest : public MovieTest {};

TEST_F(MoviePlayerTest, OpenMakesThePowerOfTwoTextureAndItsMaterial) {
  Write("m.ogv", VideoMovie(3, 10, 640, 480));
  KEngine::MoviePlayer& p = Player();
  ASSERT_TRUE(p.Open("m.ogv", 640, 480));
  ASSERT_EQ(device_.textureRequests.size(), 1u);
  const TextureRequest r = device_.textureRequests[0];
  EXPECT_EQ(r.width, 1024);
  EXPECT_EQ(r.height, 512);
  EXPECT_EQ(r.format, 13);
  EXPECT_EQ(r.usage, 12);
  EXPECT_FLOAT_EQ(p.Du(), 0.625f);
  EXPECT_FLOAT_EQ(p.Dv(), 0.9375f);
  ASSERT_EQ(device_.materials.size(), 1u);
  const MaterialRecord m = device_.materials[0];
  EXPECT_EQ(m.flags, 0u);
  EXPECT_EQ(m.alphaRef, 1.0f);
  EXPECT_EQ(m.fog, (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_EQ(m.stageCount, 1u);
  EXPECT_EQ(m.blendMode, 1u);
  EXPECT_EQ(m.texture, device_.lastTexture);
  EXPECT_EQ(p.GetState(), KEngine::MoviePlayer::kStarting);

  // Drawn over the size given to Open, whatever the GUI's size.
  KEngine::guiScreenSize[0] = 1000;
  KEngine::guiScreenSize[1] = 750;
  p.Render(5, 7, &canvas_);
  ASSERT_EQ(canvas_.quads.size(), 1u);
  EXPECT_EQ(canvas_.quads[0].quad, (std::array<float, 8>{5, 7, 640, 480, 0, 0, 0.625f, 0.9375f}));
  EXPECT_EQ(canvas_.quads[0].rgba, (std::array<float, 4>{1, 1, 1, 1}));
  EXPECT_TRUE(canvas_.fills.empty());  // backdrop alpha 0
  EXPECT_EQ(device_.lastTexture->locked, 0);  // unlocked again

  p.backdrop[3] = 0.5f;
  p.Draw(2, 3, &canvas_);
  ASSERT_EQ(canvas_.fills.size(), 1u);
  EXPECT_EQ(canvas_.fills[0].rect, (std::array<float, 4>{2, 3, 640, 480}));
}

// A movie smaller than the size it is opened at lands in the texture's corner
// at its own size; the quad shows just that part, scaled to the whole size.
TEST_F(MoviePlayerTest, ASmallPictureIsScaledToTheSizeItIsOpenedAt) {
  const struct {
    int pictureWidth, pictureHeight, openWidth, openHeight;
    float du, dv;  // picture size / texture size
  } cases[] = {
      {192, 144, 800, 600, 192.0f / 1024, 144.0f / 1024},
      {32, 24, 640, 480, 32.0f / 1024, 24.0f / 512},
      {160, 90, 1024, 768, 160.0f / 1024, 90.0f / 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pictureWidth);
    Write("small.ogv", VideoMovie(2, 10, c.pictureWidth, c.pictureHeight));
    KEngine::MoviePlayer p;
    ASSERT_TRUE(p.Open("small.ogv", c.openWidth, c.openHeight));
    EXPECT_FLOAT_EQ(p.Du(), c.du);
    EXPECT_FLOAT_EQ(p.Dv(), c.dv);
    canvas_.quads.clear();
    p.Render(0, 0, &canvas_);
    ASSERT_EQ(canvas_.quads.size(), 1u);
    EXPECT_EQ(canvas_.quads[0].quad, (std::array<float, 8>{0, 0, float(c.openWidth), float(c.openHeight), 0, 0, c.du,
                                                           c.dv}));
  }
}

// Frames appear when the clock reaches their times, as the library's own
// decoder times them, in the colours the arithmetic gives for its samples.
class FrameTimes : public MoviePlayerTest, public testing::WithParamInterface<int> {};

TEST_P(FrameTimes, EachFrameIsShownAtItsTimeAndTheMovieEnds) {
  MovieSpec spec = VideoMovie(5);
  spec.videoSpec.framesPerPage = GetParam();
  const auto frames = DecodeFrames(Write("m.ogv", spec));
  ASSERT_EQ(frames.size(), 5u);
  KEngine::MoviePlayer& p = Player();
  ASSERT_TRUE(p.Open("m.ogv", 48, 24));  // a 64 x 32 texture for the 32 x 24 picture
  FakeTexture& t = *device_.lastTexture;
  std::uint32_t before = 0;
  for (const OracleFrame& f : frames) {
    const DWORD at = DWORD(std::lround(f.time * 1000));
    RenderAt(at - 1);
    EXPECT_EQ(t.At(0, 0), before) << "early at " << at - 1;
    RenderAt(at);
    const std::uint32_t expected = ExpectedBgra(f.y, f.u, f.v);
    EXPECT_EQ(t.At(0, 0), expected) << "at " << at;
    EXPECT_EQ(t.At(31, 23), expected);  // rows are the texture's width apart
    EXPECT_EQ(t.At(32, 0), 0u);         // outside the picture
    EXPECT_EQ(t.At(0, 24), 0u);
    EXPECT_EQ(p.GetState(), KEngine::MoviePlayer::kPlaying);
    before = expected;
  }
  RenderAt(DWORD(std::lround(frames.back().time * 1000)) + 20);
  EXPECT_TRUE(p.IsFinished());
  EXPECT_FALSE(p.IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(PagesOfOneAndOfThreeFrames, FrameTimes, testing::Values(1, 3));

TEST_F(MoviePlayerTest, ResumeGoesOnFromTheTimeReached) {
  const auto frames = DecodeFrames(Write("m.ogv", VideoMovie(6)));
  KEngine::MoviePlayer& p = Player();
  ASSERT_TRUE(p.Open("m.ogv", 32, 24));
  FakeTexture& t = *device_.lastTexture;
  ASSERT_EQ(std::lround(frames[2].time * 1000), 300);
  for (DWORD at = 0; at <= 250; at += 50) RenderAt(at);  // frames 0 and 1 are due
  EXPECT_EQ(t.At(0, 0), ExpectedBgra(frames[1].y, frames[1].u, frames[1].v));
  p.Pause();
  EXPECT_EQ(p.GetState(), KEngine::MoviePlayer::kPaused);
  p.Pause();  // nested: changes nothing
  RenderAt(5250);
  EXPECT_EQ(t.At(0, 0), ExpectedBgra(frames[1].y, frames[1].u, frames[1].v));
  p.Resume();  // the first Resume resumes
  EXPECT_EQ(p.GetState(), KEngine::MoviePlayer::kStarting);
  RenderAt(5299);
  EXPECT_EQ(t.At(0, 0), ExpectedBgra(frames[1].y, frames[1].u, frames[1].v));
  RenderAt(5300);  // 0.3 s of movie time
  EXPECT_EQ(t.At(0, 0), ExpectedBgra(frames[2].y, frames[2].u, frames[2].v));
  EXPECT_EQ(p.GetState(), KEngine::MoviePlayer::kPlaying);
  p.Resume();  // not paused: nothing
  EXPECT_EQ(p.GetState(), KEngine::MoviePlayer::kPlaying);
}

TEST_F(MoviePlayerTest, ATextureThatCannotBeLockedKeepsTheOldPicture) {
  Write("m.ogv", VideoMovie(3));
  KEngine::MoviePlayer& p = Player();
  ASSERT_TRUE(p.Open("m.ogv", 32, 24));
  device_.lastTexture->refuseLock = true;
  RenderAt(150);
  EXPECT_EQ(device_.lastTexture->At(0, 0), 0u);
  EXPECT_EQ(canvas_.quads.size(), 1u);  // still drawn
}

TEST_F(MoviePlayerTest, BadFilesAreRefusedAndLeaveNothingBehind) {
  const auto movie = fixtures::movie::WriteOggMovie([] {
    MovieSpec s = VideoMovie(4);
    s.audio = true;
    s.audioSpec = fixtures::movie::Tone(2, kRate, 0.5);
    return s;
  }());
  auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(movie.begin(), movie.begin() + n); };
  std::vector<std::uint8_t> garbage(5000);
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = std::uint8_t(i * 31 + 7);
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not ogg", garbage},
      {"neither stream", fixtures::movie::WriteOggMovie(MovieSpec{})},
      {"cut in the first page", cut(20)},
      {"cut after the beginning pages", cut(400)},
      {"cut inside the setup headers", cut(3000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::movie::SaveFile(scratch_.Path() / "bad.ogv", c.bytes);
    KEngine::MoviePlayer& p = Player();
    EXPECT_FALSE(p.Open("bad.ogv", 64, 48));
    EXPECT_TRUE(p.IsFinished());
    EXPECT_EQ(FakeTexture::live, 0);
    EXPECT_EQ(FakeMaterial::live, 0);
  }
  KEngine::MoviePlayer& p = Player();
  EXPECT_FALSE(p.Open("missing.ogv", 64, 48));
  EXPECT_FALSE(p.Open(nullptr, 64, 48));
  EXPECT_EQ(FakeTexture::live, 0);
}

// A cut-scene that cannot play is skipped by its screen; the log says which
// file it was and why, once however often it is opened.
TEST_F(MoviePlayerTest, AMovieThatCannotPlayIsLoggedOnceByName) {
  const std::filesystem::path log = scratch_.Path() / "movie.log";
  KEngine::StartLog(log.c_str());
  const auto movie = fixtures::movie::WriteOggMovie(VideoMovie(4));
  fixtures::movie::SaveFile(scratch_.Path() / "cut-headers.ogv", {movie.begin(), movie.begin() + 400});
  fixtures::movie::SaveFile(scratch_.Path() / "no-streams.ogv", fixtures::movie::WriteOggMovie(MovieSpec{}));
  Write("fine.ogv", VideoMovie(2));
  for (int round = 0; round < 3; ++round) {
    KEngine::MoviePlayer& p = Player();
    EXPECT_FALSE(p.Open("cut-headers.ogv", 64, 48));
    EXPECT_FALSE(p.Open("no-streams.ogv", 64, 48));
    EXPECT_FALSE(p.Open("absent.ogv", 64, 48));
    EXPECT_TRUE(p.Open("fine.ogv", 64, 48));
  }
  const std::string text = fixtures::ReadFileBytes(log);
  const auto count = [&](const std::string& what) { return fixtures::CountInLog(log, what); };
  EXPECT_EQ(count("MoviePlayer::Open(): movie 'cut-headers.ogv' cannot be decoded.\n"), 1u) << text;
  EXPECT_EQ(count("MoviePlayer::Open(): movie 'no-streams.ogv' cannot be decoded.\n"), 1u) << text;
  EXPECT_EQ(count("MoviePlayer::Open(): movie 'absent.ogv' not found.\n"), 1u) << text;
  EXPECT_EQ(count("fine.ogv"), 0u) << text;
}

TEST_F(MoviePlayerTest, DeviceFailuresRefuseTheOpen) {
  Write("m.ogv", VideoMovie(2));
  KEngine::MoviePlayer& p = Player();
  device_.failTexture = true;
  EXPECT_FALSE(p.Open("m.ogv", 64, 48));
  device_.failTexture = false;
  device_.failMaterial = true;
  EXPECT_FALSE(p.Open("m.ogv", 64, 48));
  EXPECT_EQ(FakeTexture::live, 0);  // the texture went back
  EXPECT_TRUE(p.IsFinished());
  device_.failMaterial = false;
  EXPECT_TRUE(p.Open("m.ogv", 64, 48));
}

// Cut-off movies open when their headers are whole, play what they hold and end.
TEST_F(MoviePlayerTest, MoviesCutInTheirDataPlayWhatTheyHoldAndEnd) {
  MovieSpec spec = VideoMovie(20);
  spec.audio = true;
  spec.audioSpec = fixtures::movie::Tone(2, kRate, 2.0);
  const auto movie = fixtures::movie::WriteOggMovie(spec);
  for (double fraction : {0.6, 0.85, 0.999}) {
    SCOPED_TRACE(fraction);
    std::vector<std::uint8_t> cut(movie.begin(), movie.begin() + std::ptrdiff_t(movie.size() * fraction));
    fixtures::movie::SaveFile(scratch_.Path() / "cut.ogv", cut);
    headless::AdvanceClock(10000);
    KEngine::MoviePlayer& p = Player();
    const DWORD start = Now();
    ASSERT_TRUE(p.Open("cut.ogv", 32, 24));
    for (DWORD t = 0; t < 6000 && !p.IsFinished(); t += 20) RenderAt(start + t);
    EXPECT_TRUE(p.IsFinished());
    EXPECT_LT(Now() - start, 3000u);
  }
}

TEST_F(MoviePlayerTest, TheSpeakerVolumeIsNeverWritten) {
  headless::mixer::Script& mixer = headless::mixer::Current();
  mixer.deviceCount = 1;
  mixer.volume = 40000;
  KEngine::movieHost.effectsVolume = [] { return 0.25f; };
  Write("s.ogg", SoundMovie(0.5));
  {
    KEngine::MoviePlayer& p = Player();
    EXPECT_EQ(headless::mixer::OpenHandles(), 1);
    ASSERT_TRUE(p.Open("s.ogg", 32, 24));
    for (DWORD t = 0; t < 3000 && !p.IsFinished(); t += 20) RenderAt(t);
    EXPECT_TRUE(p.IsFinished());
    player_.reset();
  }
  EXPECT_EQ(mixer.volume, 40000u);
  EXPECT_EQ(headless::mixer::VolumeWrites(), 0);
  EXPECT_EQ(headless::mixer::OpenHandles(), 0);
  // A mixer that fails at any step only leaves the player without it.
  for (auto step : {headless::mixer::Step::kOpen, headless::mixer::Step::kCaps, headless::mixer::Step::kLineInfo,
                    headless::mixer::Step::kLineControls}) {
    headless::mixer::Fail(step);
    KEngine::MoviePlayer& p = Player();
    EXPECT_EQ(headless::mixer::OpenHandles(), 0);
    EXPECT_TRUE(p.Open("s.ogg", 32, 24));
    player_.reset();
    headless::mixer::Fail(step, false);
  }
}

// Without a sound device a movie's picture plays alone and ends with it; a
// movie of sound alone has nothing to play and ends at once.
TEST_F(MoviePlayerTest, WithoutASoundDeviceThePicturePlaysAlone) {
  KEngine::ShutdownMovieSound();
  dsound::UseNoDevice();
  MovieSpec both = VideoMovie(5);
  both.audio = true;
  both.audioSpec = fixtures::movie::Tone(2, kRate, 3.0);
  const auto frames = DecodeFrames(Write("both.ogv", both));
  Write("sound.ogg", SoundMovie(1.0));
  KEngine::MoviePlayer& p = Player();
  ASSERT_TRUE(p.Open("both.ogv", 32, 24));
  for (DWORD t = 0; t <= 500; t += 50) RenderAt(t);
  const OracleFrame& last = frames.back();
  EXPECT_EQ(device_.lastTexture->At(0, 0), ExpectedBgra(last.y, last.u, last.v));
  EXPECT_FALSE(p.IsFinished());
  RenderAt(520);
  EXPECT_TRUE(p.IsFinished());

  ASSERT_TRUE(p.Open("sound.ogg", 32, 24));
  RenderAt(540);
  EXPECT_TRUE(p.IsFinished());
}

}  // namespace
}  // namespace movie_test
