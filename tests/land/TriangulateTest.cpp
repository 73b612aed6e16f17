// Land triangulation against an independent oracle: the triangles are
// counter-clockwise, do not overlap, have their centroids in the land (inside
// the outline, outside every hole) and add up to the land's area; where the
// layout is a polygon with h holes and n vertices there are n + 2h - 2 of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "LandShapes.h"
#include "kengine/land/Triangulate.h"
#include "kengine/rendernode/SegmentsCross.h"

namespace landtest {
namespace {

using namespace KEngine;

struct Built {
  std::vector<Polygon> contours;
  LandPolygon polygon;
  std::vector<Tri> triangles;
};

Built Build(const Shape& shape) {
  Built b;
  KContour contour;
  EXPECT_TRUE(ReadShape(contour, shape));
  Flatten(contour, 0, b.contours);
  FillLandPolygon(contour, b.polygon);
  b.triangles = TriangulateLand(b.polygon);
  return b;
}

Shape Square() { return Rect(0, 0, 100, 100); }
Shape WithHoles(Shape s, std::vector<Shape> holes) {
  s.holes = std::move(holes);
  return s;
}
Shape Reversed(Shape s) {
  std::reverse(s.points.begin(), s.points.end());
  return s;
}

struct Case {
  const char* name;
  Shape shape;
  int triangles;  // -1 where the layout has no such count
};

std::vector<Case> HandCases() {
  std::vector<Shape> grid;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) grid.push_back(Rect(10 + 30.f * x, 10 + 30.f * y, 30 + 30.f * x, 30 + 30.f * y));
  Shape island = WithHoles(Square(), {WithHoles(Rect(20, 20, 80, 80), {Rect(40, 40, 60, 60)})});
  return {
      {"square", Square(), 2},
      {"clockwise square", Reversed(Square()), 2},
      {"triangle", {{{0, 0}, {10, 0}, {0, 10}}, {}}, 1},
      // Every corner's two contour edges already close a triangle around the hole.
      {"hole in a triangle", WithHoles({{{0, 0}, {100, 0}, {50, 90}}, {}}, {{{{45, 25}, {55, 25}, {50, 35}}, {}}}), 6},
      {"concave L", {{{0, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 60}, {0, 60}}, {}}, 4},
      {"comb", {{{0, 0}, {70, 0}, {70, 50}, {60, 50}, {60, 10}, {50, 10}, {50, 50}, {40, 50}, {40, 10}, {30, 10},
                 {30, 50}, {20, 50}, {20, 10}, {10, 10}, {10, 50}, {0, 50}}, {}}, 14},
      {"collinear runs", {{{0, 0}, {25, 0}, {50, 0}, {75, 0}, {100, 0}, {100, 50}, {100, 100}, {50, 100}, {0, 100}, {0, 50}}, {}}, 8},
      {"quadrilateral hole", WithHoles(Square(), {{{{20, 30}, {60, 25}, {70, 60}, {35, 75}}, {}}}), 8},
      {"centred hole on the diagonals", WithHoles(Square(), {Rect(30, 30, 70, 70)}), 8},
      {"triangular hole", WithHoles(Square(), {{{{30, 30}, {70, 30}, {50, 70}}, {}}}), 7},
      {"clockwise hole", WithHoles(Square(), {Reversed(Rect(30, 30, 70, 70))}), 8},
      {"nine holes", WithHoles(Square(), grid), 4 + 36 + 18 - 2},
      {"holes touching at a corner", WithHoles(Square(), {Rect(20, 20, 50, 50), Rect(50, 50, 80, 80)}), -1},
      {"island in a hole", island, -1},
  };
}

TEST(Triangulate, HandCasesCoverTheLandExactly) {
  for (const Case& c : HandCases()) {
    const Built b = Build(c.shape);
    ExpectCovers(b.contours, b.polygon.vertices, b.triangles, c.name);
    if (c.triangles >= 0) {
      EXPECT_EQ(b.triangles.size(), std::size_t(c.triangles)) << c.name;
    }
  }
}

TEST(Triangulate, RandomOutlinesWithHoles) {
  std::mt19937 rng(20240617);
  for (int round = 0; round < 120; ++round) {
    const int vertices = 8 + round % 30;
    const int holes = round % 6;
    const Shape shape = RandomLand(rng, vertices, holes);
    const Built b = Build(shape);
    const std::string name = "round " + std::to_string(round);
    ExpectCovers(b.contours, b.polygon.vertices, b.triangles, name);
    EXPECT_EQ(b.triangles.size(), std::size_t(b.polygon.vertices.size() + 2 * holes - 2)) << name;
  }
}

TEST(Triangulate, RingsWithLinedUpOctagonHoles) {
  // Lined-up holes put corners of several holes on one line: diagonals from
  // one corner can reach another through a hole, touching its corners only.
  for (auto [n, seed] : {std::pair{200, 1u}, {200, 2u}, {200, 3u}, {200, 200u}, {600, 1u}}) {
    const Shape shape = fixture::geometry::RingWithHoles(n, seed);
    const Built b = Build(shape);
    const std::string name = "ring " + std::to_string(n) + " seed " + std::to_string(seed);
    ExpectCovers(b.contours, b.polygon.vertices, b.triangles, name);
    EXPECT_EQ(b.triangles.size(), std::size_t(n + 2 * int(shape.holes.size()) - 2)) << name;
  }
}

TEST(Triangulate, BufferHasOneEdgePerVertexWithTheLandOnTheLeft) {
  // Outline counter-clockwise, hole stored counter-clockwise: its edges run backwards.
  const Built b = Build(WithHoles(Square(), {Rect(30, 30, 70, 70)}));
  ASSERT_GE(b.polygon.edges.size(), 8u);
  const std::array<std::uint32_t, 2> expected[8] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {5, 4}, {6, 5}, {7, 6}, {4, 7}};
  for (int e = 0; e < 8; ++e) EXPECT_EQ(b.polygon.edges[e], expected[e]) << e;
  // Drawn clockwise, the outline's edges are reversed instead.
  const Built r = Build(Reversed(Square()));
  EXPECT_EQ(r.polygon.edges[0], (std::array<std::uint32_t, 2>{1, 0}));
}

