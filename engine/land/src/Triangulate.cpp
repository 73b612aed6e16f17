// Greedy shortest-diagonal triangulation of a land outline with holes.
//
// Candidates are the vertex pairs (i < j) whose segment leaves both ends into
// the land; taken by increasing length, each is kept when it crosses none of
// the edges kept so far (the contour edges first of all). The pairs are not
// all listed at once: they are taken in bands of growing length from a
// uniform grid, which keeps the global length order, each is tested only
// against the kept edges in the grid cells along it, and the walk ends with
// the last diagonal a triangulation has. A pair already crossing an edge kept
// in an earlier band is dropped as it is listed, so the sort sees only pairs
// that may still be kept.
#include "kengine/land/Triangulate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "LandGrid.h"
#include "kengine/land/Contour.h"
#include "kengine/rendernode/SegmentsCross.h"

namespace KEngine {
namespace {

using land::Cross;
using land::LandGrid;
using land::Sub;

struct Candidate {
  float length;
  std::uint32_t i, j;
  // Equal lengths are taken in index order, so a build is repeatable.
  bool operator<(const Candidate& o) const {
    if (length != o.length) return length < o.length;
    return i != o.i ? i < o.i : j < o.j;
  }
};

void AddContour(const KContour& c, std::uint32_t depth, LandPolygon& polygon) {
  const std::uint32_t count = c.Count();
  if (count < 3) return;
  const std::uint32_t base = static_cast<std::uint32_t>(polygon.vertices.size());
  polygon.vertices.insert(polygon.vertices.end(), c.Points().begin(), c.Points().end());
  // Counter-clockwise points keep the land on the left of outline edges run
  // forwards and of hole edges run backwards; clockwise points swap both.
  const bool clockwise = SignedArea2(c.Points()) < 0.0;
  const bool forwards = (depth % 2 == 0) != clockwise;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t a = base + i, b = base + (i + 1) % count;
    polygon.edges.push_back(forwards ? std::array{a, b} : std::array{b, a});
  }
  ++(depth % 2 == 0 ? polygon.outlines : polygon.holes);
  for (std::uint32_t h = 0; h < c.HoleCount(); ++h) AddContour(c.Hole(h), depth + 1, polygon);
}

class Triangulator {
 public:
  explicit Triangulator(LandPolygon& p)
      : p_(p), v_(p.vertices), n_(static_cast<std::uint32_t>(v_.size())), next_(n_), prev_(n_), grid_(v_), blockers_(n_) {
    for (auto& b : blockers_) b.fill(kNone);
    for (std::uint32_t e = 0; e < n_; ++e) {
      next_[p.edges[e][0]] = p.edges[e][1];
      prev_[p.edges[e][1]] = p.edges[e][0];
      grid_.AddContourEdge(e, v_[p.edges[e][0]], v_[p.edges[e][1]]);
    }
    for (std::uint32_t e = 0; e < p.edges.size(); ++e) grid_.AddEdge(e, v_[p.edges[e][0]], v_[p.edges[e][1]]);
  }

  void AddDiagonals() {
    // A full triangulation of c outlines with h holes over n corners has
    // n + 3h - 3c diagonals. Once they are kept every further candidate
    // crosses one of them or passes through a corner, so the walk stops there;
    // layouts that never reach the count (touching contours) take every band.
    const std::int64_t full = std::int64_t{n_} + 3 * std::int64_t{p_.holes} - 3 * std::int64_t{p_.outlines};
    std::int64_t kept = 0;
    const float widest = grid_.Diagonal();
    float lower = -1.0f;
    float upper = grid_.CellSize();
    std::vector<Candidate> band;
    while (kept < full) {
      const bool last = !(upper < widest);
      band.clear();
      Collect(lower, last ? std::numeric_limits<float>::infinity() : upper, band);
      std::sort(band.begin(), band.end());
      for (const Candidate& c : band) {
        if (Crosses(c.i, c.j)) continue;
        grid_.AddEdge(static_cast<std::uint32_t>(p_.edges.size()), v_[c.i], v_[c.j]);
        p_.edges.push_back({c.i, c.j});
        if (++kept == full) break;
      }
      if (last) break;
      lower = upper;
      upper *= 1.5f;
    }
  }

