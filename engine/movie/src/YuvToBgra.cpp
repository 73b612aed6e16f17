/*
 * Converts a rectangle of planar 4:2:0 YUV to 32-bit BGRA in integer arithmetic with 8 fraction
 * bits. The start position counts within the source planes, while the output begins at the
 * rectangle's own corner. The single-pixel function runs the same formula, so both agree.
 */
#include "kengine/movie/YuvToBgra.h"

#include <algorithm>

namespace KEngine {
namespace {

inline std::uint32_t Clamp255(std::int32_t v) { return static_cast<std::uint32_t>(std::clamp(v >> 8, 0, 255)); }

// The chroma terms are shared by the two pixels of a pair.
struct Chroma {
  std::int32_t red, green, blue;
};

// The 128 added to each term is one half in this fixed point, so the later shift rounds to
// nearest.
inline Chroma ChromaOf(std::uint8_t u, std::uint8_t v) {
  const std::int32_t du = u - 128, dv = v - 128;
  return {409 * dv + 128, -100 * du - 208 * dv + 128, 516 * du + 128};
}

// Luma 235 with neutral chroma gives 219 * 298 + 128 = 65390, which shifts down to 255. Sums are
// clamped before packing so that they can't spill into a neighbouring byte.
inline std::uint32_t Pixel(std::uint8_t y, const Chroma& c) {
  const std::int32_t luma = (y - 16) * 298;
  return Clamp255(luma + c.blue) | Clamp255(luma + c.green) << 8 | Clamp255(luma + c.red) << 16 | 0xFF000000u;
}

}  // namespace

std::uint32_t YuvToBgraPixel(std::uint8_t y, std::uint8_t u, std::uint8_t v) { return Pixel(y, ChromaOf(u, v)); }

void ConvertYuv420ToBgra(const YuvPlanes& planes, std::int32_t x0, std::int32_t y0, std::int32_t width,
                         std::int32_t height, std::uint32_t* out, std::int32_t outRowPixels) {
  for (std::int32_t row = 0; row < height; ++row) {
    const std::int32_t ly = y0 + row;
    const std::uint8_t* yRow = planes.y + static_cast<std::ptrdiff_t>(ly) * planes.yStride;
    const std::uint8_t* uRow = planes.u + static_cast<std::ptrdiff_t>(ly / 2) * planes.uvStride;
    const std::uint8_t* vRow = planes.v + static_cast<std::ptrdiff_t>(ly / 2) * planes.uvStride;
    std::uint32_t* dst = out + static_cast<std::ptrdiff_t>(row) * outRowPixels;
    std::int32_t x = 0;
    // An odd first column shares its chroma with the column before it.
    if ((x0 & 1) != 0 && x < width) {
      dst[x] = Pixel(yRow[x0], ChromaOf(uRow[x0 / 2], vRow[x0 / 2]));
      ++x;
    }
    // Pairs now start on an even source column: with x0 = 3, column 3 is done alone and pairs
    // begin at 4.
    for (; x + 1 < width; x += 2) {
      const std::int32_t lx = x0 + x;
      const Chroma c = ChromaOf(uRow[lx / 2], vRow[lx / 2]);
      dst[x] = Pixel(yRow[lx], c);
      dst[x + 1] = Pixel(yRow[lx + 1], c);
    }
    if (x < width) dst[x] = Pixel(yRow[x0 + x], ChromaOf(uRow[(x0 + x) / 2], vRow[(x0 + x) / 2]));
  }
}

}  // namespace KEngine
