// Hostile movie files through the movie player, as the game's movie screens
// use it: opened at 320 x 240 (a 512 x 256 texture of a device that traps a
// lock outside it), then updated and rendered for two seconds of test clock
// with the sound on a loopback device. The picture may be of any size.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "OggPageMutator.h"
#include "fuzz/ScratchFolder.h"
#include "dsound/openal.h"
#include "fuzz/MemoryDevice.h"
#include "kengine/core/Log.h"
#include "kengine/movie/MoviePlayer.h"
#include "win32/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    KEngine::StartLog("");
    headless::UseTestClock(1000);
    fuzz::InstallMemoryDevice();
    KEngine::guiScreenSize[0] = 800;
    KEngine::guiScreenSize[1] = 600;
    return dsound::UseLoopback(22050);
  }();
  if (!ready) std::abort();
  const std::string file = fuzz::WriteScratchFile({data, size});
  if (file.empty()) return 0;

  {
    KEngine::MoviePlayer player;
    if (player.Open(file.c_str(), 320, 240)) {
      for (int step = 0; step < 40 && !player.IsFinished(); ++step) {
        headless::AdvanceClock(50);
        player.Update();
        player.Render(0, 0, nullptr);
        if (step == 10) {
          player.Pause();
          player.Resume();
        }
      }
      player.Close();
    }
  }
  dsound::TakeRendered();
  return 0;
}
