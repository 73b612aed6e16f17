// LoadProgram by file name: reads the whole file through the engine's file
// objects (a loose file first, then a pak member), then parses it from memory.
#include <vector>

#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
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
  KTextFile file{KString(kProgramFile)};
  std::vector<std::uint8_t> bytes;
  bool ok = file.OpenRead();
  if (ok) {
    std::int64_t size = file.Size();
    ok = size >= 0 && size <= (std::int64_t{1} << 31);
    if (ok) {
      bytes.resize(static_cast<std::size_t>(size));
      ok = size == 0 || file.Read(bytes.data(), size) == size;
    }
    file.Close();
  }
  if (!ok) {
    LogError(1, "Error: Could not load program '%s'.\n", kProgramFile);
    return false;
  }
  if (LoadProgramFromMemory(bytes, highestNative)) return true;
  // The reader's own line says what is wrong but not where it was read from.
  Log("Error: The program file '%s' (%zu bytes) was refused.\n", kProgramFile, bytes.size());
  return false;
}

}  // namespace KEngine::Script
