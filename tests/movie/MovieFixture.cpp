/*
 * Puts the process-wide clock, mixer, sound device and render device into a known state before
 * each test and restores them afterwards. Tests write a movie, make a player, then step it with
 * RenderAt, which moves the clock before rendering.
 */
#include "MovieFixture.h"

#include "dsound/openal.h"
#include "kengine/app/KApplication.h"
#include "win32/headless.h"
#include "win32/headless_mixer.h"

namespace movie_test {

void MovieTest::SetUp() {
  headless::UseTestClock(kStart);
  headless::mixer::Reset();
  // Sound left from before is shut down first, so that the next player opens it on the loopback
  // device.
  KEngine::ShutdownMovieSound();
  ASSERT_TRUE(dsound::UseLoopback(kRate));
  KEngine::renderDevice = &device_;
  KEngine::guiScreenSize[0] = 800;
  KEngine::guiScreenSize[1] = 600;
  KEngine::movieHost = {};
}

void MovieTest::TearDown() {
  // The player must go before the counts below are taken, since it still holds its texture,
  // material and mixer handle.
  player_.reset();
  KEngine::ShutdownMovieSound();
  EXPECT_EQ(dsound::LiveObjects(), 0);
  EXPECT_EQ(FakeTexture::live, 0);
  EXPECT_EQ(FakeMaterial::live, 0);
  EXPECT_EQ(headless::mixer::OpenHandles(), 0);
  KEngine::renderDevice = nullptr;
  KEngine::movieHost = {};
  dsound::UseDefaultDevice();
  headless::mixer::Reset();
  headless::UseRealClock();
}

std::vector<std::uint8_t> MovieTest::Write(const std::string& name, const fixtures::movie::MovieSpec& spec) {
  auto bytes = fixtures::movie::WriteOggMovie(spec);
  fixtures::movie::SaveFile(scratch_.Path() / name, bytes);
  return bytes;
}

KEngine::MoviePlayer& MovieTest::Player() {
  player_ = std::make_unique<KEngine::MoviePlayer>();
  return *player_;
}

DWORD MovieTest::Now() const { return timeGetTime() - kStart; }

void MovieTest::RenderAt(DWORD ms) {
  // The step is relative: with Now() at 100, RenderAt(150) advances 50 ms. The subtraction is
  // unsigned, so `ms` must not lie before Now().
  headless::AdvanceClock(kStart + ms - timeGetTime());
  player_->Render(0, 0, &canvas_);
  player_->Update();
}

fixtures::movie::MovieSpec VideoMovie(int frames, int fps, int width, int height) {
  fixtures::movie::MovieSpec spec;
  spec.video = true;
  // The length follows from the frame count: 12 frames at 10 fps make 1.2 seconds.
  spec.videoSpec = fixtures::movie::ColourFrames(width, height, fps, double(frames) / fps);
  return spec;
}

fixtures::movie::MovieSpec SoundMovie(double seconds, int channels) {
  fixtures::movie::MovieSpec spec;
  spec.audio = true;
  spec.audioSpec = fixtures::movie::Tone(channels, kRate, seconds);
  return spec;
}

}  // namespace movie_test
