// 100 lines of 100 printable characters (10,000 glyphs) measured and drawn per
// frame with a 95-glyph font. Items per second are glyphs per second. The
// plug-in is opened by its path, as the renderer benchmark opens it: a copy in
// bench-bin would be taken for a benchmark program.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fixtures/font/FontFiles.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/app/AppParams.h"
#include "kengine/core/Allocator.h"
#include "kengine/font/KFont.h"

using namespace KEngine;

namespace {

constexpr int kLines = 100, kPerLine = 100, kWidth = 640, kHeight = 480;

RenderDevice* Device() {
  // Taking the address through a volatile keeps a reference to the allocator in this program that
  // the optimiser cannot drop.
  [[maybe_unused]] volatile auto keep = &KEngine::allocator;
  void* module = dlopen(PRISMEL_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return nullptr;
  auto create = reinterpret_cast<CreateRenderDeviceFn>(dlsym(module, "CreateRenderDevice"));
  return create ? create(kRenderDeviceVersion) : nullptr;
}

// Takes the quads and draws nothing: what is left is the font's own work.
class NullCanvas final : public RenderCanvas {
 public:
  std::uint32_t GetWidth() const override { return kWidth; }
  std::uint32_t GetHeight() const override { return kHeight; }
  std::int32_t GetPixelWidth() const override { return kWidth; }
  std::int32_t GetPixelHeight() const override { return kHeight; }
  void SetWidth(std::uint32_t) override {}
  void SetHeight(std::uint32_t) override {}
  void SetClipRect(const std::int32_t*) override {}
  void FillRect(float, float, float, float, const float*) override {}
  void DrawQuads(RenderMaterial*, const float*, std::int32_t count, const float* quads) override {
    // Reads the first float of the last quad, at eight floats a quad: with count = 3 that is
    // quads[16]. The count has to be at least 1.
    benchmark::DoNotOptimize(quads[8 * (count - 1)]);
  }
  void DrawParticles(RenderMaterial*, const float*, std::int32_t, const CanvasSprite*) override {}
  void DrawTiledQuad(RenderMaterial*, const float*, const float*, float, float, std::int32_t, std::int32_t) override {}
};

// Holds the device, the font and the text that both benchmarks share. A failed setup shows as a
// null font. The folder is declared first, so it is destroyed last, after the destructor body has
// let go of the fonts and the device.
struct World {
  fixtures::ScratchFolder folder;
  RenderDevice* device = nullptr;
  KFont* font = nullptr;
  std::vector<std::u16string> lines;

  World() {
    KAppParams params{&defaultAllocator, nullptr, nullptr, 0, nullptr};
    device = Device();
    // The tests run left to right, so the mode is set only on a device that was initialised. On
    // failure the null device makes the destructor skip Release.
    if (!device || !device->Init(&params, "") || !device->SetMode(kWidth, kHeight, 32, 0, 4)) {
      device = nullptr;
      return;
    }
    renderDevice = device;
    fixtures::FontSheetSpec spec;
    spec.glyphHeight = 12;
    std::u16string map;
    for (int c = 32; c < 127; ++c) {
      // A new row starts at each multiple of 16, so codes 32 to 126 make six rows, the last with
      // 15 entries.
      if (c % 16 == 0) spec.lines.emplace_back();
      if (spec.lines.empty()) spec.lines.emplace_back();
      // The value cycles through 3 to 8, so glyphs differ: 'A' is 65, 65 % 6 is 5, and it gets 8.
      spec.lines.back().push_back(3 + c % 6);
      (map += char16_t(c)) += u'\t';
    }
    spec.inks = {0xFFFFFFFFu, 0xFFC0C0C0u};
    // The files must be written before GetFont asks for the font under the same name.
    fixtures::WriteFontFiles("bench", fixtures::FontSheetTga(fixtures::MakeFontSheet(spec)),
                             fixtures::FontMapBytes(map));
    font = GetFont("bench");
    std::mt19937 random(11);
    std::uniform_int_distribution<int> printable(32, 126);
    for (int i = 0; i < kLines; ++i) {
      std::u16string line;
      for (int k = 0; k < kPerLine; ++k) line += char16_t(printable(random));
      lines.push_back(line);
    }
  }
  ~World() {
    // Fonts go first, while the global device pointer is still set. The pointer is cleared next,
    // and only then is the device released.
    FreeFontsAndLocalStrings();
    renderDevice = nullptr;
    if (device) device->Release();
  }

  // Each line measured, then drawn centred.
  void Text(RenderCanvas* canvas) {
    for (int i = 0; i < kLines; ++i) {
      float width = 0;
      // Measuring fills in the width that centres the line: a width of 300 gives x = 170. Rows are
      // 4.7 apart, so the last one starts at 465.3, still inside the height of 480.
      font->MeasureText(currentTextStyle, lines[i].c_str(), &width, -1);
      font->DrawText(currentTextStyle, canvas, (kWidth - width) * 0.5f, float(i) * 4.7f, lines[i].c_str(), -1);
    }
  }
};

World& TheWorld() {
  // Built on the first call and then shared. Both benchmarks make that call before their timed
  // loop, so the setup is not measured.
  static World world;
  return world;
}

struct TextOverlay : RenderOverlay {
  void Render(RenderCanvas* canvas) override { TheWorld().Text(canvas); }
};

void MeasureAndQuads(benchmark::State& state) {
  World& world = TheWorld();
  // This covers a device that did not start as well as a font that was not found.
  if (world.font == nullptr) {
    state.SkipWithError("no font");
    return;
  }
  NullCanvas canvas;
  for (auto _ : state) world.Text(&canvas);
  state.SetItemsProcessed(state.iterations() * kLines * kPerLine);
}
BENCHMARK(MeasureAndQuads)->Unit(benchmark::kMicrosecond);

void HeadlessFrame(benchmark::State& state) {
  World& world = TheWorld();
  if (world.font == nullptr) {
    state.SkipWithError("no font");
    return;
  }
  TextOverlay overlay;
  // The text reaches the device through the overlay, so this time holds the device's own frame
  // work on top of measuring and building quads.
  for (auto _ : state) world.device->Render(nullptr, nullptr, nullptr, {}, &overlay);
  state.SetItemsProcessed(state.iterations() * kLines * kPerLine);
}
BENCHMARK(HeadlessFrame)->Unit(benchmark::kMillisecond);

}  // namespace
