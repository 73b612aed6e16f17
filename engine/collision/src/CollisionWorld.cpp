#include "kengine/collision/CollisionWorld.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <sys/mman.h>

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
// The bounds are held within +-this: the span of two is still finite.
constexpr float kMaxBound = std::numeric_limits<float>::max() / 2.0f;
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

// The cuts of one axis: the interval halved `depth` times with the arithmetic
// of a cell split (mid := min + (max - min) / 2), lowest first.
void Cuts(float lo, float hi, std::uint32_t depth, std::vector<KVec2>& out) {
  if (depth == 0) {
    out.push_back({lo, hi});
    return;
  }
  const float mid = lo + (hi - lo) / 2.0f;
  Cuts(lo, mid, depth - 1, out);
  Cuts(mid, hi, depth - 1, out);
}

// The deepest split: a grid of 2^16 x 2^16 leaves, which a level 13 million
// units wide reaches (float spacing there is about a unit; real levels are
// far smaller). Only a damaged level, with a vertex out at 1e30 or an
// infinity, goes beyond; its leaves just grow wider. Column and row bounds,
// and the copies of a wall that spans the level, follow the leaves per side:
// unchecked, that is 16 GiB of bounds at 2^31.
constexpr std::uint32_t kMaxSplitDepth = 16;

// How often the root splits: a cell whose half width reaches the limit
// splits, whatever its height; the low-x chain decides for its whole depth.
std::uint32_t SplitDepth(float minX, float maxX) {
  std::uint32_t depth = 0;
  for (float hi = maxX;; ++depth) {
    const float hw = (hi - minX) / 2.0f;
    if (!(hw >= kSplitHalfWidth) || depth == kMaxSplitDepth) return depth;
    hi = minX + hw;
  }
}

// Both points beyond the same side of the cell's rectangle.
struct Rect {
  KVec2 min, max;
};

bool BothBeyond(const Rect& c, const KVec2& a, const KVec2& b) {
  return (a.x < c.min.x && b.x < c.min.x) || (a.x > c.max.x && b.x > c.max.x) ||
         (a.y < c.min.y && b.y < c.min.y) || (a.y > c.max.y && b.y > c.max.y);
}

// The segment touches the closed rectangle: not beyond one side, and the
// four corners not all strictly on one side of its line. Evaluated in double
// so that a rounding of the side test cannot drop a touching segment.
bool TouchesCell(const Rect& c, const CollisionSegment& s) {
  if (BothBeyond(c, s.p0, s.p1)) return false;
  const double dx = double{s.p1.x} - s.p0.x, dy = double{s.p1.y} - s.p0.y;
  auto side = [&](float x, float y) { return dx * (double{y} - s.p0.y) - dy * (double{x} - s.p0.x); };
  const double c0 = side(c.max.x, c.max.y), c1 = side(c.min.x, c.max.y);
  const double c2 = side(c.max.x, c.min.y), c3 = side(c.min.x, c.min.y);
  const bool allAbove = c0 > 0 && c1 > 0 && c2 > 0 && c3 > 0;
  const bool allBelow = c0 < 0 && c1 < 0 && c2 < 0 && c3 < 0;
  return !allAbove && !allBelow;
}

void SetGeometry(KVec2& unit, float& length, const KVec2& p0, const KVec2& p1) {
  unit = Sub(p1, p0);
  length = Normalize2D(unit);
}

// The movement from..end (end shrinking with every hit) may touch the cell:
// a slab test on the rectangle widened by a margin, so that a crossing found
// by arithmetic at a shared border is never pruned.
// The movement as the slab test takes it: its start and its way, in double.
struct Movement {
  double o[2], d[2];
};
Movement MovementOf(const KVec2& from, const KVec2& end) {
  return {{from.x, from.y}, {double{end.x} - from.x, double{end.y} - from.y}};
}

