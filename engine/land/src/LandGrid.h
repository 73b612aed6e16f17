// A uniform grid over a land's vertices for the triangulation's queries:
// vertices near a point or in a box, kept edges along a segment, and contour
// edges per row for the even-odd test. Coordinates that are not finite fall
// into the border cells, so every query stays bounded.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "kengine/core/Vector.h"

namespace KEngine::land {

inline float Cross(const KVec2& a, const KVec2& b) { return a.x * b.y - a.y * b.x; }
inline KVec2 Sub(const KVec2& a, const KVec2& b) { return {a.x - b.x, a.y - b.y}; }
inline KVec2 Min(const KVec2& a, const KVec2& b, const KVec2& c) {
  return {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y})};
}
inline KVec2 Max(const KVec2& a, const KVec2& b, const KVec2& c) {
  return {std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y})};
}

// Whether the segment a-b runs through the point q between its ends (within
// a ten-thousandth of its length). Crossings that close to an edge's end do
// not count, so such a segment would pass a corner's edges untouched.
inline bool PassesThrough(const KVec2& a, const KVec2& b, const KVec2& q) {
  const double dx = double{b.x} - a.x, dy = double{b.y} - a.y;
  const double qx = double{q.x} - a.x, qy = double{q.y} - a.y;
  const double length2 = dx * dx + dy * dy;
  const double along = (qx * dx + qy * dy) / length2;
  if (!(along > 0.00001 && along < 0.99999)) return false;
  const double off = dx * qy - dy * qx;  // distance times length
  return off * off <= 1e-8 * length2 * length2;
}

