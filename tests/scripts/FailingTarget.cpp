// Fails on any input but the empty one, so that the fuzz runner meets a
// failure within its first few runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t size) {
  if (size > 0) std::abort();
  return 0;
}
