/*
 * Steps one process-wide state; from the initial 1, rand first returns 41.
 */
#include "crt/rand.h"

#include <cstdint>

namespace crt {

namespace {
std::uint32_t seedState = 1;
}

int rand() {
  seedState = seedState * 214013u + 2531011u;
  return static_cast<int>((seedState >> 16) & 0x7FFF);
}

void srand(unsigned int seed) { seedState = seed; }

}  // namespace crt
