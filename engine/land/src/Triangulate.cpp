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
// that may still be kept. A vertex whose fan of kept edges is closed, with
// room to spare for rounding, can have no further diagonal: its pairs are no
// longer listed, which keeps the late bands, where few diagonals are left to
// find, from visiting every pair.
#include "kengine/land/Triangulate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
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
      : p_(p), v_(p.vertices), n_(static_cast<std::uint32_t>(v_.size())), next_(n_), prev_(n_), grid_(v_),
        blockers_(n_), adjacent_(n_), closed_(n_, 0), touched_(n_, 0) {
    for (auto& b : blockers_) b.fill(kNone);
    for (const KVec2& v : v_) finite_ = finite_ && std::isfinite(v.x) && std::isfinite(v.y);
    for (std::uint32_t e = 0; e < n_; ++e) {
      next_[p.edges[e][0]] = p.edges[e][1];
      prev_[p.edges[e][1]] = p.edges[e][0];
      grid_.AddContourEdge(e, v_[p.edges[e][0]], v_[p.edges[e][1]]);
    }
    for (std::uint32_t e = 0; e < p.edges.size(); ++e) {
      grid_.AddEdge(e, v_[p.edges[e][0]], v_[p.edges[e][1]]);
      Join(p.edges[e][0], p.edges[e][1]);
    }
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
      const auto before = static_cast<std::uint32_t>(p_.edges.size());
      for (const Candidate& c : band) {
        if (Crosses(c.i, c.j, before, false)) continue;
        grid_.AddEdge(static_cast<std::uint32_t>(p_.edges.size()), v_[c.i], v_[c.j]);
        p_.edges.push_back({c.i, c.j});
        Join(c.i, c.j);
        if (++kept == full) break;
      }
      if (last) break;
      CloseFans();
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
      if (closed_[i]) continue;
      // The last band takes every cell: a vertex whose length overflows may
      // sit in a border cell anywhere.
      const float inner = std::isinf(upper) ? -1.0f : lower;
      grid_.ForEachVertexInRing(v_[i], inner, upper, [&](std::uint32_t j) {
        if (j <= i || closed_[j]) return;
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
  // spares the walk along the grid. Only edges from `from` on are tried, and
  // corners only when asked: a band's candidate was tried against everything
  // kept before the band as it was listed.
  bool Crosses(std::uint32_t i, std::uint32_t j, std::uint32_t from = 0, bool corners = true) {
    const KVec2 &a = v_[i], &b = v_[j];
    for (std::uint32_t end : {i, j})
      for (std::uint32_t e : blockers_[end])
        if (e != kNone && e >= from && CrossesEdge(e, a, b)) return true;
    bool hit = false;
    std::uint32_t by = kNone;
    grid_.ForEachEdgeAlong(a, b, [&](std::uint32_t e) {
      if (e >= from && CrossesEdge(e, a, b)) hit = true, by = e;
      return !hit;
    });
    if (hit) {
      Remember(i, by);
      Remember(j, by);
    }
    if (!hit && corners) {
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

  void Join(std::uint32_t a, std::uint32_t b) {
    adjacent_[a].push_back(b);
    adjacent_[b].push_back(a);
    // The new edge can close the fans at its ends, and at every vertex it
    // faces across a triangle: a common neighbour of both ends.
    for (std::uint32_t end : {a, b}) {
      Touch(end);
      for (std::uint32_t k : adjacent_[end]) Touch(k);
    }
  }
  void Touch(std::uint32_t k) {
    if (!closed_[k] && !touched_[k]) touched_[k] = 1, changed_.push_back(k);
  }

  void CloseFans() {
    for (std::uint32_t k : changed_) {
      touched_[k] = 0;
      closed_[k] = FanClosed(k);
    }
    changed_.clear();
  }

  // Whether every segment from vertex i into the land is sure to be turned
  // away whatever kept edges come later: the kept edges at i, in angle order
  // from its outgoing contour edge to its incoming one, are joined pairwise
  // by kept edges into triangles with no other vertex in them or just beyond
  // their far side, and none so thin that a crossing could fall within the
  // crossing test's tolerance at a corner. A segment leaving i then crosses a
  // far side well inside both of their ends, or runs through a corner of the
  // fan (or so near one that the corner counts as passed through). Any doubt
  // leaves the fan open: an open fan costs time, never a triangle.
  bool FanClosed(std::uint32_t i) {
    if (!finite_) return false;
    const std::uint32_t first = next_[i], last = prev_[i];
    if (first == last) return false;
    const KVec2& o = v_[i];
    const double sx = double{v_[first].x} - o.x, sy = double{v_[first].y} - o.y;
    fan_.clear();
    for (std::uint32_t k : adjacent_[i]) {
      const double dx = double{v_[k].x} - o.x, dy = double{v_[k].y} - o.y;
      if (dx == 0.0 && dy == 0.0) return false;
      double angle = std::atan2(sx * dy - sy * dx, sx * dx + sy * dy);
      if (angle < 0.0) angle += 2.0 * std::numbers::pi;
      fan_.push_back({angle, k});
    }
    std::sort(fan_.begin(), fan_.end());
    if (fan_.size() < 2 || fan_.front().second != first || fan_.back().second != last) return false;
    // The cheap tests for every sector first: most open fans fail them.
    for (std::size_t m = 0; m + 1 < fan_.size(); ++m)
      if (!(fan_[m].first < fan_[m + 1].first) || !Joined(fan_[m].second, fan_[m + 1].second)) return false;
    for (std::size_t m = 0; m + 1 < fan_.size(); ++m)
      if (!RoomyTriangle(i, fan_[m].second, fan_[m + 1].second)) return false;
    for (const auto& [angle, a] : fan_)
      if (!AloneNear(i, a)) return false;
    return true;
  }

  bool Joined(std::uint32_t a, std::uint32_t b) const {
    const auto& list = adjacent_[a];
    return std::find(list.begin(), list.end(), b) != list.end();
  }

  // Triangle i, a, b (counter-clockwise) as one sector of a closed fan. A
  // segment from i through it to a vertex j beyond crosses the far side a-b
  // well inside the crossing test's tolerances when: no vertex but its own
  // lies in the triangle grown by a hundredth from i (so the crossing is well
  // before j), the far side is not nearly along the segment (rounding stays
  // small), and it is not so near i that a segment across the whole land
  // would meet it within the tolerance at i. Where the crossing falls within
  // the tolerance at a corner, the corner lies within a ten-thousandth of the
  // segment's length of it, which turns the segment away, unless the segment
  // is short next to the far side: no vertex may sit at the end of such a
  // short segment.
  bool RoomyTriangle(std::uint32_t i, std::uint32_t a, std::uint32_t b) const {
    const KVec2 &o = v_[i], &p = v_[a], &q = v_[b];
    const double ax = double{p.x} - o.x, ay = double{p.y} - o.y;
    const double bx = double{q.x} - o.x, by = double{q.y} - o.y;
    const double la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
    const double lab = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
    const double area2 = ax * by - ay * bx;
    if (!(area2 > 0.0) || !std::isfinite(area2)) return false;
    const double h = area2 / lab;
    if (h < 1e-3 * std::max(la, lb) || h < 2e-5 * grid_.Diagonal() || lab > 100.0 * std::min(la, lb)) return false;
    constexpr double grow = 1.01;
    const double gx[3] = {double{o.x}, o.x + grow * ax, o.x + grow * bx};
    const double gy[3] = {double{o.y}, o.y + grow * ay, o.y + grow * by};
    const double slack = 1e-6 * area2 * grow * grow;
    bool clear = true;
    ForEachVertexNear(std::min({gx[0], gx[1], gx[2]}), std::min({gy[0], gy[1], gy[2]}), std::max({gx[0], gx[1], gx[2]}),
                      std::max({gy[0], gy[1], gy[2]}), [&](std::uint32_t m) {
                        if (m == i || m == a || m == b) return true;
                        const double mx = v_[m].x, my = v_[m].y;
                        bool inside = true;
                        for (int e = 0; e < 3 && inside; ++e) {
                          const int f = (e + 1) % 3;
                          inside = (gx[f] - gx[e]) * (my - gy[e]) - (gy[f] - gy[e]) * (mx - gx[e]) >= -slack;
                        }
                        return clear = !inside;
                      });
    return clear && CornerClear(i, a, la, lab, area2) && CornerClear(i, b, lb, lab, area2);
  }

  // A segment from i that meets the far side (length lab) within the crossing
  // tolerance at corner c passes c closer than a hundred-thousandth of lab
  // times the sine at which it meets the side; the pass-through test turns it
  // away unless the segment is shorter than a tenth of lab times that sine,
  // which only a long contour edge in the fan allows (the diagonals kept so
  // far are all shorter than the pairs still to come). No vertex within twice
  // that reach of i may lie on such a line past c.
  bool CornerClear(std::uint32_t i, std::uint32_t c, double lc, double lab, double area2) const {
    const double reach = 0.2 * area2 / lc;
    if (reach <= lc) return true;
    if (reach > 8.0 * (lc + lab)) return false;
    const KVec2 &o = v_[i], &k = v_[c];
    const double cx = double{k.x} - o.x, cy = double{k.y} - o.y;
    const double band = 4e-5 * lab + 1e-6 * lc;
    bool clear = true;
    ForEachVertexNear(o.x - reach, o.y - reach, o.x + reach, o.y + reach, [&](std::uint32_t m) {
      if (m == i || m == c) return true;
      const double mx = double{v_[m].x} - o.x, my = double{v_[m].y} - o.y;
      const double length = std::sqrt(mx * mx + my * my);
      // Distance from c to the line i-m, on m's side of i.
      if (length > 0.0 && mx * cx + my * cy > 0.0 && std::fabs(mx * cy - my * cx) <= band * length) clear = false;
      return clear;
    });
    return clear;
  }

  // No vertex but a within a hundredth of |ia| of a.
  bool AloneNear(std::uint32_t i, std::uint32_t a) const {
    const KVec2 &o = v_[i], &p = v_[a];
    const double px = double{p.x} - o.x, py = double{p.y} - o.y;
    const double r = 0.01 * std::sqrt(px * px + py * py);
    bool alone = true;
    ForEachVertexNear(p.x - r, p.y - r, p.x + r, p.y + r, [&](std::uint32_t m) {
      if (m == a || m == i) return true;
      const double dx = double{v_[m].x} - p.x, dy = double{v_[m].y} - p.y;
      return alone = dx * dx + dy * dy > r * r;
    });
    return alone;
  }

  // Vertices in the cells over a box given in double precision, widened so
  // rounding to float loses none; fn returns false to stop.
  template <class Fn>
  void ForEachVertexNear(double x0, double y0, double x1, double y1, Fn fn) const {
    const double pad =
        1e-3 * (std::max(x1 - x0, y1 - y0) + std::max({std::fabs(x0), std::fabs(y0), std::fabs(x1), std::fabs(y1)}));
    bool more = true;
    grid_.ForEachVertexInBox({static_cast<float>(x0 - pad), static_cast<float>(y0 - pad)},
                             {static_cast<float>(x1 + pad), static_cast<float>(y1 + pad)}, [&](std::uint32_t m) {
                               if (more) more = fn(m);
                             });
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
  // Kept edges at each vertex, and fans known closed.
  std::vector<std::vector<std::uint32_t>> adjacent_;
  std::vector<char> closed_, touched_;
  std::vector<std::uint32_t> changed_;
  std::vector<std::pair<double, std::uint32_t>> fan_;
  // With a point off at infinity no segment length is bounded: no fan closes.
  bool finite_ = true;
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
