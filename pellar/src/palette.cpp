// The system palette and the driver's hooks into gdi32's bitmap and palette code.
#include "pellar_private.h"

namespace {

// Installs this driver's bitmap and palette hooks in gdi32 and replaces the system palette with a
// black and white one. The palette hooks do nothing and answer 0. PELLAR_GDI_Initialize sets the
// hooks and then builds the palette; PELLAR_GDI_Finalize frees it and clears the hooks.
int SetMappingNone(void*, UINT, UINT, BOOL) { return 0; }
int UpdateMappingNone(void*) { return 0; }
BOOL IsDarkNone(int) { return 0; }

const wine::PALETTE_DRIVER PELLAR_PALETTE_Driver = {SetMappingNone, UpdateMappingNone, IsDarkNone};

constexpr int palette_size = 256;

}  // namespace

void PELLAR_PALETTE_Initialize() {
  auto* entries = static_cast<wine::PALETTEENTRY*>(
      wine::HeapAlloc(wine::GetProcessHeap(), wine::HEAP_ZERO_MEMORY, palette_size * sizeof(wine::PALETTEENTRY)));
  if (entries == nullptr) return;
  // The twenty template colours go to both ends, 0 to 9 and 246 to 255; the zeroed entries between
  // them turn black below.
  for (int i = 0; i < 10; ++i) {
    entries[i] = wine::COLOR_sysPalTemplate[i];
    entries[palette_size - 10 + i] = wine::COLOR_sysPalTemplate[10 + i];
  }
  // Every entry becomes white or black by its brightness.
  for (int i = 0; i < palette_size; ++i) {
    wine::PALETTEENTRY& e = entries[i];
    // The sum is formed as int, so it cannot wrap: 60 + 60 + 60 = 180 gives 255, and 58 + 58 + 58
    // = 174 gives 0.
    const BYTE level = e.peRed + e.peGreen + e.peBlue >= 177 ? 255 : 0;
    e = wine::PALETTEENTRY{level, level, level, 0x80};
  }
  wine::HeapFree(wine::GetProcessHeap(), 0, wine::COLOR_sysPal);
  wine::COLOR_sysPal = entries;
  wine::COLOR_gapStart = 10;
  wine::COLOR_gapEnd = 10;
}

void PELLAR_GDI_Initialize() {
  wine::BITMAP_Driver = &PELLAR_BITMAP_Driver;
  wine::PALETTE_Driver = &PELLAR_PALETTE_Driver;
  wine::WineEngInit();
  PELLAR_PALETTE_Initialize();
}

void PELLAR_GDI_Finalize() {
  wine::HeapFree(wine::GetProcessHeap(), 0, wine::COLOR_sysPal);
  wine::COLOR_sysPal = nullptr;
  wine::BITMAP_Driver = nullptr;
  wine::PALETTE_Driver = nullptr;
  PELLAR_DC_Funcs = nullptr;
}
