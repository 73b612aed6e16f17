// Colour conversion of a decoded 4:2:0 picture into 32-bit B, G, R, A pixels.
#pragma once
#include <cstdint>

namespace KEngine {

struct YuvPlanes {
  const std::uint8_t* y;
  const std::uint8_t* u;  // blue difference, half width and half height
  const std::uint8_t* v;  // red difference
  std::int32_t yStride;
  std::int32_t uvStride;
};

// Converts the width x height picture whose top-left luma sample is at
// (x0, y0) in the planes; chroma of luma (x, y) is at (x / 2, y / 2). Rows of
// `out` are `outRowPixels` apart. The caller has checked every index.
void ConvertYuv420ToBgra(const YuvPlanes& planes, std::int32_t x0, std::int32_t y0, std::int32_t width,
                         std::int32_t height, std::uint32_t* out, std::int32_t outRowPixels);

// One pixel, by the arithmetic itself.
std::uint32_t YuvToBgraPixel(std::uint8_t y, std::uint8_t u, std::uint8_t v);

}  // namespace KEngine