bool MayCross(const Rect& c, const Movement& m) {
  const double margin = 1e-3 + 1e-5 * std::max({std::fabs(c.min.x), std::fabs(c.max.x), std::fabs(c.min.y),
                                                 std::fabs(c.max.y)});
  double t0 = 0.0, t1 = 1.0;
  const double* o = m.o;
  const double* d = m.d;
  const double lo[2] = {c.min.x - margin, c.min.y - margin};
  const double hi[2] = {c.max.x + margin, c.max.y + margin};
  // Starting inside: the slabs below would keep t = 0.
  if (o[0] >= lo[0] && o[0] <= hi[0] && o[1] >= lo[1] && o[1] <= hi[1]) return true;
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
// The bits of a tree-order key that come from the row.
constexpr std::uint64_t kRowBits = 0x5555555555555555ull;
// One axis's part of a key, one column or row on: the carry runs through
// the other axis's bits, which are set for it and then cleared.
std::uint64_t NextSpread(std::uint64_t spread, std::uint64_t bits) { return ((spread | ~bits) + 1) & bits; }

std::size_t Slot(std::uint64_t key, std::size_t mask) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

// The leaf of that key, or null when it holds nothing.
const CollisionLeaf* FindLeaf(const std::vector<CollisionLeaf>& table, std::uint64_t key) {
  if (table.empty()) return nullptr;
  const std::size_t mask = table.size() - 1;
  for (std::size_t i = Slot(key, mask);; i = (i + 1) & mask) {
    const CollisionLeaf& leaf = table[i];
    if (leaf.count == 0) return nullptr;
    if (leaf.key == key) return &leaf;
  }
}

// The slot of that key, taken when new; the table is kept at most half full.
CollisionLeaf& LeafSlot(std::vector<CollisionLeaf>& table, std::size_t& used, std::uint64_t key) {
  if (2 * (used + 1) > table.size()) {
    std::vector<CollisionLeaf> old = std::move(table);
    table.assign(std::max<std::size_t>(64, old.size() * 2), CollisionLeaf{});
    used = 0;
    for (const CollisionLeaf& leaf : old)
      if (leaf.count != 0) LeafSlot(table, used, leaf.key) = leaf;
  }
  const std::size_t mask = table.size() - 1;
  for (std::size_t i = Slot(key, mask);; i = (i + 1) & mask) {
    CollisionLeaf& leaf = table[i];
    if (leaf.count != 0 && leaf.key == key) return leaf;
    if (leaf.count == 0) {
      ++used;
      leaf.key = key;
      return leaf;
    }
  }
}

// The box of a query (a movement's ends or a capsule's reach) widened by a
// margin far above the rounding of the segment tests at the coordinates of
// the query and of every static segment, which all lie within the world's
// bounds. A crossing lies on the movement and, to within that rounding, on
// the segment; a capsule contact lies within the reach likewise. So a
// segment whose box lies outside the widened box would fail its test.
struct QueryBox {
  KVec2 min, max;
  float margin;
};
[[gnu::always_inline]] inline QueryBox BoxOf(const KVec2& a, const KVec2& b, float widen) {
  const auto& w = CollisionWorld;
  const KVec2 lo{std::min(a.x, b.x) - widen, std::min(a.y, b.y) - widen};
  const KVec2 hi{std::max(a.x, b.x) + widen, std::max(a.y, b.y) + widen};
  const float scale =
      std::max(std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(hi.x), std::fabs(hi.y)}), w.boundsScale);
  const float m = 1e-3f + 1e-5f * scale;
  return {{lo.x - m, lo.y - m}, {hi.x + m, hi.y + m}, m};
}

// A NaN or an infinity is never apart: its comparisons fail, or the margin
// grows without bound.
bool ClearlyApart(const FiledSegment& s, const QueryBox& q) {
  return std::max(s.p0.x, s.p1.x) < q.min.x || std::min(s.p0.x, s.p1.x) > q.max.x ||
         std::max(s.p0.y, s.p1.y) < q.min.y || std::min(s.p0.y, s.p1.y) > q.max.y;
}

struct LeafRun {
  std::uint32_t first = 0, count = 0;
};

[[gnu::always_inline]] inline LeafRun FindRun(const CollisionWorldState& w, std::uint64_t key) {
  if (!w.leafEnds.empty()) {
    const auto i = static_cast<std::size_t>(key);
    const std::uint32_t base = w.blockStarts[i / kLeavesPerBlock];
    const std::uint32_t lo = i % kLeavesPerBlock != 0 ? w.leafEnds[i - 1] : 0;
    return {base + lo, w.leafEnds[i] - lo};
  }
  if (!w.leafStarts.empty()) {
    const auto i = static_cast<std::size_t>(key);
    return {w.leafStarts[i], w.leafStarts[i + 1] - w.leafStarts[i]};
  }
  const CollisionLeaf* leaf = FindLeaf(w.leaves, key);
  return leaf ? LeafRun{leaf->first, leaf->count} : LeafRun{};
}

// A cell of the tree as a square block of leaves: n x n from (ix, iy).
struct Block {
  std::uint32_t ix, iy, n;
};

