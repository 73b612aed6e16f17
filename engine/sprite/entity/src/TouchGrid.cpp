#include "TouchGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

#include "kengine/script/Thread.h"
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
  KVec2 lo, hi;
  std::uint32_t slot;  // the sprite's Record
};

// A list order no entity has: orders only go down from 0.
constexpr std::int64_t kUnlisted = INT64_MAX;

// What a walk needs of a sprite before it reads the sprite itself: its place
// in KEntityList, known as of a version of the list, and where its volume,
// script thread and list neighbour lie, so that all of a walk's misses are
// started together. The addresses are only fetched ahead, never read
// through: one gone stale costs a wasted fetch.
struct alignas(64) Record {
  KSprite* sprite = nullptr;
  std::int64_t order = kUnlisted;  // in KEntityList as of `seen`, or kUnlisted
  std::uint64_t seen = ~std::uint64_t{0};  // entityListVersion when order was read
  const void* volume = nullptr;
  const void* thread = nullptr;
  const void* next = nullptr;  // the next entity of the list as of `seen`
  // The thread's instance data and function table, for the sprite's own walk.
  const std::byte* data = nullptr;
  const void* const* table = nullptr;
};
static_assert(sizeof(Record) == 64, "one cache line a sprite");

// The cells by key, in one open-addressed array: a lookup lands on the
// cell's own slot instead of following a bucket to a node. Cells are never
// taken out one by one (only all at once), so probing needs no tombstones.
class CellTable {
 public:
  std::vector<Entry>* Find(std::uint64_t key) {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
      Cell& c = slots_[i];
      if (!c.used) return nullptr;
      if (c.key == key) return &c.entries;
    }
  }
  std::vector<Entry>& operator[](std::uint64_t key) {
    if (std::vector<Entry>* found = Find(key)) return *found;
    // At most half full, so every probe ends at a free slot.
    if (2 * (used_ + 1) > slots_.size()) Grow();
    std::size_t i = Home(key);
    while (slots_[i].used) i = (i + 1) & mask_;
    ++used_;
    slots_[i].used = true;
    slots_[i].key = key;
    return slots_[i].entries;
  }
  void clear() {
    slots_.clear();
    used_ = 0;
    mask_ = 0;
    shift_ = 64;
  }

 private:
  struct Cell {
    std::uint64_t key = 0;
    std::vector<Entry> entries;
    bool used = false;
  };
  std::size_t Home(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void Grow() {
    std::vector<Cell> old = std::move(slots_);
    const std::size_t size = old.empty() ? 64 : 2 * old.size();
    slots_ = std::vector<Cell>(size);
    mask_ = size - 1;
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(size));
    for (Cell& c : old) {
      if (!c.used) continue;
      std::size_t i = Home(c.key);
      while (slots_[i].used) i = (i + 1) & mask_;
      slots_[i] = std::move(c);
    }
  }
  std::vector<Cell> slots_;
  std::size_t used_ = 0;
  std::size_t mask_ = 0;
  unsigned shift_ = 64;
};

struct Ordered {
  std::int64_t order;
  KSprite* sprite;
};

