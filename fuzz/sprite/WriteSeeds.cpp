// Writes a few small animation files as the fuzzer's seeds: direct colour
// with tags, paletted, no clips, and a clip without frames.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fixture/sprite/SaWriter.h"

using namespace fixture::sprite;

namespace {

// Binary mode stops Windows from turning newline bytes into two, and an existing seed of the same
// name is replaced.
void Write(const std::filesystem::path& folder, const char* name, const SaFile& file) {
  const std::vector<std::uint8_t> bytes = BuildSa(file);
  std::ofstream(folder / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sprite_anim_seeds <folder>\n");
    return 1;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);

  SaFile direct;
  direct.tags = {"hand", "foot"};
  direct.textures = {{8, 4}, {4, 4}};
  // Both frames carry two tag points, as many as there are names in direct.tags; the second frame
  // brings in negative coordinates.
  SaFrame a = SolidFrame(0, 1, 1, 2, 2, 0xFF112233);
  a.tags = {{1, 2}, {3, 4}};
  SaFrame b = SolidFrame(1, 0, 0, 4, 4, 0x80FFFFFF);
  b.tags = {{-1, -2}, {0, 0}};
  direct.clips = {{"walk", 12, {a, b}}, {"rest", 1, {}}};
  Write(folder, "direct.sa", direct);

  SaFile paletted;
  paletted.paletted = true;
  paletted.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}};
  paletted.textures = {{4, 2}};
  SaFrame p = SolidFrame(0, 0, 0, 4, 2, 0);
  // Replaces the pixels SolidFrame made with eight 16-bit values, one for each pixel of the 4 x 2
  // frame. The low bytes are 0 to 2, within the three palette entries, except in 0x00FF, whose low
  // byte 255 lies beyond them.
  p.pixels = {0xFF00, 0xFF01, 0x8002, 0x00FF, 0xFF01, 0xFF01, 0xFF02, 0xFF00};
  paletted.clips = {{"blink", 8, {p}}};
  Write(folder, "paletted.sa", paletted);

  SaFile none;
  none.textures = {{2, 2}};
  Write(folder, "noclips.sa", none);
  return 0;
}