TEST(Triangulate, TooFewPointsBuildNothing) {
  Built b = Build({{{0, 0}, {1, 0}}, {}});
  EXPECT_TRUE(b.polygon.vertices.empty());
  EXPECT_TRUE(b.triangles.empty());
  // A hole of two points is skipped; the outline is triangulated alone.
  b = Build(WithHoles(Square(), {{{{10, 10}, {20, 20}}, {}}}));
  EXPECT_EQ(b.polygon.vertices.size(), 4u);
  EXPECT_EQ(b.triangles.size(), 2u);
}

// The build as described step by step: every pair tested against every edge,
// candidates sorted by length (ties in index order), then every triple of the
// n x n matrix; with the corner test at both ends of a candidate, no
// candidate through a corner, copies of a point joined, and the drop of flat triangles and of triangles whose centroid
// is outside the land.
std::vector<Tri> Reference(LandPolygon p) {
  const auto& v = p.vertices;
  const std::uint32_t n = static_cast<std::uint32_t>(v.size());
  auto cross = [](KVec2 a, KVec2 b) { return a.x * b.y - a.y * b.x; };
  auto sub = [](KVec2 a, KVec2 b) { return KVec2{a.x - b.x, a.y - b.y}; };
  std::vector<std::uint32_t> next(n), prev(n);
  for (std::uint32_t e = 0; e < n; ++e) next[p.edges[e][0]] = p.edges[e][1], prev[p.edges[e][1]] = p.edges[e][0];
  struct C {
    float len;
    std::uint32_t i, j;
  };
  std::vector<C> cands;
  for (std::uint32_t i = 0; i < n; ++i)
    for (std::uint32_t j = i + 1; j < n; ++j) {
      bool crosses = false;
      for (std::uint32_t e = 0; e < n && !crosses; ++e)
        crosses = SegmentsCross2D(v[i], v[j], v[p.edges[e][0]], v[p.edges[e][1]]);
      auto into = [&](std::uint32_t a, KVec2 w) {
        const KVec2 u = sub(v[prev[a]], v[a]), w0 = sub(v[next[a]], v[a]);
        return cross(w0, u) > 0 ? (cross(w0, w) > 0 && cross(w, u) > 0) : !(cross(u, w) > 0 && cross(w, w0) > 0);
      };
      const KVec2 w = sub(v[j], v[i]);
      const float len = std::sqrt(w.x * w.x + w.y * w.y);
      if (!crosses && into(i, w) && into(j, KVec2{-w.x, -w.y}) && len > 0) cands.push_back({len, i, j});
    }
  std::sort(cands.begin(), cands.end(), [](const C& a, const C& b) {
    return a.len != b.len ? a.len < b.len : (a.i != b.i ? a.i < b.i : a.j < b.j);
  });
  for (const C& c : cands) {
    bool crosses = false;
    for (const auto& e : p.edges)
      if (SegmentsCross2D(v[c.i], v[c.j], v[e[0]], v[e[1]])) crosses = true;
    // Nor through a corner: within a ten-thousandth of its length, between its ends.
    const double dx = double(v[c.j].x) - v[c.i].x, dy = double(v[c.j].y) - v[c.i].y, l2 = dx * dx + dy * dy;
    for (const KVec2& q : v) {
      const double qx = double(q.x) - v[c.i].x, qy = double(q.y) - v[c.i].y;
      const double along = (qx * dx + qy * dy) / l2, off = dx * qy - dy * qx;
      if (along > 0.00001 && along < 0.99999 && off * off <= 1e-8 * l2 * l2) crosses = true;
    }
    if (!crosses) p.edges.push_back({c.i, c.j});
  }
  // Copies of one point count as the first of them.
  std::vector<std::uint32_t> same(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    same[i] = i;
    for (std::uint32_t j = 0; j < i; ++j)
      if (v[j] == v[i]) {
        same[i] = j;
        break;
      }
  }
  std::vector<char> marked(std::size_t(n) * n, 0);
  for (const auto& e : p.edges) {
    const std::uint32_t a = same[e[0]], b = same[e[1]];
    marked[std::min(a, b) * n + std::max(a, b)] = 1;
  }
  std::vector<KVec2> ring(v.begin(), v.end());
  std::vector<Tri> out;
  for (std::uint32_t i = 0; i < n; ++i)
    for (std::uint32_t j = i + 1; j < n; ++j)
      for (std::uint32_t k = j + 1; k < n; ++k) {
        if (!marked[i * n + j] || !marked[j * n + k] || !marked[i * n + k]) continue;
        const float c = cross(sub(v[j], v[i]), sub(v[k], v[i]));
        if (c == 0) continue;
        const Tri t = c > 0 ? Tri{i, j, k} : Tri{k, j, i};
        bool holds = false;
        for (std::uint32_t m = 0; m < n; ++m) {
          const KVec2 &a = v[t[0]], &b = v[t[1]], &d = v[t[2]];
          if (cross(sub(b, a), sub(v[m], a)) > 0 && cross(sub(d, b), sub(v[m], b)) > 0 && cross(sub(a, d), sub(v[m], d)) > 0)
            holds = true;
        }
        const KVec2 m{(v[t[0]].x + v[t[1]].x + v[t[2]].x) / 3.0f, (v[t[0]].y + v[t[1]].y + v[t[2]].y) / 3.0f};
        bool in = false;
        for (std::uint32_t e = 0; e < n; ++e) {
          const KVec2 &a = v[p.edges[e][0]], &b = v[p.edges[e][1]];
          if (((a.y <= m.y && m.y < b.y) || (b.y <= m.y && m.y < a.y)) && m.x < (b.x - a.x) * (m.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
        }
        if (!holds && in) out.push_back(t);
      }
  return out;
}

// The build's triangles against the step-by-step build of a freshly read
// polygon of the same shape.
void ExpectTheStepByStepTriangles(const Shape& shape, const Built& b, const std::string& what) {
  LandPolygon fresh;
  KContour contour;
  ASSERT_TRUE(ReadShape(contour, shape));
  FillLandPolygon(contour, fresh);
  EXPECT_EQ(b.triangles, Reference(fresh)) << what;
}

TEST(Triangulate, SameResultAsTheStepByStepBuild) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    const Shape shape = RandomLand(rng, 8 + round % 25, round % 4);
    const Built b = Build(shape);
    ASSERT_NO_FATAL_FAILURE(ExpectTheStepByStepTriangles(shape, b, "round " + std::to_string(round)));
  }
  // Larger outlines, where pairs from closed fans are turned away by the
  // edges that blocked earlier pairs, and rings whose middle needs long
  // diagonals between holes.
  for (int round = 0; round < 6; ++round) {
    const Shape shape = round % 2 == 0 ? RandomLand(rng, 60 + 25 * round, 1 + round)
                                       : fixture::geometry::RingWithHoles(150 + 60 * round, 11u + round);
    const Built b = Build(shape);
    ASSERT_NO_FATAL_FAILURE(ExpectTheStepByStepTriangles(shape, b, "large round " + std::to_string(round)));
  }
  for (const Case& c : HandCases()) {
    const Built b = Build(c.shape);
    ASSERT_NO_FATAL_FAILURE(ExpectTheStepByStepTriangles(c.shape, b, c.name));
  }
}

