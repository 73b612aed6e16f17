// Hostile movie files: opened, prerolled and played for two seconds of test
// clock with the sound on a loopback device and frames into a bounded target.
// Mutated pages keep valid checksums (OggPageMutator.h), so they are read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dsound/openal.h"
#include "OggPageMutator.h"
#include "fuzz/ScratchFolder.h"
#include "kengine/movie/MovieDecoder.h"
#include "win32/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    headless::UseTestClock(1000);
    return dsound::UseLoopback(22050);
  }();
  (void)ready;
  const std::string file = fuzz::WriteScratchFile({data, size});
  if (file.empty()) return 0;

  KEngine::MovieDecoder decoder;
  if (decoder.Open(file.c_str())) {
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
