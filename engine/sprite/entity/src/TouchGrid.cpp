#include "TouchGrid.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "kengine/sprite/Sprite.h"
#include "kengine/world/EntityList.h"

namespace KEngine::sprite {

std::uint64_t touchGridVersion = 0;

namespace {

constexpr float kCellSize = 64.0f;
// A sprite spread over more cells is tested by every walk instead.
constexpr std::int64_t kMaxCells = 16;
// Cell indices stay well inside 32 bits.
constexpr float kFar = 1.0e9f;

// A sprite in a cell, with its bounds at hand so that a walk passes the
// sprites out of reach without reading them.
struct Entry {
  KSprite* sprite;
  KVec2 lo, hi;
};

struct Ordered {
  std::int64_t order;
  KSprite* sprite;
};

struct Grid {
  std::unordered_map<std::uint64_t, std::vector<Entry>> cells;
  std::vector<KSprite*> everywhere;
  // Scratch of TouchCandidates, which events never re-enter.
  std::vector<KSprite*> found;
  std::vector<Ordered> ordered;
  std::size_t filed = 0;  // sprites in cells or everywhere
};

// Never destroyed: sprites may be torn down after static destruction.
Grid& TheGrid() {
  union Holder {
    Holder() : grid() {}
    ~Holder() {}
    Grid grid;
  };
  static Holder holder;
  return holder.grid;
}

std::uint64_t Key(std::int32_t x, std::int32_t y) {
  return (std::uint64_t{static_cast<std::uint32_t>(x)} << 32) | static_cast<std::uint32_t>(y);
}

void Erase(std::vector<KSprite*>& list, KSprite* sprite) {
  const auto it = std::find(list.begin(), list.end(), sprite);
  if (it == list.end()) return;
  *it = list.back();
  list.pop_back();
}

void Erase(std::vector<Entry>& list, KSprite* sprite) {
  const auto it = std::find_if(list.begin(), list.end(), [sprite](const Entry& e) { return e.sprite == sprite; });
  if (it == list.end()) return;
  *it = list.back();
  list.pop_back();
}

bool Overlap(const KVec2& alo, const KVec2& ahi, const KVec2& blo, const KVec2& bhi) {
  return alo.x <= bhi.x && blo.x <= ahi.x && alo.y <= bhi.y && blo.y <= ahi.y;
}

template <class F>
void ForEachCell(const KSprite::TouchPlace& p, F&& f) {
  for (std::int32_t y = p.y0; y <= p.y1; ++y)
    for (std::int32_t x = p.x0; x <= p.x1; ++x) f(Key(x, y));
}

// Where the sprite's volumes put it.
KSprite::TouchPlace PlaceOf(const KSprite& s) {
  KSprite::TouchPlace place;
  KVec2 lo, hi;
  bool any = false;
  auto add = [&](const BoundingVolume* v) {
    if (v == nullptr || place.state == KSprite::TouchPlace::kEverywhere) return;
    KVec2 a, b;
    if (!v->WorldBounds(a, b)) {
      place.state = KSprite::TouchPlace::kEverywhere;
      return;
    }
    lo = any ? KVec2{std::min(lo.x, a.x), std::min(lo.y, a.y)} : a;
    hi = any ? KVec2{std::max(hi.x, b.x), std::max(hi.y, b.y)} : b;
    any = true;
  };
  add(s.mainVolume.get());
  for (const auto& v : s.compoundVolumes) add(v.get());
  if (place.state == KSprite::TouchPlace::kEverywhere || !any) return place;
  if (!(lo.x > -kFar && lo.y > -kFar && hi.x < kFar && hi.y < kFar)) {
    place.state = KSprite::TouchPlace::kEverywhere;
    return place;
  }
  place.lo = lo;
  place.hi = hi;
  place.x0 = static_cast<std::int32_t>(std::floor(lo.x / kCellSize));
  place.y0 = static_cast<std::int32_t>(std::floor(lo.y / kCellSize));
  place.x1 = static_cast<std::int32_t>(std::floor(hi.x / kCellSize));
  place.y1 = static_cast<std::int32_t>(std::floor(hi.y / kCellSize));
  const std::int64_t cells = (std::int64_t{place.x1} - place.x0 + 1) * (std::int64_t{place.y1} - place.y0 + 1);
  place.state = cells > kMaxCells ? KSprite::TouchPlace::kEverywhere : KSprite::TouchPlace::kCells;
  return place;
}

bool SameBounds(const KSprite::TouchPlace& a, const KSprite::TouchPlace& b) {
  return a.lo == b.lo && a.hi == b.hi;
}

bool Same(const KSprite::TouchPlace& a, const KSprite::TouchPlace& b) {
  if (a.state != b.state) return false;
  if (a.state != KSprite::TouchPlace::kCells) return true;
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

void Unfile(KSprite& s) {
  Grid& g = TheGrid();
  switch (s.touch.place.state) {
    case KSprite::TouchPlace::kCells:
      ForEachCell(s.touch.place, [&](std::uint64_t key) {
        const auto it = g.cells.find(key);
        if (it != g.cells.end()) Erase(it->second, &s);
      });
      break;
    case KSprite::TouchPlace::kEverywhere: Erase(g.everywhere, &s); break;
    default: return;
  }
  s.touch.place = {};
  // Cells stay made while sprites come and go; once the last sprite has gone
  // (a level unloaded), the cells of its area go too.
  if (--g.filed == 0) g.cells.clear();
}

}  // namespace

void PlaceInTouchGrid(KSprite& s) {
  // An object whose class is not a sprite class is no candidate of any walk.
  const KSprite::TouchPlace place = AsSprite(&s) == &s ? PlaceOf(s) : KSprite::TouchPlace{};
  if (Same(place, s.touch.place)) {
    // The same cells; the walks also narrow by the bounds themselves.
    if (place.state == KSprite::TouchPlace::kCells && !SameBounds(place, s.touch.place)) {
      Grid& g = TheGrid();
      ForEachCell(place, [&](std::uint64_t key) {
        for (Entry& e : g.cells[key])
          if (e.sprite == &s) {
            e.lo = place.lo;
            e.hi = place.hi;
          }
      });
      s.touch.place = place;
      ++touchGridVersion;
    }
    return;
  }
  Unfile(s);
  Grid& g = TheGrid();
  if (place.state == KSprite::TouchPlace::kCells) {
    ForEachCell(place, [&](std::uint64_t key) { g.cells[key].push_back({&s, place.lo, place.hi}); });
  } else if (place.state == KSprite::TouchPlace::kEverywhere) {
    g.everywhere.push_back(&s);
  }
  if (place.state != KSprite::TouchPlace::kNone) ++g.filed;
  s.touch.place = place;
  ++touchGridVersion;
}

void RemoveFromTouchGrid(KSprite& s) {
  if (s.touch.place.state == KSprite::TouchPlace::kNone) return;
  Unfile(s);
  ++touchGridVersion;
}

bool TouchCandidates(const KSprite& s, std::vector<KSprite*>& out) {
  out.clear();
  if (s.touch.place.state != KSprite::TouchPlace::kCells) return false;
  Grid& g = TheGrid();
  const KSprite::TouchPlace& own = s.touch.place;
  // Only the grid's own entries are read here; the sprites found are fetched
  // all at once before any of them is looked at, so that their misses overlap
  // instead of following one another.
  std::vector<KSprite*>& found = g.found;
  found.clear();
  ForEachCell(own, [&](std::uint64_t key) {
    const auto it = g.cells.find(key);
    if (it == g.cells.end()) return;
    for (const Entry& e : it->second)
      // Bounds apart: no volume of the one can reach a volume of the other.
      if (Overlap(e.lo, e.hi, own.lo, own.hi) && e.sprite != &s) found.push_back(e.sprite);
  });
  for (KSprite* other : found) {
    __builtin_prefetch(&other->Instance());
    __builtin_prefetch(&other->listLink);
    __builtin_prefetch(&other->mainVolume);
  }
  for (KSprite* other : g.everywhere)
    if (other != &s) found.push_back(other);
  // Only what the walk of the list would meet: sprites of KEntityList, in
  // its order. A sprite over several cells is found once per cell.
  std::vector<Ordered>& ordered = g.ordered;
  ordered.clear();
  for (KSprite* other : found)
    if (other->listLink.list == &KEntityList) ordered.push_back({other->listOrder, other});
  std::sort(ordered.begin(), ordered.end(), [](const Ordered& a, const Ordered& b) { return a.order < b.order; });
  KSprite* last = nullptr;
  for (const Ordered& o : ordered)
    if (o.sprite != last) out.push_back(last = o.sprite);
  return true;
}

}  // namespace KEngine::sprite
