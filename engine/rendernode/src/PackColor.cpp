#include "kengine/rendernode/PackColor.h"

#include <cmath>

namespace KEngine {
namespace {

// Float to unsigned is undefined for negative or out-of-range values, so the
// product is truncated into a signed 64-bit value first. Every float at or
// above 2^31 in magnitude is a multiple of 256, so beyond the int64 range (and
// for NaN) the low byte is 0.
std::uint32_t LowByte(float component) {
  const float v = component * 255.0f;
  if (!(std::fabs(v) < 9.2233720e18f)) return 0;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(v) & 0xFF);
}

}  // namespace

std::uint32_t PackColorARGB(float r, float g, float b, float a) {
  return LowByte(a) << 24 | LowByte(r) << 16 | LowByte(g) << 8 | LowByte(b);
}

}  // namespace KEngine
