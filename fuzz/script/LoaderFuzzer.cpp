// Feeds arbitrary bytes to the script program loader: it must refuse what is
// inconsistent, with a clean failure, and never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kengine/script/Program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KEngine::Script::KProgram program;
  if (KEngine::Script::ParseProgram(std::span<const std::uint8_t>(data, size), program)) {
    // What loaded is consistent: the lookups over it stay in bounds.
    for (const auto& c : program.classes)
      for (const auto& v : c->variables) (void)program.names.at(v->name);
  }
  return 0;
}
