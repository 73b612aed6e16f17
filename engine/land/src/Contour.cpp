// Point list editing and the contour's editing rules.
#include <algorithm>

#include "kengine/land/Contour.h"
#include "kengine/rendernode/SegmentsCross.h"

namespace KEngine {
namespace {

// Edge k of a closed polygon of n points runs from point k to point (k + 1) mod n.
bool EdgeCrosses(std::span<const KVec2> p, std::uint32_t k, const KVec2& a, const KVec2& b) {
  const std::uint32_t n = static_cast<std::uint32_t>(p.size());
  return SegmentsCross2D(p[k], p[(k + 1) % n], a, b);
}

// Whether a-b crosses one of `count` consecutive edges starting with edge `first`.
bool RunCrosses(std::span<const KVec2> p, std::uint32_t first, std::uint32_t count, const KVec2& a,
                const KVec2& b) {
  const std::uint32_t n = static_cast<std::uint32_t>(p.size());
  for (std::uint32_t i = 0; i < count; ++i)
    if (EdgeCrosses(p, (first + i) % n, a, b)) return true;
  return false;
}

}  // namespace

// Even-odd rule: a ray from p towards +x flips the result at each edge it meets. A vertex level
// with p counts only for the edges that rise from it, so a ray passing through one side vertex
// flips once, not twice. An empty polygon never enters the loop, so the wrapped n - 1 is not used.
bool PointInPolygon(std::span<const KVec2> polygon, const KVec2& p) {
  bool inside = false;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const KVec2& a = polygon[i];
    const KVec2& b = polygon[j];
    // The y test guarantees a.y != b.y before the division.
    if (((a.y <= p.y && p.y < b.y) || (b.y <= p.y && p.y < a.y)) &&
        p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

bool ContourCrossesSegment(std::span<const KVec2> polygon, const KVec2& a, const KVec2& b) {
  const std::size_t n = polygon.size();
  if (n < 2) return false;
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (SegmentsCross2D(polygon[i], polygon[i + 1], a, b)) return true;
  // The closing edge; with two points it is the same edge tested again.
  return SegmentsCross2D(polygon[0], polygon[n - 1], a, b);
}

KPointList::~KPointList() = default;

bool KPointList::SetPoint(std::uint32_t index, const KVec2& p) {
  if (index >= Count()) return false;
  points_[index] = p;
  return true;
}

bool KPointList::InsertPoint(const KVec2& p, std::uint32_t index) {
  // An index past the end appends.
  points_.insert(points_.begin() + std::min(index, Count()), p);
  return true;
}

bool KPointList::RemovePoint(std::uint32_t index) {
  if (Count() < 3 || index >= Count()) return false;
  points_.erase(points_.begin() + index);
  return true;
}

KContour::~KContour() = default;

// Looks one level up, sideways and down: the parent outline, its other holes and this contour's
// own holes. The contour's own edges are left to the callers, which know which of them to skip.
bool KContour::CrossesRelatives(const KVec2& a, const KVec2& b) const {
  if (parent_ != nullptr) {
    if (ContourCrossesSegment(parent_->Points(), a, b)) return true;
    for (const auto& sibling : parent_->holes_)
      if (sibling.get() != this && ContourCrossesSegment(sibling->Points(), a, b)) return true;
  }
  for (const auto& hole : holes_)
    if (ContourCrossesSegment(hole->Points(), a, b)) return true;
  return false;
}

// A refused move leaves the list untouched. After an accepted one Orient may reverse the list, and
// the moved point then sits at n - 1 - index.
bool KContour::SetPoint(std::uint32_t index, const KVec2& p) {
  const std::uint32_t n = Count();
  if (index >= n) return false;
  if (n >= 2) {
    // With n = 4 and index = 1, prev is point 0 and next is point 2, and the run covers edges 2-3
    // and 3-0. A triangle has just next-prev left, which shares an end with both new edges, so it
    // needs no test.
    const KVec2& prev = points_[(index + n - 1) % n];
    const KVec2& next = points_[(index + 1) % n];
    // The n - 2 edges that do not touch the moved point, from next around to prev.
    if (n >= 4 && (RunCrosses(points_, (index + 1) % n, n - 2, prev, p) ||
                   RunCrosses(points_, (index + 1) % n, n - 2, p, next)))
      return false;
    if (CrossesRelatives(prev, p) || CrossesRelatives(p, next)) return false;
  }
  points_[index] = p;
  Orient();
  return true;
}

bool KContour::InsertPoint(const KVec2& p, std::uint32_t index) {
  const std::uint32_t n = Count();
  if (n > 0) {
    // An index at or past the end means the gap between the last point and the first: with n = 4
    // and index = 4, next is 0, prev is 3, and edges 0, 1 and 2 are tested.
    const std::uint32_t next = index < n ? index : 0;
    const KVec2& prevPoint = points_[(next + n - 1) % n];
    const KVec2& nextPoint = points_[next];
    // Every edge but prev-next, which disappears.
    if (n >= 3 && (RunCrosses(points_, next, n - 1, prevPoint, p) || RunCrosses(points_, next, n - 1, p, nextPoint)))
      return false;
    if (CrossesRelatives(prevPoint, p) || CrossesRelatives(p, nextPoint)) return false;
  }
  points_.insert(points_.begin() + std::min(index, n), p);
  Orient();
  return true;
}

bool KContour::RemovePoint(std::uint32_t index) {
  const std::uint32_t n = Count();
  // A triangle keeps its points, so a removal leaves at least 3.
  if (n < 4 || index >= n) return false;
  // With n = 6 and index = 1 the new edge is 0-2, and the run tests edges 3-4 and 4-5.
  const KVec2& prev = points_[(index + n - 1) % n];
  const KVec2& next = points_[(index + 1) % n];
  // The n - 4 edges touching neither neighbour, from the one after next's.
  if (n >= 5 && RunCrosses(points_, (index + 2) % n, n - 4, prev, next)) return false;
  if (CrossesRelatives(prev, next)) return false;
  points_.erase(points_.begin() + index);
  return true;
}

// Makes the points run counter-clockwise. The probe lies just right of the middle of the first
// edge, by a thousandth of its length; if that is inside, the order is clockwise. For (0,0),
// (0,10), (10,10), (10,0) the probe is (0.01, 5), which is inside, so the list is reversed.
void KContour::Orient() {
  if (Count() < 3) return;
  const KVec2 a = points_[0];
  const KVec2 b = points_[1];
  const KVec2 d{b.x - a.x, b.y - a.y};
  const KVec2 probe{(a.x + b.x) / 2 + 0.001f * d.y, (a.y + b.y) / 2 - 0.001f * d.x};
  if (PointInPolygon(points_, probe)) std::reverse(points_.begin(), points_.end());
}

}  // namespace KEngine