Rect BlockRect(const CollisionWorldState& w, const Block& b) {
  return {{w.columns[b.ix].x, w.rows[b.iy].x}, {w.columns[b.ix + b.n - 1].y, w.rows[b.iy + b.n - 1].y}};
}

Block ChildBlock(const Block& b, std::uint32_t k) {
  const std::uint32_t h = b.n / 2;
  return {b.ix + ((k & 2) ? h : 0), b.iy + ((k & 1) ? h : 0), h};
}

struct RayQuery {
  const CollisionWorldState& world;
  KVec2 from;
  KVec2 end;
  KVec2 normal;
  bool platformsOnly;
  bool found = false;
  PlatformLink* link = nullptr;
  int order = 0;  // children k ^ order: near to far along the movement
  QueryBox box{};  // of from and end
  // end - from, and how far beyond its line (in its cross products) both of a
  // segment's ends must lie for the segment to miss the movement: the box's
  // margin times a length no shorter than the movement's.
  KVec2 dir{};
  float sideTolerance = 0.0f;

  Movement movement{};

  void SetEnd(const KVec2& e) {
    end = e;
    movement = MovementOf(from, end);
    box = BoxOf(from, end, 0.0f);
    dir = Sub(end, from);
    sideTolerance = box.margin * (std::fabs(dir.x) + std::fabs(dir.y));
  }

  // Both ends of the segment lie clearly on one side of the movement's line:
  // a crossing, on the segment to within rounding, would lie on that line.
  bool OneSide(const FiledSegment& s) const {
    const float c0 = dir.x * (s.p0.y - from.y) - dir.y * (s.p0.x - from.x);
    const float c1 = dir.x * (s.p1.y - from.y) - dir.y * (s.p1.x - from.x);
    return (c0 > sideTolerance && c1 > sideTolerance) || (c0 < -sideTolerance && c1 < -sideTolerance);
  }

  void Test(const KVec2& p0, const KVec2& unit, float length, PlatformLink* segmentLink) {
    KVec2 hit, n;
    if (!CrossSegment(p0, unit, length, from, end, hit, n)) return;
    end = hit;
    normal = n;
    found = true;
    link = segmentLink;
  }

  bool Reaches(const Rect& r) const { return !BothBeyond(r, from, end) && MayCross(r, movement); }

  void VisitLeaf(std::uint32_t ix, std::uint32_t iy, std::uint64_t key) {
    const LeafRun run = FindRun(world, key);
    if (run.count == 0 || !Reaches(BlockRect(world, {ix, iy, 1}))) return;
    for (std::uint32_t i = run.first, e = run.first + run.count; i < e; ++i) {
      const FiledSegment& s = world.filed[i];
      if (ClearlyApart(s, box) || OneSide(s)) continue;
      KVec2 unit = Sub(s.p1, s.p0);
      const float length = Normalize2D(unit);
      if (platformsOnly && !IsPlatformUnit(unit)) continue;
      KVec2 hit, n;
      if (!CrossSegment(s.p0, unit, length, from, end, hit, n)) continue;
      SetEnd(hit);
      normal = n;
      found = true;
      // Only a platforms-only query hands its link out.
      link = platformsOnly ? &CollisionWorld.links[world.filedLinks[i]] : nullptr;
    }
  }

  void Visit(const Block& b) {
    if (b.n == 1) return VisitLeaf(b.ix, b.iy, TreeOrder(b.ix, b.iy));
    if (!Reaches(BlockRect(world, b))) return;
    for (std::uint32_t k = 0; k < 4; ++k) Visit(ChildBlock(b, k ^ static_cast<std::uint32_t>(order)));
  }
};

struct CapsuleQuery {
  const CollisionWorldState& world;
  KVec2 boxMin, boxMax;
  // The axis's box widened by |radius|: the tests square the radius.
  QueryBox reach;
  Axis axis;
  float radius;
  std::uint32_t mask;
  KVec2 push;

  bool Selected(bool platform) const { return (mask & (platform ? kCollidePlatforms : kCollideWalls)) != 0; }

  bool Overlaps(const Rect& r) const {
    return !(boxMin.x > r.max.x || r.min.x > boxMax.x || boxMin.y > r.max.y || r.min.y > boxMax.y);
  }