struct Grid {
  CellTable cells;
  std::vector<std::uint32_t> everywhere;
  // By slot; sprites keep theirs while filed, wherever they move.
  std::vector<Record> records;
  std::vector<std::uint32_t> freeSlots;
  // Scratch of TouchCandidates, which events never re-enter.
  std::vector<std::uint32_t> found;
  std::vector<Ordered> ordered;
  std::size_t filed = 0;  // sprites in cells or everywhere
  // Where a thread's own stack lies in it, taken from a live thread.
  std::ptrdiff_t stackAt = 0;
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

void Erase(std::vector<std::uint32_t>& list, std::uint32_t slot) {
  const auto it = std::find(list.begin(), list.end(), slot);
  if (it == list.end()) return;
  *it = list.back();
  list.pop_back();
}

void Erase(std::vector<Entry>& list, std::uint32_t slot) {
  const auto it = std::find_if(list.begin(), list.end(), [slot](const Entry& e) { return e.slot == slot; });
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

// Takes the sprite out of its cells; it keeps its record.
void Unfile(KSprite& s) {
  Grid& g = TheGrid();
  const std::uint32_t slot = s.touch.slot;
  switch (s.touch.place.state) {
    case KSprite::TouchPlace::kCells:
      ForEachCell(s.touch.place, [&](std::uint64_t key) {
        if (std::vector<Entry>* cell = g.cells.Find(key)) Erase(*cell, slot);
      });
      break;
    case KSprite::TouchPlace::kEverywhere: Erase(g.everywhere, slot); break;
    default: return;
  }
  s.touch.place = {};
}

void ReleaseSlot(KSprite& s) {
  Grid& g = TheGrid();
  if (s.touch.slot == UINT32_MAX) return;
  g.records[s.touch.slot] = {};
  g.freeSlots.push_back(s.touch.slot);
  s.touch.slot = UINT32_MAX;
  // Cells stay made while sprites come and go; once the last sprite has gone
  // (a level unloaded), the cells of its area go too.
  if (--g.filed == 0) {
    g.cells.clear();
    g.everywhere.clear();
    g.records.clear();
    g.freeSlots.clear();
  }
}

Record& RecordOf(KSprite& s) {
  Grid& g = TheGrid();
  if (s.touch.slot == UINT32_MAX) {
    if (g.freeSlots.empty()) {
      s.touch.slot = static_cast<std::uint32_t>(g.records.size());
      g.records.emplace_back();
    } else {
      s.touch.slot = g.freeSlots.back();
      g.freeSlots.pop_back();
    }
    ++g.filed;
    g.records[s.touch.slot].sprite = &s;
  }
  return g.records[s.touch.slot];
}

}  // namespace

void PlaceInTouchGrid(KSprite& s) {
  // An object whose class is not a sprite class is no candidate of any walk.
  const KSprite::TouchPlace place = AsSprite(&s) == &s ? PlaceOf(s) : KSprite::TouchPlace{};
  if (place.state == KSprite::TouchPlace::kNone) {
    RemoveFromTouchGrid(s);
    return;
  }
  Record& record = RecordOf(s);
  record.volume = s.mainVolume.get();
  const Script::KThread* thread = s.Instance().Get();
  record.thread = thread;
  if (thread != nullptr)
    TheGrid().stackAt = reinterpret_cast<const std::byte*>(&thread->ownStack) - reinterpret_cast<const std::byte*>(thread);
  record.data = thread != nullptr ? thread->instance : nullptr;
  record.table = thread != nullptr ? reinterpret_cast<const void* const*>(thread->functionTable.data()) : nullptr;
  if (Same(place, s.touch.place)) {
    // The same cells; the walks also narrow by the bounds themselves.
    if (place.state == KSprite::TouchPlace::kCells && !SameBounds(place, s.touch.place)) {
      Grid& g = TheGrid();
      ForEachCell(place, [&](std::uint64_t key) {
        for (Entry& e : g.cells[key])
          if (e.slot == s.touch.slot) {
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
  const std::uint32_t slot = s.touch.slot;
  if (place.state == KSprite::TouchPlace::kCells) {
    ForEachCell(place, [&](std::uint64_t key) { g.cells[key].push_back({place.lo, place.hi, slot}); });
  } else {
    g.everywhere.push_back(slot);
  }
  s.touch.place = place;
  ++touchGridVersion;
}

void RemoveFromTouchGrid(KSprite& s) {
  if (s.touch.slot == UINT32_MAX) return;
  Unfile(s);
  ReleaseSlot(s);
  ++touchGridVersion;
}

void FetchOwnAhead(const KSprite& s, std::int32_t functionSlot) {
  // The sprite's own words the walk reads, spread over the object; the
  // walk counts a handle to it in its header.
  __builtin_prefetch(&s, 1);
  __builtin_prefetch(&s.Instance());
  __builtin_prefetch(&s.mainVolume);
  __builtin_prefetch(&s.compoundVolumes);
  __builtin_prefetch(&s.Vars());
  if (s.touch.slot == UINT32_MAX) return;
  Grid& g = TheGrid();
  const Record& r = g.records[s.touch.slot];
  if (r.thread == nullptr) return;
  // A call reads the first 128 bytes of the thread it runs on, and its
  // first event on an empty stack writes the stack's words after them.
  const auto* thread = static_cast<const std::byte*>(r.thread);
  __builtin_prefetch(thread);
  __builtin_prefetch(thread + 64);
  __builtin_prefetch(thread + 127);
  __builtin_prefetch(thread + g.stackAt, 1);
  __builtin_prefetch(thread + g.stackAt + sizeof(Script::KScriptStack) - 1, 1);
  const SpriteVars& vars = s.Vars();
  if (r.data != nullptr && vars.touchWalls >= 0) __builtin_prefetch(r.data + vars.touchWalls);
  if (r.table != nullptr && functionSlot >= 0) __builtin_prefetch(r.table + functionSlot);
  // And the entries of its cells, which its walk scans first.
  if (s.touch.place.state != KSprite::TouchPlace::kCells) return;
  ForEachCell(s.touch.place, [&](std::uint64_t key) {
    if (const std::vector<Entry>* cell = g.cells.Find(key)) __builtin_prefetch(cell->data());
  });
}

bool TouchCandidates(const KSprite& s, std::vector<KSprite*>& out) {
  out.clear();
  if (s.touch.place.state != KSprite::TouchPlace::kCells) return false;
  Grid& g = TheGrid();
  const KSprite::TouchPlace& own = s.touch.place;
  const std::uint32_t self = s.touch.slot;
  // Only the grid's own entries are read here.
  std::vector<std::uint32_t>& found = g.found;
  found.clear();
  ForEachCell(own, [&](std::uint64_t key) {
    const std::vector<Entry>* cell = g.cells.Find(key);
    if (cell == nullptr) return;
    for (const Entry& e : *cell)
      // Bounds apart: no volume of the one can reach a volume of the other.
      if (Overlap(e.lo, e.hi, own.lo, own.hi) && e.slot != self) found.push_back(e.slot);
  });
  for (std::uint32_t slot : g.everywhere)
    if (slot != self) found.push_back(slot);
  // Everything the walk reads of the sprites found is asked for at once, so
  // that their misses overlap instead of following one another.
  for (std::uint32_t slot : found) {
    const Record& r = g.records[slot];
    const KSprite* other = r.sprite;
    __builtin_prefetch(&other->Instance());
    __builtin_prefetch(&other->listLink);
    __builtin_prefetch(&other->scriptPaused);
    __builtin_prefetch(&other->mainVolume);
    __builtin_prefetch(&other->compoundVolumes);
    if (r.volume != nullptr) {
      __builtin_prefetch(r.volume);
      __builtin_prefetch(static_cast<const std::byte*>(r.volume) + sizeof(BoundingVolume) + 15);
    }
    // The thread's header, instance and counts: the first 48 bytes, in one
    // line or two. An event counts a reference in the header.
    if (r.thread != nullptr) {
      __builtin_prefetch(r.thread, 1);
      __builtin_prefetch(static_cast<const std::byte*>(r.thread) + 47, 1);
    }
    // The walk holds the next entity while an event runs.
    __builtin_prefetch(r.next, 1);
  }
  // Only what the walk of the list would meet: sprites of KEntityList, in
  // its order. A sprite over several cells is found once per cell. The
  // records know the order as long as the list has not changed since.
  std::vector<Ordered>& ordered = g.ordered;
  ordered.clear();
  for (std::uint32_t slot : found) {
    Record& r = g.records[slot];
    if (r.seen != entityListVersion) {
      r.order = r.sprite->listLink.list == &KEntityList ? r.sprite->listOrder : kUnlisted;
      r.next = r.sprite->listLink.next.Get();
      r.seen = entityListVersion;
    }
    if (r.order != kUnlisted) ordered.push_back({r.order, r.sprite});
  }
  std::sort(ordered.begin(), ordered.end(), [](const Ordered& a, const Ordered& b) { return a.order < b.order; });
  KSprite* last = nullptr;
  for (const Ordered& o : ordered)
    if (o.sprite != last) out.push_back(last = o.sprite);
  return true;
}

}  // namespace KEngine::sprite
