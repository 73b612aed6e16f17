#include "kengine/rendernode/SegmentsCross.h"

#include <algorithm>
#include <cmath>

namespace KEngine {
namespace {

float Cross(const KVec2& a, const KVec2& b) { return a.x * b.y - a.y * b.x; }
KVec2 Sub(const KVec2& a, const KVec2& b) { return {a.x - b.x, a.y - b.y}; }

// Segments on one line: they overlap in more than a point when their extents
// along the line's main axis share an interval of positive length. The axis is
// chosen from both segments together, so swapping them changes nothing.
bool CollinearOverlap(const KVec2& p1, const KVec2& p2, const KVec2& p3, const KVec2& p4) {
  const float spanX = std::fabs(p2.x - p1.x) + std::fabs(p4.x - p3.x);
  const float spanY = std::fabs(p2.y - p1.y) + std::fabs(p4.y - p3.y);
  const bool useX = spanX >= spanY;
  const float a1 = useX ? p1.x : p1.y, a2 = useX ? p2.x : p2.y;
  const float b1 = useX ? p3.x : p3.y, b2 = useX ? p4.x : p4.y;
  const float lo = std::max(std::min(a1, a2), std::min(b1, b2));
  const float hi = std::min(std::max(a1, a2), std::max(b1, b2));
  return hi > lo;
}

bool InsideOpen(float t) { return t >= 0.00001f && t <= 0.99999f; }

}  // namespace

bool SegmentsCross2D(const KVec2& p1, const KVec2& p2, const KVec2& p3, const KVec2& p4) {
  const KVec2 d1 = Sub(p2, p1);
  const KVec2 d2 = Sub(p4, p3);
  const KVec2 d13 = Sub(p1, p3);
  const float den = Cross(d1, d2);
  const float tNum = Cross(d2, d13);
  const float uNum = Cross(d1, d13);
  if (den == 0.0f) {
    // Parallel: on different lines they never cross.
    if (tNum != 0.0f || uNum != 0.0f) return false;
    return CollinearOverlap(p1, p2, p3, p4);
  }
  // Written so that a NaN parameter fails as well.
  return InsideOpen(tNum / den) && InsideOpen(uNum / den);
}

}  // namespace KEngine