  bool VisitLeaf(std::uint32_t ix, std::uint32_t iy, std::uint64_t key) {
    return Overlaps(BlockRect(world, {ix, iy, 1})) && VisitRun(FindRun(world, key));
  }
  // A leaf the grid found for the box: its rectangle overlaps the box by the
  // very comparisons of Overlaps.
  bool VisitRun(const LeafRun& run) {
    for (std::uint32_t i = run.first, e = run.first + run.count; i < e; ++i) {
      const FiledSegment& s = world.filed[i];
      if (ClearlyApart(s, reach)) continue;
      KVec2 unit = Sub(s.p1, s.p0);
      const float length = Normalize2D(unit);
      if (!Selected(IsPlatformUnit(unit))) continue;
      if (CapsuleTouchesSegment(axis, Axis{s.p0, s.p1, unit, length}, radius, push)) return true;
    }
    return false;
  }

  bool Visit(const Block& b) {
    if (b.n == 1) return VisitLeaf(b.ix, b.iy, TreeOrder(b.ix, b.iy));
    if (!Overlaps(BlockRect(world, b))) return false;
    for (std::uint32_t k = 0; k < 4; ++k)
      if (Visit(ChildBlock(b, k))) return true;
    return false;
  }
};

// Where to start looking for the column (row) of v: its place on an even
// split of the cuts' span (scale: count over span), within the grid; a NaN
// goes to the first. Rounding of the count may not carry it past the last.
[[gnu::always_inline]] inline std::uint32_t GuessCut(const std::vector<KVec2>& cuts, float scale, float v) {
  const auto last = static_cast<std::uint32_t>(cuts.size() - 1);
  const float f = std::min(std::max(0.0f, (v - cuts[0].x) * scale), static_cast<float>(last));
  return std::min(static_cast<std::uint32_t>(f), last);
}

// The guessed columns and rows of a query box's corners; with the corners'
// tree-order parts where a prefetch has worked them out already.
constexpr std::uint64_t kNoSpread = ~std::uint64_t{0};
struct GridGuess {
  std::uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  std::uint64_t sx0 = kNoSpread, sy0 = kNoSpread;
};
[[gnu::always_inline]] inline GridGuess GuessCorners(const CollisionWorldState& w, const KVec2& lo, const KVec2& hi) {
  if (w.gridSize == 0) return {};
  return {GuessCut(w.columns, w.columnScale, lo.x), GuessCut(w.columns, w.columnScale, hi.x),
          GuessCut(w.rows, w.rowScale, lo.y), GuessCut(w.rows, w.rowScale, hi.y)};
}

// The first and last column (or row) whose closed range meets lo..hi,
// looked for from guesses that lie within the cuts.
[[gnu::always_inline]] inline bool GridRange(const std::vector<KVec2>& cuts, float lo, float hi, std::uint32_t& first,
                                             std::uint32_t& last) {
  const KVec2* bounds = cuts.data();
  const auto n = static_cast<std::uint32_t>(cuts.size());
  if (n == 0 || !(lo <= bounds[n - 1].y) || !(hi >= bounds[0].x)) return false;
  while (first > 0 && bounds[first - 1].y >= lo) --first;
  while (first + 1 < n && bounds[first].y < lo) ++first;
  while (last + 1 < n && bounds[last + 1].x <= hi) ++last;
  while (last > 0 && bounds[last].x > hi) --last;
  return first <= last;
}
bool GridRange(const std::vector<KVec2>& cuts, float scale, float lo, float hi, std::uint32_t& first,
               std::uint32_t& last) {
  if (cuts.empty()) return false;
  first = GuessCut(cuts, scale, lo);
  last = GuessCut(cuts, scale, hi);
  return GridRange(cuts, lo, hi, first, last);
}

// The leaves whose rectangles meet the box, in tree order, when there are at
// most kMaxGridLeaves of them; false sends the caller down the tree instead.
struct GridCell {
  std::uint64_t key;
  std::uint32_t ix, iy;
};
constexpr std::uint32_t kMaxGridLeaves = 16;
[[gnu::always_inline]] inline bool GridLeaves(const KVec2& lo, const KVec2& hi, const GridGuess& guess,
                                              GridCell out[kMaxGridLeaves], std::uint32_t& count) {
  const auto& w = CollisionWorld;
  count = 0;
  std::uint32_t x0 = guess.x0, x1 = guess.x1, y0 = guess.y0, y1 = guess.y1;
  if (!GridRange(w.columns, lo.x, hi.x, x0, x1) || !GridRange(w.rows, lo.y, hi.y, y0, y1)) return true;
  if (std::uint64_t{x1 - x0 + 1} * (y1 - y0 + 1) > kMaxGridLeaves) return false;
  // Keys step from one column (row) to the next without spreading again.
  const std::uint64_t sx0 = guess.sx0 != kNoSpread && x0 == guess.x0 ? guess.sx0 : Spread(x0) << 1;
  std::uint64_t sy = guess.sy0 != kNoSpread && y0 == guess.y0 ? guess.sy0 : Spread(y0);
  for (std::uint32_t y = y0; y <= y1; ++y, sy = NextSpread(sy, kRowBits)) {
    std::uint64_t sx = sx0;
    for (std::uint32_t x = x0; x <= x1; ++x, sx = NextSpread(sx, ~kRowBits)) {
      std::uint32_t i = count++;
      const GridCell cell{sx | sy, x, y};
      for (; i > 0 && out[i - 1].key > cell.key; --i) out[i] = out[i - 1];
      out[i] = cell;
    }
  }
  return true;
}