class LandGrid {
 public:
  explicit LandGrid(std::span<const KVec2> vertices) {
    bool any = false;
    for (const KVec2& v : vertices) {
      if (!std::isfinite(v.x) || !std::isfinite(v.y)) continue;
      if (!any) min_ = max_ = v, any = true;
      min_ = {std::min(min_.x, v.x), std::min(min_.y, v.y)};
      max_ = {std::max(max_.x, v.x), std::max(max_.y, v.y)};
    }
    const double w = double{max_.x} - min_.x, h = double{max_.y} - min_.y;
    const double n = std::max<double>(1.0, double(vertices.size()));
    double s = w * h > 0.0 ? std::sqrt(w * h / n) : std::max(w, h) / n;
    if (!(s > 0.0) || !std::isfinite(s)) s = 1.0;
    // At most about four cells per vertex, and no axis beyond 4096 cells.
    for (;;) {
      cols_ = static_cast<std::uint32_t>(std::min(4096.0, std::floor(w / s) + 1.0));
      rows_ = static_cast<std::uint32_t>(std::min(4096.0, std::floor(h / s) + 1.0));
      if (double(cols_) * rows_ <= 4.0 * n + 16.0) break;
      s *= 1.5;
    }
    // With an axis cut short, far vertices share the border cells, and a
    // cell's place no longer bounds how far its vertices are.
    placed_ = std::floor(w / s) + 1.0 <= 4096.0 && std::floor(h / s) + 1.0 <= 4096.0;
    cell_ = static_cast<float>(s);
    diagonal_ = static_cast<float>(std::sqrt(w * w + h * h));
    edgeCells_.assign(std::size_t{cols_} * rows_, {});
    contourRows_.assign(rows_, {});
    // Vertices by cell in one array, each cell's in index order.
    const std::size_t cells = std::size_t{cols_} * rows_;
    cellStart_.assign(cells + 1, 0);
    std::vector<std::uint32_t> cellOf(vertices.size());
    for (std::uint32_t i = 0; i < vertices.size(); ++i) {
      cellOf[i] = static_cast<std::uint32_t>(Index(Col(vertices[i].x), Row(vertices[i].y)));
      ++cellStart_[cellOf[i] + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
    cellVertices_.resize(vertices.size());
    std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (std::uint32_t i = 0; i < vertices.size(); ++i) cellVertices_[fill[cellOf[i]]++] = i;
  }

  float CellSize() const { return cell_; }
  float Diagonal() const { return diagonal_; }

  void AddEdge(std::uint32_t e, const KVec2& a, const KVec2& b) {
    if (stamps_.size() <= e) stamps_.resize(e + 1, 0);
    ForEachCellAlong(a, b, [&](std::size_t cell) {
      edgeCells_[cell].push_back(e);
      return true;
    });
  }
  void AddContourEdge(std::uint32_t e, const KVec2& a, const KVec2& b) {
    const std::uint32_t r0 = Row(a.y), r1 = Row(b.y);
    for (std::uint32_t r = std::min(r0, r1); r <= std::max(r0, r1); ++r) contourRows_[r].push_back(e);
  }

  // Vertices in the cells within `outer` of p's cell, leaving out the cells
  // wholly within `inner` of p (two cells of slack for rounding), so bands of
  // growing length visit each cell about once.
  template <class Fn>
  void ForEachVertexInRing(const KVec2& p, float inner, float outer, Fn fn) const {
    const std::uint32_t most = std::max(cols_, rows_);
    const double reach = std::ceil(double{outer} / cell_);
    const std::uint32_t r = reach < double(most) ? static_cast<std::uint32_t>(reach) : most;
    const double hollow = placed_ ? double{inner} / cell_ : -1.0;
    const double hollow2 = hollow > 0.0 ? hollow * hollow : -1.0;
    const std::uint32_t c = Col(p.x), w = Row(p.y);
    const std::uint32_t c0 = c > r ? c - r : 0, c1 = std::min(cols_ - 1, c + r);
    const std::uint32_t r0 = w > r ? w - r : 0, r1 = std::min(rows_ - 1, w + r);
    for (std::uint32_t y = r0; y <= r1; ++y) {
      const double dy = double(y > w ? y - w : w - y) + 2.0;
      // Columns [skip0, skip1] lie wholly within the inner radius.
      std::uint32_t skip0 = 1, skip1 = 0;
      const double room = hollow2 - dy * dy;
      if (room > 0.0) {
        const double dx = std::floor(std::sqrt(room)) - 2.0;
        if (dx >= 0.0) {
          const std::uint32_t k = dx < double(cols_) ? static_cast<std::uint32_t>(dx) : cols_;
          skip0 = c > k ? c - k : 0;
          skip1 = std::min(cols_ - 1, c + k);
        }
      }
      for (std::uint32_t x = c0; x <= c1; ++x) {
        if (x >= skip0 && x <= skip1) {
          x = skip1;
          continue;
        }
        for (std::uint32_t v : VerticesIn(Index(x, y))) fn(v);
      }
    }
  }

  template <class Fn>
  void ForEachVertexInBox(const KVec2& lo, const KVec2& hi, Fn fn) const {
    for (std::uint32_t y = Row(lo.y); y <= Row(hi.y); ++y)
      for (std::uint32_t x = Col(lo.x); x <= Col(hi.x); ++x)
        for (std::uint32_t v : VerticesIn(Index(x, y))) fn(v);
  }

  // Each kept edge near the segment once, cells nearest a first; fn returns
  // false to stop.
  template <class Fn>
  void ForEachEdgeAlong(const KVec2& a, const KVec2& b, Fn fn) {
    ++query_;
    ForEachCellAlong(a, b, [&](std::size_t cell) {
      for (std::uint32_t e : edgeCells_[cell]) {
        if (stamps_[e] == query_) continue;
        stamps_[e] = query_;
        if (!fn(e)) return false;
      }
      return true;
    });
  }

  // Vertices in the cells along the segment (some more than once); fn returns
  // false to stop.
  template <class Fn>
  void ForEachVertexAlong(const KVec2& a, const KVec2& b, Fn fn) const {
    ForEachCellAlong(a, b, [&](std::size_t cell) {
      for (std::uint32_t v : VerticesIn(cell))
        if (!fn(v)) return false;
      return true;
    });
  }

  template <class Fn>
  void ForEachContourEdgeInRow(float y, Fn fn) const {
    for (std::uint32_t e : contourRows_[Row(y)]) fn(e);
  }

 private:
  std::uint32_t Clamp(float offset, std::uint32_t count) const {
    const float f = offset / cell_;
    if (!(f >= 0.0f)) return 0;  // negative or NaN
    return f < float(count) ? static_cast<std::uint32_t>(f) : count - 1;
  }
  std::uint32_t Col(float x) const { return Clamp(x - min_.x, cols_); }
  std::uint32_t Row(float y) const { return Clamp(y - min_.y, rows_); }
  std::size_t Index(std::uint32_t x, std::uint32_t y) const { return std::size_t{y} * cols_ + x; }
  std::span<const std::uint32_t> VerticesIn(std::size_t cell) const {
    return {cellVertices_.data() + cellStart_[cell], cellVertices_.data() + cellStart_[cell + 1]};
  }

  // The cells the segment passes through, column by column from a's end,
  // with one row of margin either side for rounding; fn returns false to stop.
  template <class Fn>
  void ForEachCellAlong(const KVec2& a, const KVec2& b, Fn fn) const {
    const std::uint32_t ca = Col(a.x), cb = Col(b.x);
    const float dx = b.x - a.x;
    const std::int64_t step = ca <= cb ? 1 : -1;
    for (std::int64_t c = ca;; c += step) {
      float y0 = a.y, y1 = b.y;
      if (dx != 0.0f && ca != cb) {
        // The part of the segment within this column.
        const float left = min_.x + float(c) * cell_, right = left + cell_;
        const float x0 = std::clamp(left, std::min(a.x, b.x), std::max(a.x, b.x));
        const float x1 = std::clamp(right, std::min(a.x, b.x), std::max(a.x, b.x));
        y0 = a.y + (b.y - a.y) * ((x0 - a.x) / dx);
        y1 = a.y + (b.y - a.y) * ((x1 - a.x) / dx);
      }
      std::uint32_t w0 = Row(std::min(y0, y1)), w1 = Row(std::max(y0, y1));
      if (w0 > 0) --w0;
      if (w1 + 1 < rows_) ++w1;
      // Rows in the direction of travel, so the cells nearest a come first.
      const bool up = b.y >= a.y;
      for (std::uint32_t k = 0; k <= w1 - w0; ++k)
        if (!fn(Index(static_cast<std::uint32_t>(c), up ? w0 + k : w1 - k))) return;
      if (c == std::int64_t{cb}) return;
    }
  }

  KVec2 min_, max_;
  float cell_ = 1.0f;
  float diagonal_ = 0.0f;
  std::uint32_t cols_ = 1, rows_ = 1;
  bool placed_ = true;
  std::vector<std::uint32_t> cellStart_, cellVertices_;
  std::vector<std::vector<std::uint32_t>> edgeCells_;
  std::vector<std::vector<std::uint32_t>> contourRows_;
  std::vector<std::uint32_t> stamps_;
  std::uint32_t query_ = 0;
};

}  // namespace KEngine::land
