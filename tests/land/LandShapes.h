// Contours for the land tests: read through the contour text, as level files
// give them, and an oracle for triangulations written in double precision
// without the engine's geometry code.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fixture/geometry/ContourWriter.h"
#include "kengine/fs/File.h"
#include "kengine/land/Contour.h"
#include "kengine/text/Tokenizer.h"

namespace landtest {

using fixture::geometry::Shape;
using KEngine::KVec2;

// A tokenizer over a text held in memory.
class TextTokens {
 public:
  explicit TextTokens(const std::string& text) {
    file.OpenWrite(0);
    file.Write(text.data(), static_cast<std::int64_t>(text.size()));
    file.Seek(0);
    tokens.Load(file);
  }
  KEngine::KMemoryFile file;
  KEngine::KTokenizer tokens;
};

inline bool ReadShape(KEngine::KPointList& into, const Shape& shape) {
  TextTokens t(fixture::geometry::ContourBlock(shape));
  return KEngine::ReadContourBlock(into, t.tokens);
}

inline Shape Rect(float x0, float y0, float x1, float y1) { return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {}}; }

// The outline and holes as the contour holds them after reading.
struct Polygon {
  std::vector<KVec2> points;
  int depth = 0;
};
inline void Flatten(const KEngine::KContour& c, int depth, std::vector<Polygon>& out) {
  if (c.Count() < 3) return;
  out.push_back({{c.Points().begin(), c.Points().end()}, depth});
  for (std::uint32_t h = 0; h < c.HoleCount(); ++h) Flatten(c.Hole(h), depth + 1, out);
}

inline double Area(const std::vector<KVec2>& p) {
  double s = 0;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) s += double(p[j].x) * p[i].y - double(p[i].x) * p[j].y;
  return std::fabs(s) / 2;
}

// Winding-free crossing count in double precision.
inline bool Inside(const std::vector<KVec2>& p, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    const double xi = p[i].x, yi = p[i].y, xj = p[j].x, yj = p[j].y;
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

using Tri = std::array<std::uint32_t, 3>;

inline double Cross(const KVec2& a, const KVec2& b, const KVec2& c) {
  return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

// Whether the open interiors of two counter-clockwise triangles overlap:
// they do unless an edge of one has every vertex of the other on or beyond
// its line (within a small slack for rounding).
inline bool Overlap(const KVec2 (&a)[3], const KVec2 (&b)[3]) {
  auto separates = [](const KVec2 (&t)[3], const KVec2 (&o)[3]) {
    for (int e = 0; e < 3; ++e) {
      const KVec2 &p = t[e], &q = t[(e + 1) % 3];
      const double len = std::hypot(double(q.x) - p.x, double(q.y) - p.y);
      bool beyond = true;
      for (const KVec2& v : o)
        if (Cross(p, q, v) / len > 1e-4) beyond = false;
      if (beyond) return true;
    }
    return false;
  };
  return !separates(a, b) && !separates(b, a);
}

// The properties a land triangulation must have: counter-clockwise triangles
// that do not overlap, whose centroids lie in the land, covering its area.
inline void ExpectCovers(const std::vector<Polygon>& contours, const std::vector<KVec2>& v,
                         const std::vector<Tri>& triangles, const std::string& name) {
  double land = 0;
  for (const Polygon& c : contours) land += (c.depth % 2 == 0 ? 1 : -1) * Area(c.points);
  double covered = 0;
  for (const Tri& t : triangles) {
    const double a = Cross(v[t[0]], v[t[1]], v[t[2]]) / 2;
    EXPECT_GT(a, 0) << name << ": triangle " << t[0] << "," << t[1] << "," << t[2] << " is not counter-clockwise";
    covered += a;
    const double cx = (double(v[t[0]].x) + v[t[1]].x + v[t[2]].x) / 3;
    const double cy = (double(v[t[0]].y) + v[t[1]].y + v[t[2]].y) / 3;
    int inside = 0;
    for (const Polygon& c : contours) inside += Inside(c.points, cx, cy);
    EXPECT_EQ(inside % 2, 1) << name << ": centroid of " << t[0] << "," << t[1] << "," << t[2] << " outside the land";
  }
  EXPECT_NEAR(covered, land, 1e-4 * std::max(1.0, land)) << name;
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    const KVec2 a[3] = {v[triangles[i][0]], v[triangles[i][1]], v[triangles[i][2]]};
    for (std::size_t j = i + 1; j < triangles.size(); ++j) {
      const KVec2 b[3] = {v[triangles[j][0]], v[triangles[j][1]], v[triangles[j][2]]};
      EXPECT_FALSE(Overlap(a, b)) << name << ": triangles " << i << " and " << j << " overlap";
    }
  }
}

// A star-shaped outline around (0, 0) with radii in [0.5, 1] x r, and holes
// as small star-shaped polygons in separate cells of the inner disc.
inline Shape RandomLand(std::mt19937& rng, int vertices, int holes, float r = 100.0f) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // Jittered angles: no gap reaches half a turn, so the centre stays in the kernel.
  auto star = [&](float cx, float cy, float radius, int n, float minFraction) {
    std::vector<KVec2> p;
    for (int i = 0; i < n; ++i) {
      const float a = (float(i) + 0.8f * unit(rng)) / float(n) * 6.2831853f;
      const float d = radius * (minFraction + (1 - minFraction) * unit(rng));
      p.push_back({cx + d * std::cos(a), cy + d * std::sin(a)});
    }
    return p;
  };
  Shape s;
  s.points = star(0, 0, r, vertices, 0.5f);
  // Cells of a 3 x 3 grid whose holes stay within 0.37 r of the centre, where
  // an outline of 8 or more points cannot reach, in a random order.
  std::vector<int> cells{0, 1, 2, 3, 4, 5, 6, 7, 8};
  std::shuffle(cells.begin(), cells.end(), rng);
  const float side = 0.2f * r;
  for (int h = 0; h < holes && h < 9; ++h) {
    const float cx = (float(cells[h] % 3) - 1.0f) * side, cy = (float(cells[h] / 3) - 1.0f) * side;
    std::uniform_int_distribution<int> n(3, 7);
    s.holes.push_back({star(cx, cy, 0.45f * side, n(rng), 0.3f), {}});
  }
  return s;
}

}  // namespace landtest