// Orders the platform records by the x of their left ends, keeping the
// order of equal ones: a radix sort over keys that order as the floats do
// (-0 taken as +0, which compares equal to it), linear in the records. A NaN
// has no place in that order; a level holding one keeps the comparison sort.
void SortByLeftEnd(KArray<PlatformRecord>& records) {
  const std::uint32_t n = records.Count();
  std::vector<std::uint64_t> keys(n), other(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const float x = records[i].left.x;
    if (std::isnan(x)) {
      std::stable_sort(records.begin(), records.end(),
                       [](const PlatformRecord& a, const PlatformRecord& b) { return a.left.x < b.left.x; });
      return;
    }
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x == 0.0f ? 0.0f : x);
    const std::uint32_t key = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    keys[i] = (std::uint64_t{key} << 32) | i;
  }
  // Least significant byte of the key first; each pass keeps the order of
  // the one before, so equal keys stay in their first order.
  for (int shift = 32; shift < 64; shift += 8) {
    std::uint32_t counts[257] = {};
    for (const std::uint64_t k : keys) ++counts[((k >> shift) & 0xFF) + 1];
    for (int b = 1; b <= 256; ++b) counts[b] += counts[b - 1];
    for (const std::uint64_t k : keys) other[counts[(k >> shift) & 0xFF]++] = k;
    keys.swap(other);
  }
  std::vector<PlatformRecord> sorted(n);
  for (std::uint32_t i = 0; i < n; ++i) sorted[i] = records[static_cast<std::uint32_t>(keys[i])];
  for (std::uint32_t i = 0; i < n; ++i) records[i] = sorted[i];
}

// With a start per leaf: asks for the leaves' table entries, then for the
// starts of their runs, before the walk reads them, so that the cache misses
// of all the leaves overlap instead of coming one after another. (With a
// byte per leaf the corner prefetch below does that sooner and cheaper.)
// These helpers are inlined where they are used: a call to a function that
// only asks for memory has no effect the optimiser sees, and it drops the
// call.
[[gnu::always_inline]] inline void PrefetchStarts(const CollisionWorldState& w, const GridCell* cells,
                                                  std::uint32_t count) {
  if (w.leafStarts.empty()) return;
  for (std::uint32_t i = 0; i < count; ++i) __builtin_prefetch(w.leafStarts.data() + cells[i].key);
}
[[gnu::always_inline]] inline void PrefetchLeaves(const CollisionWorldState& w, const GridCell* cells,
                                                  std::uint32_t count) {
  if (w.leafStarts.empty()) return;
  for (std::uint32_t i = 0; i < count; ++i) __builtin_prefetch(w.filed.data() + FindRun(w, cells[i].key).first);
}

// Asks for the copies of the leaves at the corners of a query's box, as
// the range guesses place them, before anything else: where the copies
// must come from memory, the whole of the query's own work then overlaps
// with the wait. Only a hint; the walk finds its leaves exactly. Copies that
// fit in a core's own cache are not worth asking for ahead.
constexpr std::size_t kPrefetchFromCopies = (std::size_t{1} << 20) / sizeof(FiledSegment);
[[gnu::always_inline]] inline void PrefetchCorners(const CollisionWorldState& w, GridGuess& g) {
  if (w.leafEnds.empty() || w.filed.size() < kPrefetchFromCopies) return;
  g.sx0 = Spread(g.x0) << 1;
  g.sy0 = Spread(g.y0);
  // Most boxes lie within one column or row, or two: each corner once.
  const std::uint64_t xs[2] = {g.sx0, g.x1 == g.x0       ? kNoSpread
                                      : g.x1 == g.x0 + 1 ? NextSpread(g.sx0, ~kRowBits)
                                                         : Spread(g.x1) << 1};
  const std::uint64_t ys[2] = {g.sy0, g.y1 == g.y0       ? kNoSpread
                                      : g.y1 == g.y0 + 1 ? NextSpread(g.sy0, kRowBits)
                                                         : Spread(g.y1)};
  // The leaf's own entry may well have left the cache too: its run is taken
  // to start as far into its block's copies as the leaf lies in the block,
  // and the lines about that place are asked for with the entry.
  const FiledSegment* filed = w.filed.data();
  for (const std::uint64_t x : xs) {
    for (const std::uint64_t y : ys) {
      if (x == kNoSpread || y == kNoSpread) continue;
      const std::uint64_t key = x | y;
      __builtin_prefetch(w.leafEnds.data() + key);
      const std::uint32_t s0 = w.blockStarts[key / kLeavesPerBlock], s1 = w.blockStarts[key / kLeavesPerBlock + 1];
      const auto at =
          s0 + static_cast<std::uint32_t>(std::uint64_t{s1 - s0} * (key % kLeavesPerBlock) / kLeavesPerBlock);
      __builtin_prefetch(filed + at);
      __builtin_prefetch(filed + std::max(s0 + 4, at) - 4);
      __builtin_prefetch(filed + std::min(s1, at + 4));
    }
  }
}