// Layouts where rounding matters: outlines on a lattice with long collinear
// runs, a wavy top and square holes in rows, some sharing a corner with the
// next; and saws whose teeth are slivers hanging from a slanted line that
// floats cannot hold exactly, so their tips are nearly in line.
Shape Lattice(std::mt19937& rng, int w, int h, bool touching) {
  std::uniform_int_distribution<int> wave(0, 3);
  Shape s;
  for (int x = 0; x <= w; ++x) s.points.push_back({10.f * x, 0});
  for (int y = 1; y <= h; ++y) s.points.push_back({10.f * w, 10.f * y});
  for (int x = w - 1; x >= 1; --x) s.points.push_back({10.f * x, 10.f * h + float(wave(rng))});
  for (int y = h; y >= 1; --y) s.points.push_back({0, 10.f * y});
  // Touching holes fill lattice cells in a checkerboard, meeting at corners.
  for (int y = 1; y + 2 <= h; y += touching ? 1 : 2)
    for (int x = 1; x + 2 <= w; x += 2) {
      if (wave(rng) == 0) continue;
      if (touching) {
        const float x0 = 10.f * float(x + y % 2), y0 = 10.f * y;
        s.holes.push_back(Rect(x0, y0, x0 + 10.f, y0 + 10.f));
      } else {
        s.holes.push_back(Rect(10.f * x + 3.f, 10.f * y + 3.f, 10.f * x + 10.f, 10.f * y + 10.f));
      }
    }
  return s;
}
Shape SlantedSaw(int teeth, float depth) {
  Shape s;
  const float slope = 1.0f / 3.0f;
  for (int t = 0; t <= 2 * teeth; ++t) {
    const float x = 7.3f * float(t);
    s.points.push_back({x, x * slope - (t % 2 == 1 ? depth : 0.0f)});
  }
  const float end = 7.3f * float(2 * teeth);
  s.points.push_back({end, end * slope + 40.0f});
  s.points.push_back({0, 40.0f});
  return s;
}

