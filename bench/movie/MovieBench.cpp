/*
 * Times the steps that turn a 640 x 480 movie into 32-bit pixels: the engine's colour conversion
 * alone, a plain loop doing the same job, and a whole movie with sound run through the decoder.
 * Both conversion benchmarks fill their planes from the same seed, so their times compare
 * directly. The movie benchmark writes its own file, sets up a test clock and a loopback sound
 * output, and then opens, prerolls and steps a new decoder in each iteration.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "dsound/openal.h"
#include "fixtures/movie/OggMovieWriter.h"
#include "kengine/movie/MovieDecoder.h"
#include "kengine/movie/YuvToBgra.h"
#include "win32/headless.h"

namespace {

constexpr int kW = 640, kH = 480;

struct Planes {
  std::vector<std::uint8_t> y, u, v;
  // Chroma has half the width and half the height of luma: 307200 bytes for y and 76800 each for u
  // and v.
  Planes() : y(kW * kH), u(kW * kH / 4), v(kW * kH / 4) {
    std::mt19937 random(3);
    for (auto* p : {&y, &u, &v})
      for (auto& b : *p) b = std::uint8_t(random());
  }
};

void BM_YuvToBgra640x480(benchmark::State& state) {
  Planes p;
  // Rows are 1024 pixels apart in the target, so pixel (x, y) sits at y * 1024 + x.
  std::vector<std::uint32_t> out(1024 * 512);
  for (auto _ : state) {
    KEngine::ConvertYuv420ToBgra({p.y.data(), p.u.data(), p.v.data(), kW, kW / 2}, 0, 0, kW, kH, out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_YuvToBgra640x480)->Unit(benchmark::kMicrosecond);

// Every pixel worked out on its own, chroma and clamps included.
void BM_PlainScalarLoop640x480(benchmark::State& state) {
  Planes p;
  std::vector<std::uint32_t> out(1024 * 512);
  for (auto _ : state) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // The factors are scaled by 256, and the 128 added later rounds before the shift. With
        // neutral chroma, luma 235 gives (219 * 298 + 128) >> 8 = 255.
        const int c = (p.y[y * kW + x] - 16) * 298;
        const int d = p.u[(y / 2) * (kW / 2) + x / 2] - 128;
        const int e = p.v[(y / 2) * (kW / 2) + x / 2] - 128;
        const int r = std::clamp((c + 409 * e + 128) >> 8, 0, 255);
        const int g = std::clamp((c - 100 * d - 208 * e + 128) >> 8, 0, 255);
        const int b = std::clamp((c + 516 * d + 128) >> 8, 0, 255);
        // The clamps above keep each channel within its own byte. Blue is lowest and the top byte
        // is opaque alpha.
        out[y * 1024 + x] = std::uint32_t(b | g << 8 | r << 16) | 0xFF000000u;
      }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainScalarLoop640x480)->Unit(benchmark::kMicrosecond);

// Two seconds of 640 x 480 at 25 frames a second with stereo sound, played
// on the test clock in 40 ms steps; the time is per second of movie.
void BM_Movie640x480PerMovieSecond(benchmark::State& state) {
  constexpr double kSeconds = 2.0;
  const auto path = std::filesystem::temp_directory_path() / "movie-bench.ogv";
  fixtures::movie::MovieSpec spec;
  spec.video = true;
  spec.videoSpec = fixtures::movie::ColourFrames(kW, kH, 25, kSeconds);
  spec.videoSpec.textured = true;
  spec.audio = true;
  spec.audioSpec = fixtures::movie::Tone(2, 44100, kSeconds);
  fixtures::movie::SaveFile(path, fixtures::movie::WriteOggMovie(spec));
  headless::UseTestClock(1000);
  dsound::UseLoopback(44100);
  std::vector<std::uint32_t> pixels(1024 * 512);
  for (auto _ : state) {
    KEngine::MovieDecoder decoder;
    if (!decoder.Open(path.c_str())) {
      state.SkipWithError("the movie did not open");
      break;
    }
    // The third value is the row length in bytes: 1024 pixels of 4 bytes.
    decoder.FrameTarget() = {1024, 512, 4096, pixels.data()};
    decoder.Preroll();
    decoder.Resume();
    // The cap of 200 steps is 8 seconds of clock time, so a movie that never reports its end
    // cannot hang the run.
    for (int step = 0; step < 200 && decoder.IsPlaying(); ++step) {
      headless::AdvanceClock(40);
      decoder.Step();
    }
    decoder.Close();
    state.PauseTiming();
    dsound::TakeRendered();
    state.ResumeTiming();
  }
  // The inverted rate is time divided by movie seconds: 3 iterations in 0.3 s give 0.3 / 6 = 0.05.
  state.counters["seconds_per_movie_second"] = benchmark::Counter(
      double(state.iterations()) * kSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  KEngine::ShutdownMovieSound();
  std::filesystem::remove(path);
}
BENCHMARK(BM_Movie640x480PerMovieSecond)->Unit(benchmark::kMillisecond);

}  // namespace