// Where every block of leaves holds at most 255 copies, the start table
// gives way to block starts and one byte per leaf.
void CompactStarts(CollisionWorldState& w) {
  const std::vector<std::uint32_t, QueryStorage<std::uint32_t>>& starts = w.leafStarts;
  const std::size_t leafCount = starts.size() - 1;
  const std::size_t blocks = (leafCount + kLeavesPerBlock - 1) / kLeavesPerBlock;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t end = std::min(leafCount, (b + 1) * kLeavesPerBlock);
    if (starts[end] - starts[b * kLeavesPerBlock] > 0xFF) return;
  }
  w.blockStarts.resize(blocks + 1);
  w.leafEnds.resize(leafCount);
  for (std::size_t b = 0; b <= blocks; ++b) w.blockStarts[b] = starts[std::min(leafCount, b * kLeavesPerBlock)];
  for (std::size_t i = 0; i < leafCount; ++i)
    w.leafEnds[i] = static_cast<std::uint8_t>(starts[i + 1] - w.blockStarts[i / kLeavesPerBlock]);
  w.leafStarts.clear();
}

// Files every static segment in the leaves it touches, in the order of the
// array within each leaf: a count per leaf first, then the copies in place.
void FileSegments(CollisionWorldState& w) {
  struct Filing {
    std::uint64_t key;
    std::uint32_t segment;
  };
  std::vector<Filing> filings;
  filings.reserve(w.segments.Count() + w.segments.Count() / 2);
  const std::uint32_t n = w.gridSize;
  for (std::uint32_t i = 0; i < w.segments.Count(); ++i) {
    const CollisionSegment& s = w.segments[i];
    std::uint32_t x0, x1, y0, y1;
    if (!GridRange(w.columns, w.columnScale, std::min(s.p0.x, s.p1.x), std::max(s.p0.x, s.p1.x), x0, x1) ||
        !GridRange(w.rows, w.rowScale, std::min(s.p0.y, s.p1.y), std::max(s.p0.y, s.p1.y), y0, y1))
      continue;
    const double dx = double{s.p1.x} - s.p0.x, dy = double{s.p1.y} - s.p0.y;
    for (std::uint32_t x = x0; x <= x1; ++x) {
      // The rows the segment can reach within this column; the margin only
      // widens the candidates, the cell test decides.
      std::uint32_t r0 = y0, r1 = y1;
      if (dx != 0.0 && x1 > x0) {
        const double ta = std::clamp((double{w.columns[x].x} - s.p0.x) / dx, 0.0, 1.0);
        const double tb = std::clamp((double{w.columns[x].y} - s.p0.x) / dx, 0.0, 1.0);
        const double ya = s.p0.y + dy * ta, yb = s.p0.y + dy * tb;
        const double margin = 1e-2 + 1e-6 * (std::fabs(ya) + std::fabs(yb));
        std::uint32_t c0, c1;
        if (!GridRange(w.rows, w.rowScale, static_cast<float>(std::min(ya, yb) - margin),
                       static_cast<float>(std::max(ya, yb) + margin), c0, c1))
          continue;
        r0 = std::max(r0, c0);
        r1 = std::min(r1, c1);
      }
      for (std::uint32_t y = r0; y <= r1 && y < n; ++y)
        if (TouchesCell(BlockRect(w, {x, y, 1}), s)) filings.push_back({TreeOrder(x, y), i});
    }
  }

  auto place = [&w](std::uint32_t at, std::uint32_t segment) {
    const CollisionSegment& s = w.segments[segment];
    w.filed[at] = FiledSegment{s.p0, s.p1};
    w.filedLinks[at] = s.link ? s.link->index : kNoLink;
  };
  // A table by place costs 4 bytes a leaf: taken while that stays within a
  // few words per filed copy.
  const std::uint64_t leafCount = std::uint64_t{n} * n;
  if (leafCount <= 8 * std::max<std::uint64_t>(filings.size(), 4096)) {
    auto& starts = w.leafStarts;
    // Counted two places up, placed one place up: a leaf's entry runs from
    // its start to its end as its copies are placed, which is where the
    // next leaf starts. Nothing but the table itself is needed.
    starts.assign(leafCount + 2, 0);
    for (const Filing& f : filings) ++starts[f.key + 2];
    for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    w.filed.resize(filings.size());
    w.filedLinks.resize(filings.size());
    for (const Filing& f : filings) place(starts[f.key + 1]++, f.segment);
    starts.pop_back();
    CompactStarts(w);
    return;
  }
  std::size_t used = 0;
  for (const Filing& f : filings) ++LeafSlot(w.leaves, used, f.key).count;
  std::uint32_t next = 0;
  for (CollisionLeaf& leaf : w.leaves) {
    if (leaf.count == 0) continue;
    leaf.first = next;
    next += leaf.count;
  }
  w.filed.resize(next);
  w.filedLinks.resize(next);
  // Each leaf's start runs to its end as its copies are placed, then steps back.
  const std::size_t mask = w.leaves.size() - 1;
  for (const Filing& f : filings) {
    std::size_t slot = Slot(f.key, mask);
    while (w.leaves[slot].key != f.key || w.leaves[slot].count == 0) slot = (slot + 1) & mask;
    place(w.leaves[slot].first++, f.segment);
  }
  for (CollisionLeaf& leaf : w.leaves) leaf.first -= leaf.count;
}

