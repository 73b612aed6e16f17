#pragma once
#include <cstdint>

namespace KEngine {

// 0xAARRGGBB; each byte is the component times 255, truncated towards zero and
// cut to its low 8 bits (not clamped: -1/255 gives 0xFF). A NaN, infinite or
// huge product gives the byte 0, the low 8 bits of any float at least 2^31.
std::uint32_t PackColorARGB(float r, float g, float b, float a);

}  // namespace KEngine
