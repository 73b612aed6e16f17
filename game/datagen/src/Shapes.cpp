// Filled shapes with soft edges, for the interface art.
#include <algorithm>
#include <cmath>

#include "Art.h"

namespace fennicks::datagen {
namespace {

// Blends `argb` over the pixels of the box, weighted by the share of 4 x 4
// sample points inside the shape.
template <class Inside>
void Cover(Image& image, float minX, float minY, float maxX, float maxY, std::uint32_t argb, Inside inside) {
  for (int y = std::max(0, int(std::floor(minY))); y < std::min(image.height, int(std::ceil(maxY)) + 1); ++y)
    for (int x = std::max(0, int(std::floor(minX))); x < std::min(image.width, int(std::ceil(maxX)) + 1); ++x) {
      int hits = 0;
      for (int s = 0; s < 16; ++s) hits += inside(x + (float(s % 4) + 0.5f) / 4, y + (float(s / 4) + 0.5f) / 4) ? 1 : 0;
      if (hits) image.Blend(x, y, argb, float(hits) / 16);
    }
}

}  // namespace

void FillRoundRect(Image& image, float x, float y, float w, float h, float r, std::uint32_t argb) {
  r = std::min({r, w / 2, h / 2});
  Cover(image, x, y, x + w, y + h, argb, [&](float px, float py) {
    const float dx = std::max({x + r - px, px - (x + w - r), 0.0f});
    const float dy = std::max({y + r - py, py - (y + h - r), 0.0f});
    return px >= x && px <= x + w && py >= y && py <= y + h && dx * dx + dy * dy <= r * r;
  });
}

void FillTriangle(Image& image, float x0, float y0, float x1, float y1, float x2, float y2, std::uint32_t argb) {
  auto side = [](float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  };
  Cover(image, std::min({x0, x1, x2}), std::min({y0, y1, y2}), std::max({x0, x1, x2}), std::max({y0, y1, y2}), argb,
        [&](float px, float py) {
          const float a = side(x0, y0, x1, y1, px, py), b = side(x1, y1, x2, y2, px, py),
                      c = side(x2, y2, x0, y0, px, py);
          return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
        });
}

// The frame of a panel: a rounded border line around a rounded body.
void FillPanel(Image& image, float x, float y, float w, float h, float r, float line, std::uint32_t border,
               std::uint32_t body) {
  FillRoundRect(image, x, y, w, h, r, border);
  // The body replaces the border's inside rather than blending over it.
  Image inner(image.width, image.height);
  FillRoundRect(inner, x + line, y + line, w - 2 * line, h - 2 * line, std::max(0.0f, r - line), 0xFFFFFFFFu);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const float k = float(inner.pixels[i] >> 24) / 255.0f;
    if (k <= 0) continue;
    const std::uint32_t d = image.pixels[i];
    std::uint32_t out = 0;
    for (int shift : {24, 16, 8, 0}) {
      const float a = float((d >> shift) & 0xFF), b = float((body >> shift) & 0xFF);
      out |= std::uint32_t(std::lround(a + (b - a) * k)) << shift;
    }
    image.pixels[i] = out;
  }
}

}  // namespace fennicks::datagen
