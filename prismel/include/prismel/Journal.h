// What the renderer plug-in was asked, for tests, what it is scripted to
// answer, and the frames it drew. The plug-in exports "PrismelJournal" returning its one journal:
//   auto journal = reinterpret_cast<prismel::Journal* (*)()>(
//       GetProcAddress(LoadLibraryA("Prismel8.dll"), "PrismelJournal"))();
// Calls are recorded from the first time a program asks for the journal on;
// a program that never asks (the game) records nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace prismel {

struct Call {
  std::string op;              // the operation's name, as in the interface
  std::vector<double> args;    // its numeric arguments in order
  std::string text;            // its text argument, if any
};

struct Journal {
  std::vector<Call> calls;

  // Answers, scripted by tests.
  bool createReturnsNull = false;  // CreateRenderDevice gives null
  bool initResult = true;
  bool setModeResult = true;
  // Sizes of textures LoadTexture finds by name; a size of 0 x 0 means the file
  // is missing. Names not listed load as 64 x 64.
  std::map<std::string, std::pair<int, int>> textureSizes;

  // Objects made and not yet freed, over all devices.
  int liveObjects = 0;

  // When set, every finished frame is copied here: 0xAARRGGBB words, row
  // after row, top row first.
  bool keepFrames = false;
  std::vector<std::uint32_t> frame;
  int frameWidth = 0, frameHeight = 0;
  std::uint32_t Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= frameWidth || y >= frameHeight) return 0;
    return frame[std::size_t(y) * std::size_t(frameWidth) + std::size_t(x)];
  }

  void Clear() { *this = Journal{}; }
  std::size_t Count(std::string_view op) const {
    std::size_t n = 0;
    for (auto& c : calls) n += c.op == op;
    return n;
  }
  // Names of the calls in order, for comparing sequences.
  std::vector<std::string> Ops() const {
    std::vector<std::string> out;
    for (auto& c : calls) out.push_back(c.op);
    return out;
  }
};

}  // namespace prismel

using PrismelJournalFn = prismel::Journal* (*)();
// The plug-in's export "PrismelSavePng": writes 0xAARRGGBB pixels as an RGBA PNG.
using PrismelSavePngFn = bool (*)(const char* path, const std::uint32_t* pixels, int width, int height);