  std::vector<std::array<std::uint32_t, 3>> Triangles() {
    // Copies of one point (holes touching at a corner, or a hole touching the
    // outline) are one corner for the triangles: each copy has only its own
    // contour's edges.
    std::vector<std::uint32_t> order(n_), same(n_);
    for (std::uint32_t i = 0; i < n_; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
      return std::tie(v_[a].x, v_[a].y, a) < std::tie(v_[b].x, v_[b].y, b);
    });
    for (std::uint32_t k = 0; k < n_; ++k) {
      const std::uint32_t i = order[k];
      same[i] = k > 0 && v_[order[k - 1]] == v_[i] ? same[order[k - 1]] : i;
    }
    std::vector<std::vector<std::uint32_t>> adjacent(n_);
    for (const auto& e : p_.edges) {
      adjacent[same[e[0]]].push_back(same[e[1]]);
      adjacent[same[e[1]]].push_back(same[e[0]]);
    }
    for (auto& a : adjacent) {
      std::sort(a.begin(), a.end());
      a.erase(std::unique(a.begin(), a.end()), a.end());
    }
    std::vector<std::array<std::uint32_t, 3>> out;
    for (std::uint32_t i = 0; i < n_; ++i) {
      const auto& ai = adjacent[i];
      for (auto j = std::upper_bound(ai.begin(), ai.end(), i); j != ai.end(); ++j) {
        const auto& aj = adjacent[*j];
        for (auto k = std::upper_bound(aj.begin(), aj.end(), *j); k != aj.end(); ++k) {
          if (!std::binary_search(ai.begin(), ai.end(), *k)) continue;
          const float c = Cross(Sub(v_[*j], v_[i]), Sub(v_[*k], v_[i]));
          // A flat triple covers nothing.
          if (c == 0.0f || std::isnan(c)) continue;
          const std::array<std::uint32_t, 3> t = c > 0.0f ? std::array{i, *j, *k} : std::array{*k, *j, i};
          if (HoldsVertex(t) || !InLand(t)) continue;
          out.push_back(t);
        }
      }
    }
    return out;
  }

 private:
  // Whether the segment from vertex i towards w leaves i into the land.
  bool LeavesIntoLand(std::uint32_t i, const KVec2& w) const {
    const KVec2 u = Sub(v_[prev_[i]], v_[i]);
    const KVec2 v = Sub(v_[next_[i]], v_[i]);
    if (Cross(v, u) > 0.0f) return Cross(v, w) > 0.0f && Cross(w, u) > 0.0f;
    return !(Cross(u, w) > 0.0f && Cross(w, v) > 0.0f);
  }

  // The candidate pairs of length in (lower, upper].
  void Collect(float lower, float upper, std::vector<Candidate>& out) {
    for (std::uint32_t i = 0; i < n_; ++i) {
      // The last band takes every cell: a vertex whose length overflows may
      // sit in a border cell anywhere.
      const float inner = std::isinf(upper) ? -1.0f : lower;
      grid_.ForEachVertexInRing(v_[i], inner, upper, [&](std::uint32_t j) {
        if (j <= i) return;
        const KVec2 w = Sub(v_[j], v_[i]);
        const float length = std::sqrt(w.x * w.x + w.y * w.y);
        // A zero-length pair joins two copies of one point: no diagonal.
        if (!(length > lower) || !(length <= upper) || length == 0.0f) return;
        // Tested at both ends: a segment can leave one corner into the land
        // and reach the other from inside a hole, touching the hole's corners
        // on its way without crossing an edge.
        // A pair that crosses an edge kept in an earlier band never will be
        // kept: dropping it here leaves the band small to sort.
        if (LeavesIntoLand(i, w) && LeavesIntoLand(j, {-w.x, -w.y}) && !Crosses(i, j))
          out.push_back({length, i, j});
      });
    }
  }

