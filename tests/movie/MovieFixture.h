// Movies written at test time into a scratch folder, played with the test
// clock, a fake render device and the DirectSound stand-in on a loopback device.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeRenderDevice.h"
#include "fixtures/fs/ScratchFolder.h"
#include "fixtures/movie/OggMovieWriter.h"
#include "kengine/movie/MoviePlayer.h"

namespace movie_test {

constexpr int kRate = 44100;
constexpr DWORD kStart = 50000;  // the test clock at the start of each test

class MovieTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the movie and returns its bytes; the file is `name` in the scratch folder.
  std::vector<std::uint8_t> Write(const std::string& name, const fixtures::movie::MovieSpec& spec);
  // A player made now (its sound device opens on the current choice).
  KEngine::MoviePlayer& Player();
  // Advances the clock to `ms` after kStart and renders once, then updates.
  void RenderAt(DWORD ms);
  DWORD Now() const;

  fixtures::ScratchFolder scratch_;
  FakeRenderDevice device_;
  FakeCanvas canvas_;
  std::unique_ptr<KEngine::MoviePlayer> player_;
};

fixtures::movie::MovieSpec VideoMovie(int frames, int fps = 10, int width = 32, int height = 24);
fixtures::movie::MovieSpec SoundMovie(double seconds, int channels = 2);

}  // namespace movie_test