// Storage kept from a larger level beyond what this one uses is given back,
// so that memory follows the level within a factor of about two.
template <class V>
void Fit(V& v) {
  if (v.capacity() > 2 * v.size() + 1024) v.shrink_to_fit();
}
template <class T>
void Fit(KArray<T>& a) {
  if (a.Capacity() <= 2 * std::uint64_t{a.Count()} + 1024) return;
  KArray<T> fitted(std::max<std::uint32_t>(1, a.Count()));
  for (const T& v : a) fitted.Add(v);
  a = std::move(fitted);
}
void FitStorage(CollisionWorldState& w) {
  Fit(w.segments);
  Fit(w.platforms);
  Fit(w.leafStarts);
  Fit(w.blockStarts);
  Fit(w.leafEnds);
  Fit(w.leaves);
  Fit(w.filed);
  Fit(w.filedLinks);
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

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::align_val_t kCacheLine{64};
}  // namespace

void* AllocQueryStorage(std::size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes, kCacheLine);
  if (bytes > SIZE_MAX - kHugePage) throw std::bad_alloc();
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (p == nullptr) throw std::bad_alloc();
  // Only a hint: without huge pages the storage works the same.
  madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

void FreeQueryStorage(void* memory, std::size_t bytes) noexcept {
  if (bytes < kHugePage) {
    ::operator delete(memory, kCacheLine);
  } else {
    std::free(memory);
  }
}

CollisionCell::~CollisionCell() = default;

void CollisionCell::Reset() { leaf = 1; }

CollisionWorldState::~CollisionWorldState() { FreeDynamicSegments(); }

bool IsPlatformDirection(const KVec2& p0, const KVec2& p1) {
  KVec2 d = Sub(p1, p0);
  Normalize2D(d);
  return IsPlatformUnit(d);
}

