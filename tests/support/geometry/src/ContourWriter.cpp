/*
 * Turns a Shape, an outline with nested holes, into contour text, and makes large random shapes to
 * feed it. ContourBody and ContourBlock call each other, so holes within holes come out as nested
 * blocks. RingWithHoles draws from a seeded generator, so the same arguments repeat the same
 * shape.
 */
#include "fixture/geometry/ContourWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace fixture::geometry {

std::string ContourBody(const Shape& shape) {
  std::string out = "Points[" + std::to_string(shape.points.size()) + "] =\n{\n";
  for (std::size_t i = 0; i < shape.points.size(); ++i) {
    char line[128];
    std::snprintf(line, sizeof line, "( %f ; %f ; %f )%s\n", double{shape.points[i].x}, double{shape.points[i].y}, 0.0,
                  i + 1 < shape.points.size() ? "," : "");
    out += line;
  }
  out += "}\n";
  for (const Shape& hole : shape.holes) out += "\ncontour\n" + ContourBlock(hole);
  return out;
}

std::string ContourBlock(const Shape& shape) { return "{\n" + ContourBody(shape) + "}\n"; }

// The n points are split into 8 per hole and the rest on the ring: n = 1000 gives 10 holes on a
// grid 4 wide and 920 outer points. With n of 8 or less the ring stays empty.
Shape RingWithHoles(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0, 1);
  const int holes = std::max(1, n / 100);
  const int side = static_cast<int>(std::ceil(std::sqrt(double(holes))));
  const int outer = n - 8 * holes;
  Shape s;
  for (int i = 0; i < outer; ++i) {
    // The jitter stays under one step, so the angles keep rising and the ring does not cross
    // itself.
    const float a = (float(i) + 0.8f * unit(rng)) / float(outer) * 6.2831853f;
    const float r = 1000.0f * (0.8f + 0.2f * unit(rng));
    s.points.push_back({r * std::cos(a), r * std::sin(a)});
  }
  // Holes on a grid inside the square of half side 500, well within radius 800.
  const float cell = 1000.0f / float(side);
  for (int h = 0; h < holes; ++h) {
    const float cx = -500 + cell * (float(h % side) + 0.5f), cy = -500 + cell * (float(h / side) + 0.5f);
    Shape hole;
    for (int i = 0; i < 8; ++i) {
      const float a = float(i) / 8 * 6.2831853f;
      hole.points.push_back({cx + 0.3f * cell * std::cos(a), cy + 0.3f * cell * std::sin(a)});
    }
    s.holes.push_back(hole);
  }
  return s;
}

}  // namespace fixture::geometry
