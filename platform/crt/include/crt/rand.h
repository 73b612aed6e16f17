// The runtime library's 15-bit linear congruential generator.
#pragma once

namespace crt {

// The generator's RAND_MAX (the host macro of that name is larger).
inline constexpr int kRandMax = 0x7FFF;

// x = x * 214013 + 2531011; the result is (x >> 16) & 0x7FFF.
int rand();
void srand(unsigned int seed);

}  // namespace crt
