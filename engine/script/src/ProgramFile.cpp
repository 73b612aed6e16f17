// LoadProgram by file name: reads the whole file, then parses it from memory.
#include <cstdio>
#include <vector>

#include "kengine/core/Log.h"
#include "kengine/script/Thread.h"

namespace KEngine::Script {

namespace {
constexpr const char* kProgramFile = "Scripts.prg";
}

bool LoadProgram(std::uint32_t highestNative) {
  if (program.loaded) {
    lastError = 1;
    Log("Error: Program already loaded.\n");
    return false;
  }
  std::vector<std::uint8_t> bytes;
  std::FILE* file = std::fopen(kProgramFile, "rb");
  if (file != nullptr) {
    std::uint8_t buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) file = nullptr;
  }
  if (file == nullptr) {
    LogError(1, "Error: Could not load program '%s'.\n", kProgramFile);
    return false;
  }
  return LoadProgramFromMemory(bytes, highestNative);
}

}  // namespace KEngine::Script
