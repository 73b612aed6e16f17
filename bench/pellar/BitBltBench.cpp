// BitBlt of a 1024 x 768 32-bit surface into another, against memcpy of the same
// bytes. SDL's dummy video driver; no window is needed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "pellar_private.h"

namespace {

// Times two ways of copying 1024 * 768 * 4 = 3145728 bytes and reports both as bytes a second, so
// the blit's overhead shows as the gap between them. The blit needs a live Driver, which attaches
// the display driver and selects a 32-bit bitmap into each of two memory DCs.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

const wine::DC_FUNCTIONS kFuncs = {PELLAR_CreateDC, PELLAR_DeleteDC, PELLAR_SelectObject, PELLAR_DeleteObject,
                                   PELLAR_CreateBitmap};

struct Driver {
  Driver() {
    // SDL reads these variables when it starts its subsystems, so they are set before the driver
    // is attached.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    PELLAR_Init(nullptr, DLL_PROCESS_ATTACH, nullptr);
    screen = wine::CreateDC(&kFuncs);
    for (HDC* dc : {&source, &target}) {
      *dc = wine::CreateCompatibleDC(screen);
      wine::SelectObject(*dc, wine::CreateBitmap(kWidth, kHeight, 1, 32, nullptr));
    }
  }
  ~Driver() {
    // The GDI objects are reset while the driver behind them is still attached.
    wine::testing::ResetGdi();
    PELLAR_Init(nullptr, DLL_PROCESS_DETACH, nullptr);
  }
  static wine::DC* Dc(HDC hdc) {
    wine::DC* dc = wine::DC_GetDCPtr(hdc);
    wine::GDI_ReleaseDC(hdc);
    return dc;
  }
  HDC screen = nullptr, source = nullptr, target = nullptr;
};

void BM_BitBlt(benchmark::State& state) {
  Driver driver;
  wine::DC* to = Driver::Dc(driver.target);
  wine::DC* from = Driver::Dc(driver.source);
  for (auto _ : state) {
    PELLAR_BitBlt(to, 0, 0, kWidth, kHeight, from, 0, 0, SRCCOPY);
    // Makes the compiler assume the copied bytes are read, so no copy is optimised away.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}
BENCHMARK(BM_BitBlt);

void BM_Memcpy(benchmark::State& state) {
  std::vector<char> from(kWidth * kHeight * 4, 1), to(kWidth * kHeight * 4);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}
BENCHMARK(BM_Memcpy);

}  // namespace
