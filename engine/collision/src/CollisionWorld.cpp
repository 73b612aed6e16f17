#include "kengine/collision/CollisionWorld.h"

#include <algorithm>
#include <cmath>

#include "SegmentTests.h"

namespace KEngine {

CollisionWorldState CollisionWorld;

namespace {

using collision::Axis;
using collision::CapsuleTouchesSegment;
using collision::CrossSegment;

// A cell at least this half wide is split.
constexpr float kSplitHalfWidth = 100.0f;
// Bounds margin added by EndCollisionBuild.
constexpr float kBoundsMargin = 10.0f;
// Platforms whose ends lie closer than this join into one chain.
constexpr float kChainGap = 0.01f;

KVec2 Sub(const KVec2& a, const KVec2& b) { return {a.x - b.x, a.y - b.y}; }

// A fixed step makes n appends cost n^2 / step copies; a level adds hundreds
// of thousands of segments, so the step grows with the array (the growth
// step only decides when storage is taken, never what the array holds).
template <class T>
T& Append(KArray<T>& array, const T& value) {
  if (array.Count() == array.Capacity()) array.SetGrowthStep(std::max<std::uint32_t>(32, array.Count()));
  return array.Add(value);
}

void Grow(CollisionCell& bounds, const KVec2& p) {
  bounds.min.x = std::min(bounds.min.x, p.x);
  bounds.min.y = std::min(bounds.min.y, p.y);
  bounds.max.x = std::max(bounds.max.x, p.x);
  bounds.max.y = std::max(bounds.max.y, p.y);
}

void Split(CollisionCell& cell) {
  const float hw = (cell.max.x - cell.min.x) / 2.0f;
  if (!(hw >= kSplitHalfWidth)) return;
  const float hh = (cell.max.y - cell.min.y) / 2.0f;
  const KVec2 mid{cell.min.x + hw, cell.min.y + hh};
  cell.leaf = 0;
  for (int k = 0; k < 4; ++k) {
    auto child = std::make_unique<CollisionCell>();
    child->min = {(k & 2) ? mid.x : cell.min.x, (k & 1) ? mid.y : cell.min.y};
    child->max = {(k & 2) ? cell.max.x : mid.x, (k & 1) ? cell.max.y : mid.y};
    Split(*child);
    cell.children[k] = std::move(child);
  }
}

// Both points beyond the same side of the cell's rectangle.
bool BothBeyond(const CollisionCell& c, const KVec2& a, const KVec2& b) {
  return (a.x < c.min.x && b.x < c.min.x) || (a.x > c.max.x && b.x > c.max.x) ||
         (a.y < c.min.y && b.y < c.min.y) || (a.y > c.max.y && b.y > c.max.y);
}

// The segment touches the closed rectangle: not beyond one side, and the
// four corners not all strictly on one side of its line. Evaluated in double
// so that a rounding of the side test cannot drop a touching segment.
bool TouchesCell(const CollisionCell& c, const CollisionSegment& s) {
  if (BothBeyond(c, s.p0, s.p1)) return false;
  const double dx = double{s.p1.x} - s.p0.x, dy = double{s.p1.y} - s.p0.y;
  auto side = [&](float x, float y) { return dx * (double{y} - s.p0.y) - dy * (double{x} - s.p0.x); };
  const double c0 = side(c.max.x, c.max.y), c1 = side(c.min.x, c.max.y);
  const double c2 = side(c.max.x, c.min.y), c3 = side(c.min.x, c.min.y);
  const bool allAbove = c0 > 0 && c1 > 0 && c2 > 0 && c3 > 0;
  const bool allBelow = c0 < 0 && c1 < 0 && c2 < 0 && c3 < 0;
  return !allAbove && !allBelow;
}

void File(CollisionCell& cell, CollisionSegment* s) {
  if (!TouchesCell(cell, *s)) return;
  if (cell.leaf) {
    Append(cell.segmentPointers, s);
    return;
  }
  for (auto& child : cell.children) File(*child, s);
}

void SetGeometry(KVec2& unit, float& length, const KVec2& p0, const KVec2& p1) {
  unit = Sub(p1, p0);
  length = Normalize2D(unit);
}

// The movement from..end (end shrinking with every hit) may touch the cell:
// a slab test on the rectangle widened by a margin, so that a crossing found
// by arithmetic at a shared border is never pruned.
bool MayCross(const CollisionCell& c, const KVec2& from, const KVec2& end) {
  const double margin = 1e-3 + 1e-5 * std::max({std::fabs(c.min.x), std::fabs(c.max.x), std::fabs(c.min.y),
                                                 std::fabs(c.max.y)});
  double t0 = 0.0, t1 = 1.0;
  const double o[2] = {from.x, from.y};
  const double d[2] = {double{end.x} - from.x, double{end.y} - from.y};
  const double lo[2] = {c.min.x - margin, c.min.y - margin};
  const double hi[2] = {c.max.x + margin, c.max.y + margin};
  for (int i = 0; i < 2; ++i) {
    if (d[i] == 0.0) {
      if (o[i] < lo[i] || o[i] > hi[i]) return false;
      continue;
    }
    double ta = (lo[i] - o[i]) / d[i], tb = (hi[i] - o[i]) / d[i];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

struct RayQuery {
  KVec2 from;
  KVec2 end;
  KVec2 normal;
  bool platformsOnly;
  bool found = false;
  PlatformLink* link = nullptr;
  int order = 0;  // children k ^ order: near to far along the movement

  void Test(const KVec2& p0, const KVec2& unit, float length, PlatformLink* segmentLink) {
    KVec2 hit, n;
    if (!CrossSegment(p0, unit, length, from, end, hit, n)) return;
    end = hit;
    normal = n;
    found = true;
    link = segmentLink;
  }

  void Visit(const CollisionCell& cell) {
    if (BothBeyond(cell, from, end) || !MayCross(cell, from, end)) return;
    if (cell.leaf) {
      for (const CollisionSegment* s : cell.segmentPointers) {
        if (platformsOnly && s->link == nullptr) continue;
        Test(s->p0, s->unit, s->length, s->link);
      }
      return;
    }
    for (int k = 0; k < 4; ++k) Visit(*cell.children[k ^ order]);
  }
};

struct CapsuleQuery {
  KVec2 boxMin, boxMax;
  Axis axis;
  float radius;
  std::uint32_t mask;
  KVec2 push;

  bool Selected(bool platform) const { return (mask & (platform ? kCollidePlatforms : kCollideWalls)) != 0; }

  bool Visit(const CollisionCell& cell) {
    if (boxMin.x > cell.max.x || cell.min.x > boxMax.x || boxMin.y > cell.max.y || cell.min.y > boxMax.y)
      return false;
    if (!cell.leaf) {
      for (const auto& child : cell.children)
        if (Visit(*child)) return true;
      return false;
    }
    for (const CollisionSegment* s : cell.segmentPointers) {
      if (!Selected(s->link != nullptr)) continue;
      if (CapsuleTouchesSegment(axis, Axis{s->p0, s->p1, s->unit, s->length}, radius, push)) return true;
    }
    return false;
  }
};

void FillGrid(CollisionWorldState& w, CollisionCell& cell, std::uint32_t ix, std::uint32_t iy, std::uint32_t n) {
  if (cell.leaf) {
    for (std::uint32_t y = iy; y < iy + n; ++y)
      for (std::uint32_t x = ix; x < ix + n; ++x) w.grid[y * w.gridSize + x] = &cell;
    return;
  }
  const std::uint32_t h = n / 2;
  for (std::uint32_t k = 0; k < 4; ++k) FillGrid(w, *cell.children[k], ix + ((k & 2) ? h : 0), iy + ((k & 1) ? h : 0), h);
}

void BuildGrid(CollisionWorldState& w) {
  std::uint32_t depth = 0;
  for (const CollisionCell* c = &w; !c->leaf; c = c->children[0].get()) ++depth;
  w.gridSize = 1u << depth;
  const std::uint32_t n = w.gridSize;
  w.grid.Free();
  w.grid.SetSize(n * n);
  FillGrid(w, w, 0, 0, n);
  w.columns.Free();
  w.rows.Free();
  w.columns.SetSize(n);
  w.rows.SetSize(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    w.columns[i] = {w.grid[i]->min.x, w.grid[i]->max.x};
    w.rows[i] = {w.grid[i * n]->min.y, w.grid[i * n]->max.y};
  }
}

// The first and last column (or row) whose closed range meets lo..hi.
bool GridRange(const KArray<KVec2>& bounds, float lo, float hi, std::uint32_t& first, std::uint32_t& last) {
  const std::uint32_t n = bounds.Count();
  if (n == 0 || !(lo <= bounds[n - 1].y) || !(hi >= bounds[0].x)) return false;
  const float span = bounds[n - 1].y - bounds[0].x;
  auto guess = [&](float v) {
    const float f = (v - bounds[0].x) / span * static_cast<float>(n);
    return f <= 0.0f ? 0u : f >= static_cast<float>(n - 1) ? n - 1 : static_cast<std::uint32_t>(f);
  };
  first = guess(lo);
  while (first > 0 && bounds[first - 1].y >= lo) --first;
  while (first + 1 < n && bounds[first].y < lo) ++first;
  last = guess(hi);
  while (last + 1 < n && bounds[last + 1].x <= hi) ++last;
  while (last > 0 && bounds[last].x > hi) --last;
  return first <= last;
}

// Position of a leaf in the tree's depth-first order (children 0 to 3, child
// k taking the high x half when k & 2 and the high y half when k & 1).
std::uint64_t Spread(std::uint32_t v) {
  std::uint64_t x = v;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
  x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
  x = (x | (x << 2)) & 0x3333333333333333ull;
  x = (x | (x << 1)) & 0x5555555555555555ull;
  return x;
}
std::uint64_t TreeOrder(std::uint32_t ix, std::uint32_t iy) { return (Spread(ix) << 1) | Spread(iy); }

// The leaves whose rectangles meet the box, in tree order, when there are at
// most kMaxGridLeaves of them; false sends the caller down the tree instead.
constexpr std::uint32_t kMaxGridLeaves = 16;
bool GridLeaves(const KVec2& lo, const KVec2& hi, CollisionCell* out[kMaxGridLeaves], std::uint32_t& count) {
  const auto& w = CollisionWorld;
  count = 0;
  std::uint32_t x0, x1, y0, y1;
  if (!GridRange(w.columns, lo.x, hi.x, x0, x1) || !GridRange(w.rows, lo.y, hi.y, y0, y1)) return true;
  if (std::uint64_t{x1 - x0 + 1} * (y1 - y0 + 1) > kMaxGridLeaves) return false;
  std::uint64_t keys[kMaxGridLeaves];
  for (std::uint32_t y = y0; y <= y1; ++y)
    for (std::uint32_t x = x0; x <= x1; ++x) {
      std::uint32_t i = count++;
      const std::uint64_t key = TreeOrder(x, y);
      for (; i > 0 && keys[i - 1] > key; --i) {
        keys[i] = keys[i - 1];
        out[i] = out[i - 1];
      }
      keys[i] = key;
      out[i] = w.grid[y * w.gridSize + x];
    }
  return true;
}

const PlatformLink* WalkerLink(const KSurfaceWalker& w) {
  auto& world = CollisionWorld;
  if (w.version == 0) return w.linkIndex < world.links.Count() ? &world.links[w.linkIndex] : nullptr;
  if (w.linkIndex >= world.dynamicSegments.Count()) return nullptr;
  const DynamicSegment& slot = world.dynamicSegments[w.linkIndex];
  if (!slot.inUse || !slot.isPlatform || slot.link == nullptr || slot.link->version != w.version) return nullptr;
  return slot.link;
}

}  // namespace

CollisionCell::~CollisionCell() = default;

void CollisionCell::Reset() {
  for (auto& child : children) child.reset();
  segmentPointers.Free();
  leaf = 1;
}

CollisionWorldState::~CollisionWorldState() { FreeDynamicSegments(); }

bool IsPlatformDirection(const KVec2& p0, const KVec2& p1) {
  KVec2 d = Sub(p1, p0);
  Normalize2D(d);
  return -d.x > 0.707f;
}

bool BeginCollisionBuild() {
  auto& w = CollisionWorld;
  if (w.building) return false;
  w.segments.Free();
  w.links.Free();
  w.platforms.Free();
  w.Reset();
  // The grid named the cells just dropped.
  w.gridSize = 0;
  w.grid.Free();
  w.columns.Free();
  w.rows.Free();
  w.min = {0.0f, 0.0f};
  w.max = {0.0f, 0.0f};
  w.building = 1;
  return true;
}

bool AddCollisionSegment(const KVec2& p0, const KVec2& p1, bool platformOnly) {
  auto& w = CollisionWorld;
  if (!w.building) return false;
  Grow(w, p0);
  Grow(w, p1);
  const bool platform = IsPlatformDirection(p0, p1);
  if (platformOnly && !platform) return false;
  CollisionSegment s;
  s.p0 = p0;
  s.p1 = p1;
  SetGeometry(s.unit, s.length, p0, p1);
  const std::uint32_t index = w.segments.Count();
  Append(w.segments, s);
  if (platform) {
    PlatformRecord r;
    r.segment = index;
    // The left end has the smaller x; p1 on a tie.
    const bool p0Left = p0.x < p1.x;
    r.left = p0Left ? p0 : p1;
    r.right = p0Left ? p1 : p0;
    Append(w.platforms, r);
  }
  return true;
}

void EndCollisionBuild() {
  auto& w = CollisionWorld;
  w.min = {w.min.x - kBoundsMargin, w.min.y - kBoundsMargin};
  w.max = {w.max.x + kBoundsMargin, w.max.y + kBoundsMargin};
  w.Reset();
  Split(w);
  BuildGrid(w);
  auto& segments = w.segments;
  for (CollisionSegment& s : segments) File(w, &s);
  w.building = 0;

  // Stable: records are moved back only past strictly larger left ends.
  auto& records = w.platforms;
  std::stable_sort(records.begin(), records.end(),
                   [](const PlatformRecord& a, const PlatformRecord& b) { return a.left.x < b.left.x; });

  // The links array is sized once: segments keep pointers into it.
  w.links.Free();
  w.links.SetSize(records.Count());
  std::uint32_t k = 0;
  for (std::uint32_t first = 0; first < records.Count(); ++first) {
    if (records[first].used) continue;
    std::uint32_t r = first;
    bool chainStart = true;
    for (;;) {
      PlatformRecord& rec = records[r];
      rec.used = 1;
      PlatformLink& link = w.links[k];
      link.index = k;
      link.version = 0;
      link.left = rec.left;
      KVec2 d = Sub(rec.right, rec.left);
      link.length = Normalize2D(d);
      link.direction = link.length != 0.0f ? d : KVec2{};
      link.hasPrevious = chainStart ? 0 : 1;
      segments[rec.segment].link = &link;
      ++k;
      chainStart = false;
      // Sorted by left x: records whose left end lies more than the gap to
      // the left of this right end cannot continue the chain, so the scan
      // starts past them and stops once left ends lie beyond the gap.
      const PlatformRecord* from = std::lower_bound(
          records.begin() + r + 1, records.end(), rec.right.x - kChainGap,
          [](const PlatformRecord& p, float x) { return p.left.x < x; });
      std::uint32_t next = static_cast<std::uint32_t>(from - records.begin());
      bool found = false;
      for (; next < records.Count() && records[next].left.x <= rec.right.x + kChainGap; ++next) {
        const PlatformRecord& cand = records[next];
        if (cand.used) continue;
        const float gx = cand.left.x - rec.right.x, gy = cand.left.y - rec.right.y;
        if (std::sqrt(gx * gx + gy * gy) < kChainGap) {
          found = true;
          break;
        }
      }
      link.hasNext = found ? 1 : 0;
      if (!link.hasNext) break;
      r = next;
    }
  }
  records.Free();
}

std::int32_t AllocDynamicSegment() {
  auto& slots = CollisionWorld.dynamicSegments;
  for (std::uint32_t i = 0; i < slots.Count(); ++i) {
    DynamicSegment& s = slots[i];
    if (s.inUse) continue;
    s.inUse = 1;
    s.isSet = 0;
    if (s.link != nullptr && ++s.link->version == 0) s.link->version = 1;
    return static_cast<std::int32_t>(i);
  }
  DynamicSegment& s = slots.Add(DynamicSegment{});
  s.inUse = 1;
  return static_cast<std::int32_t>(slots.Count() - 1);
}

void SetDynamicSegment(std::int32_t k, const KVec2& p0, const KVec2& p1) {
  auto& slots = CollisionWorld.dynamicSegments;
  if (k < 0 || static_cast<std::uint32_t>(k) >= slots.Count()) return;
  DynamicSegment& s = slots[static_cast<std::uint32_t>(k)];
  s.p0 = p0;
  s.p1 = p1;
  s.isSet = 1;
  SetGeometry(s.unit, s.length, p0, p1);
  KVec2 d = Sub(p0, p1);
  const float length = Normalize2D(d);
  s.isPlatform = d.x > 0.707f ? 1 : 0;
  if (!s.isPlatform) return;
  if (s.link == nullptr) {
    s.link = new PlatformLink{};
    s.link->index = static_cast<std::uint32_t>(k);
    s.link->version = 1;
  }
  s.link->left = p1;
  s.link->direction = d;
  s.link->length = length;
}

void DisableDynamicSegment(std::int32_t k) {
  auto& slots = CollisionWorld.dynamicSegments;
  if (k < 0 || static_cast<std::uint32_t>(k) >= slots.Count()) return;
  slots[static_cast<std::uint32_t>(k)].inUse = 0;
}

void FreeDynamicSegments() {
  auto& slots = CollisionWorld.dynamicSegments;
  for (DynamicSegment& s : slots) delete s.link;
  slots.Free();
}

bool CollisionRayCast(const KVec2& from, const KVec2& to, KVec2* hit, KVec2* normal, bool platformsOnly,
                      PlatformLink** link) {
  auto& w = CollisionWorld;
  RayQuery q{from, to, {}, platformsOnly};
  q.order = (to.x < from.x ? 2 : 0) | (to.y < from.y ? 1 : 0);
  CollisionCell* leaves[kMaxGridLeaves];
  std::uint32_t count = 0;
  if (GridLeaves({std::min(from.x, to.x), std::min(from.y, to.y)}, {std::max(from.x, to.x), std::max(from.y, to.y)},
                 leaves, count)) {
    for (std::uint32_t i = 0; i < count; ++i) q.Visit(*leaves[i]);
  } else {
    q.Visit(w);
  }
  for (DynamicSegment& s : w.dynamicSegments) {
    if (!s.inUse || !s.isSet || (platformsOnly && !s.isPlatform)) continue;
    q.Test(s.p0, s.unit, s.length, s.link);
  }
  if (hit) *hit = q.end;
  if (q.found) {
    if (normal) *normal = q.normal;
    if (platformsOnly && link) *link = q.link;
  }
  return q.found;
}

bool CollideCapsule(const CollisionCapsule& c, KVec2* push, std::uint32_t mask) {
  auto rotate = [&c](const KVec2& v) {
    return KVec2{v.x * c.cosine - v.y * c.sine + c.position.x, v.x * c.sine + v.y * c.cosine + c.position.y};
  };
  CapsuleQuery q;
  q.axis.p0 = rotate(c.a);
  q.axis.p1 = rotate(c.b);
  SetGeometry(q.axis.unit, q.axis.length, q.axis.p0, q.axis.p1);
  q.radius = c.radius;
  q.mask = mask;
  q.boxMin = {std::min(q.axis.p0.x, q.axis.p1.x) - c.radius, std::min(q.axis.p0.y, q.axis.p1.y) - c.radius};
  q.boxMax = {std::max(q.axis.p0.x, q.axis.p1.x) + c.radius, std::max(q.axis.p0.y, q.axis.p1.y) + c.radius};
  bool found = false;
  if (mask != 0) {
    CollisionCell* leaves[kMaxGridLeaves];
    std::uint32_t count = 0;
    if (GridLeaves(q.boxMin, q.boxMax, leaves, count)) {
      for (std::uint32_t i = 0; i < count && !found; ++i) found = q.Visit(*leaves[i]);
    } else {
      found = q.Visit(CollisionWorld);
    }
  }
  if (!found && mask != 0) {
    for (const DynamicSegment& s : CollisionWorld.dynamicSegments) {
      if (!s.inUse || !s.isSet || !q.Selected(s.isPlatform != 0)) continue;
      if (CapsuleTouchesSegment(q.axis, Axis{s.p0, s.p1, s.unit, s.length}, q.radius, q.push)) {
        found = true;
        break;
      }
    }
  }
  if (found && push) *push = q.push;
  return found;
}

bool KSurfaceWalker::MoveInAir(KSurfaceWalker& w, const KVec2& delta) {
  if (w.onSurface) return true;
  const KVec2 from{w.x, w.y};
  const KVec2 to{w.x + delta.x, w.y + delta.y};
  KVec2 hit, normal;
  PlatformLink* link = nullptr;
  if (CollisionRayCast(from, to, &hit, &normal, true, &link) && link != nullptr) {
    w.x = hit.x;
    w.y = hit.y;
    w.onSurface = 1;
    w.linkIndex = link->index;
    w.version = link->version;
    w.distanceAlong = (hit.x - link->left.x) * link->direction.x + (hit.y - link->left.y) * link->direction.y;
    return true;
  }
  w.x = to.x;
  w.y = to.y;
  return false;
}

void KSurfaceWalker::MoveAlong(KSurfaceWalker& w, float distance) {
  const PlatformLink* link = WalkerLink(w);
  if (link == nullptr) {
    w.onSurface = 0;
    return;
  }
  float s = w.distanceAlong + distance;
  w.distanceAlong = s;
  // Static chains are consecutive in the links array; a dynamic link is alone.
  if (s < 0.0f) {
    if (link->hasPrevious && w.version == 0 && w.linkIndex > 0) {
      --w.linkIndex;
      link = &CollisionWorld.links[w.linkIndex];
      w.distanceAlong = s + link->length;
    } else {
      w.onSurface = 0;
    }
  } else if (s > link->length) {
    if (link->hasNext && w.version == 0 && w.linkIndex + 1 < CollisionWorld.links.Count()) {
      w.distanceAlong = s - link->length;
      ++w.linkIndex;
      link = &CollisionWorld.links[w.linkIndex];
    } else {
      w.onSurface = 0;
    }
  }
  w.x = link->left.x + link->direction.x * w.distanceAlong;
  w.y = link->left.y + link->direction.y * w.distanceAlong;
}

}  // namespace KEngine