  bool CrossesEdge(std::uint32_t e, const KVec2& a, const KVec2& b) const {
    return SegmentsCross2D(v_[p_.edges[e][0]], v_[p_.edges[e][1]], a, b);
  }

  // Whether the pair i-j crosses a kept edge or passes through a vertex. The
  // edges that last blocked pairs from either end are tried first: around a
  // vertex whose fan is closed they block almost every longer pair, which
  // spares the walk along the grid.
  bool Crosses(std::uint32_t i, std::uint32_t j) {
    const KVec2 &a = v_[i], &b = v_[j];
    for (std::uint32_t end : {i, j})
      for (std::uint32_t e : blockers_[end])
        if (e != kNone && CrossesEdge(e, a, b)) return true;
    bool hit = false;
    std::uint32_t by = kNone;
    grid_.ForEachEdgeAlong(a, b, [&](std::uint32_t e) {
      if (!hit && CrossesEdge(e, a, b)) hit = true, by = e;
      return !hit;
    });
    if (hit) {
      Remember(i, by);
      Remember(j, by);
    }
    if (!hit) {
      grid_.ForEachVertexAlong(a, b, [&](std::uint32_t m) {
        hit = land::PassesThrough(a, b, v_[m]);
        return !hit;
      });
    }
    return hit;
  }

  // Whether another vertex lies strictly left of all three edges of t.
  bool HoldsVertex(const std::array<std::uint32_t, 3>& t) const {
    const KVec2 &a = v_[t[0]], &b = v_[t[1]], &c = v_[t[2]];
    bool inside = false;
    grid_.ForEachVertexInBox(land::Min(a, b, c), land::Max(a, b, c), [&](std::uint32_t m) {
      const KVec2& q = v_[m];
      if (Cross(Sub(b, a), Sub(q, a)) > 0.0f && Cross(Sub(c, b), Sub(q, b)) > 0.0f &&
          Cross(Sub(a, c), Sub(q, c)) > 0.0f)
        inside = true;
    });
    return inside;
  }

  // Even-odd over every contour at the triangle's centroid: a triangle of
  // mutually joined vertices may span a hole (three hole corners, or a
  // diagonal that only touches the land at its first end).
  bool InLand(const std::array<std::uint32_t, 3>& t) const {
    const KVec2 &a = v_[t[0]], &b = v_[t[1]], &c = v_[t[2]];
    const KVec2 m{(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f};
    bool inside = false;
    grid_.ForEachContourEdgeInRow(m.y, [&](std::uint32_t e) {
      const KVec2& p = v_[p_.edges[e][0]];
      const KVec2& q = v_[p_.edges[e][1]];
      if (((p.y <= m.y && m.y < q.y) || (q.y <= m.y && m.y < p.y)) && m.x < (q.x - p.x) * (m.y - p.y) / (q.y - p.y) + p.x)
        inside = !inside;
    });
    return inside;
  }

  void Remember(std::uint32_t vertex, std::uint32_t e) {
    auto& b = blockers_[vertex];
    std::move_backward(b.begin(), b.end() - 1, b.end());
    b[0] = e;
  }

  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  LandPolygon& p_;
  const std::vector<KVec2>& v_;
  std::uint32_t n_;
  std::vector<std::uint32_t> next_, prev_;
  LandGrid grid_;
  std::vector<std::array<std::uint32_t, 4>> blockers_;
};

}  // namespace

double SignedArea2(std::span<const KVec2> points) {
  double sum = 0.0;
  for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
    sum += double{points[j].x} * points[i].y - double{points[i].x} * points[j].y;
  return sum;
}

void FillLandPolygon(const KContour& outer, LandPolygon& polygon) {
  polygon = LandPolygon{};
  AddContour(outer, 0, polygon);
}

std::vector<std::array<std::uint32_t, 3>> TriangulateLand(LandPolygon& polygon) {
  if (polygon.vertices.size() < 3) return {};
  Triangulator t(polygon);
  t.AddDiagonals();
  return t.Triangles();
}

}  // namespace KEngine