bool BeginCollisionBuild() {
  auto& w = CollisionWorld;
  if (w.building) return false;
  // Emptied but kept: the next level writes into storage already mapped
  // instead of faulting in and zeroing fresh pages. EndCollisionBuild gives
  // back what the new level leaves mostly unused.
  w.segments.Clear();
  w.links.Clear();
  w.platforms.Clear();
  w.Reset();
  w.gridSize = 0;
  w.columnScale = w.rowScale = w.boundsScale = 0.0f;
  w.columns.clear();
  w.rows.clear();
  w.leaves.clear();
  w.leafStarts.clear();
  w.blockStarts.clear();
  w.leafEnds.clear();
  w.filed.clear();
  w.filedLinks.clear();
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
  // An infinite end (a damaged level) would cut the grid at -inf + inf, a
  // NaN that no query finds its way through. Within these limits the span
  // and every cut stay finite; no real level comes near them.
  for (float* v : {&w.min.x, &w.min.y, &w.max.x, &w.max.y}) *v = std::clamp(*v, -kMaxBound, kMaxBound);
  w.Reset();
  const std::uint32_t depth = SplitDepth(w.min.x, w.max.x);
  w.leaf = depth == 0 ? 1 : 0;
  w.gridSize = 1u << depth;
  w.columns.clear();
  w.rows.clear();
  w.leaves.clear();
  w.leafStarts.clear();
  w.blockStarts.clear();
  w.leafEnds.clear();
  w.filed.clear();
  Cuts(w.min.x, w.max.x, depth, w.columns);
  Cuts(w.min.y, w.max.y, depth, w.rows);
  w.columnScale = static_cast<float>(w.gridSize) / (w.columns.back().y - w.columns.front().x);
  w.rowScale = static_cast<float>(w.gridSize) / (w.rows.back().y - w.rows.front().x);
  w.boundsScale = std::max({std::fabs(w.min.x), std::fabs(w.min.y), std::fabs(w.max.x), std::fabs(w.max.y)});
  auto& segments = w.segments;
  w.building = 0;

  // Stable: records are moved back only past strictly larger left ends.
  auto& records = w.platforms;
  SortByLeftEnd(records);

  // The links array is sized once: segments keep pointers into it.
  if (w.links.Capacity() > 2 * std::uint64_t{records.Count()} + 1024) w.links.Free();
  w.links.Clear();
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
  records.Clear();
  // The copies in the leaves carry the links just made.
  FileSegments(w);
  FitStorage(w);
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
  const KVec2 lo{std::min(from.x, to.x), std::min(from.y, to.y)}, hi{std::max(from.x, to.x), std::max(from.y, to.y)};
  GridGuess guess = GuessCorners(w, lo, hi);
  PrefetchCorners(w, guess);
  // The leaves first, so that their table entries are on their way while
  // the query is set up.
  GridCell leaves[kMaxGridLeaves];
  std::uint32_t count = 0;
  const bool gridded = GridLeaves(lo, hi, guess, leaves, count);
  if (gridded) PrefetchStarts(w, leaves, count);
  RayQuery q{w, from, to, {}, platformsOnly};
  q.order = (to.x < from.x ? 2 : 0) | (to.y < from.y ? 1 : 0);
  q.SetEnd(to);
  if (gridded) {
    PrefetchLeaves(w, leaves, count);
    for (std::uint32_t i = 0; i < count; ++i) q.VisitLeaf(leaves[i].ix, leaves[i].iy, leaves[i].key);
  } else {
    q.Visit({0, 0, w.gridSize});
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
  CapsuleQuery q{CollisionWorld, {}, {}, {}, {}, 0.0f, 0, {}};
  q.axis.p0 = rotate(c.a);
  q.axis.p1 = rotate(c.b);
  q.boxMin = {std::min(q.axis.p0.x, q.axis.p1.x) - c.radius, std::min(q.axis.p0.y, q.axis.p1.y) - c.radius};
  q.boxMax = {std::max(q.axis.p0.x, q.axis.p1.x) + c.radius, std::max(q.axis.p0.y, q.axis.p1.y) + c.radius};
  GridGuess guess = GuessCorners(CollisionWorld, q.boxMin, q.boxMax);
  if (mask != 0) PrefetchCorners(CollisionWorld, guess);
  // The leaves first, so that their table entries are on their way while
  // the query is set up.
  GridCell leaves[kMaxGridLeaves];
  std::uint32_t count = 0;
  const bool gridded = mask != 0 && GridLeaves(q.boxMin, q.boxMax, guess, leaves, count);
  if (gridded) PrefetchStarts(CollisionWorld, leaves, count);
  SetGeometry(q.axis.unit, q.axis.length, q.axis.p0, q.axis.p1);
  q.radius = c.radius;
  q.mask = mask;
  q.reach = BoxOf(q.axis.p0, q.axis.p1, std::fabs(c.radius));
  bool found = false;
  if (mask != 0) {
    if (gridded) {
      PrefetchLeaves(CollisionWorld, leaves, count);
      for (std::uint32_t i = 0; i < count && !found; ++i)
        found = q.VisitRun(FindRun(CollisionWorld, leaves[i].key));
    } else {
      found = q.Visit({0, 0, CollisionWorld.gridSize});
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
