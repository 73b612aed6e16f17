// Hostile movie files: opened, prerolled and played for two seconds of test
// clock with the sound on a loopback device and frames into a bounded target.
// Mutated pages keep valid checksums (OggPageMutator.h), so they are read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dsound/openal.h"
#include "OggPageMutator.h"
#include "kengine/movie/MovieDecoder.h"
#include "win32/headless.h"

namespace {

const std::string& ScratchFile() {
  static const std::string path = [] {
    char name[] = "/tmp/movie-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    std::atexit([] { unlink(ScratchFile().c_str()); });
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    headless::UseTestClock(1000);
    return dsound::UseLoopback(22050);
  }();
  (void)ready;
  FILE* f = std::fopen(ScratchFile().c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  KEngine::MovieDecoder decoder;
  if (decoder.Open(ScratchFile().c_str())) {
    std::vector<std::uint32_t> pixels(256 * 256);
    decoder.FrameTarget() = {256, 256, 1024, pixels.data()};
    decoder.Preroll();
    decoder.Resume();
    for (int step = 0; step < 40 && decoder.IsPlaying(); ++step) {
      headless::AdvanceClock(50);
      decoder.Step();
      if (step == 10) {
        decoder.Pause();
        decoder.Resume();
      }
    }
    decoder.Close();
  }
  dsound::TakeRendered();
  return 0;
}