TEST(Triangulate, SameResultAsTheStepByStepBuildWhereRoundingMatters) {
  std::mt19937 rng(31);
  std::vector<std::pair<std::string, Shape>> shapes;
  for (int round = 0; round < 8; ++round) {
    shapes.emplace_back("lattice " + std::to_string(round), Lattice(rng, 6 + 2 * round, 5 + round, false));
    shapes.emplace_back("touching lattice " + std::to_string(round), Lattice(rng, 6 + 2 * round, 5 + round, true));
  }
  for (float depth : {0.01f, 0.5f, 25.0f, 400.0f})
    for (int teeth : {5, 30})
      shapes.emplace_back("saw " + std::to_string(teeth) + " deep " + std::to_string(depth), SlantedSaw(teeth, depth));
  for (const auto& [name, shape] : shapes) {
    const Built b = Build(shape);
    ASSERT_NO_FATAL_FAILURE(ExpectTheStepByStepTriangles(shape, b, name));
    ExpectCovers(b.contours, b.polygon.vertices, b.triangles, name);
  }
}

TEST(Triangulate, ThousandsOfVerticesCoverTheLand) {
  std::mt19937 rng(5);
  const std::pair<std::string, Shape> shapes[] = {{"ring", fixture::geometry::RingWithHoles(3000, 5u)},
                                                  {"star", RandomLand(rng, 2500, 9)}};
  for (const auto& [name, shape] : shapes) {
    const Built b = Build(shape);
    ExpectCovers(b.contours, b.polygon.vertices, b.triangles, name);
    EXPECT_EQ(b.triangles.size(), b.polygon.vertices.size() + 2 * shape.holes.size() - 2) << name;
  }
}

}  // namespace
}  // namespace landtest
