// The collision world: the level's solid geometry as one-sided 2D segments in
// the plane of play (y up). A segment from p0 to p1 faces n = (d.y, -d.x); a
// movement is stopped only when it crosses from the front to the back. Leftward
// segments within 45 degrees of horizontal are platforms (they face up) and are
// joined end to end into chains that a KSurfaceWalker slides along.
#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "kengine/core/KArray.h"
#include "kengine/core/Vector.h"

namespace KEngine {

// Storage for the arrays that queries read at random places: aligned to cache
// lines; from 2 MiB up aligned to huge pages and the kernel is asked to back
// it with them, so that such a read does not also miss the address
// translation cache.
void* AllocQueryStorage(std::size_t bytes);
void FreeQueryStorage(void* memory, std::size_t bytes) noexcept;
template <class T>
struct QueryStorage {
  using value_type = T;
  QueryStorage() = default;
  template <class U>
  QueryStorage(const QueryStorage<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocQueryStorage(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreeQueryStorage(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const QueryStorage<U>&) const noexcept {
    return true;
  }
};

struct PlatformLink {
  std::uint32_t index = 0;    // own index in the links array; a dynamic slot's index
  std::uint32_t version = 0;  // 0 static; 1 or more for a dynamic slot's link
  std::uint8_t hasNext = 0;
  std::uint8_t hasPrevious = 0;
  KVec2 left;
  KVec2 direction;  // unit, from the left end to the right end
  float length = 0.0f;
};

struct CollisionSegment {
  KVec2 p0;
  KVec2 p1;
  PlatformLink* link = nullptr;  // null for a wall
  // Kept with the ends so that a query does not normalise again.
  KVec2 unit;  // normalised (p1 - p0), zero for a point
  float length = 0.0f;
};

struct DynamicSegment {
  KVec2 p0;
  KVec2 p1;
  PlatformLink* link = nullptr;  // owned by the slot; null until it first becomes a platform
  std::uint8_t inUse = 0;
  std::uint8_t isPlatform = 0;
  // False from AllocDynamicSegment until SetDynamicSegment: a fresh or reused
  // slot collides with nothing until its ends are given.
  std::uint8_t isSet = 0;
  KVec2 unit;
  float length = 0.0f;
};

struct PlatformRecord {
  std::uint8_t used = 0;
  std::uint32_t segment = 0;
  KVec2 left;
  KVec2 right;
};

// A static segment as the leaves hold it: only its ends, so that a leaf's run
// takes few cache lines. Unit, length and the platform test are worked out
// again from the ends with the very arithmetic of the build.
struct FiledSegment {
  KVec2 p0;
  KVec2 p1;
};
inline constexpr std::uint32_t kNoLink = 0xFFFFFFFFu;
inline constexpr std::uint32_t kLeavesPerBlock = 64;

// A leaf that holds segments: its run of the filed array. Leaves are keyed by
// their place in the tree's depth-first order.
struct CollisionLeaf {
  std::uint64_t key = 0;
  std::uint32_t first = 0;
  std::uint32_t count = 0;  // 0 marks a free slot of the table
};

class CollisionCell {
 public:
  CollisionCell() = default;
  CollisionCell(const CollisionCell&) = delete;
  CollisionCell& operator=(const CollisionCell&) = delete;
  virtual ~CollisionCell();

  // The cell becomes an empty leaf.
  void Reset();

  std::uint8_t leaf = 1;
  KVec2 min;
  KVec2 max;
};

// The split cells of the quadtree are never made: every cell of one depth
// splits alike, so the leaves form a regular grid. Each leaf's segments are
// one run of copies; a leaf is found through a table indexed by its place
// while that table is no larger than the segments call for, else through a
// hash table of the leaves that hold segments. Memory follows the segments,
// not the level's area.
class CollisionWorldState : public CollisionCell {
 public:
  ~CollisionWorldState() override;

  std::uint8_t building = 0;
  KArray<CollisionSegment> segments;
  KArray<PlatformLink> links;
  KArray<DynamicSegment> dynamicSegments;
  KArray<PlatformRecord> platforms;  // read during a build only; its storage waits for the next
  // gridSize x gridSize leaves; column and row bounds (min, max of each).
  std::uint32_t gridSize = 0;
  std::vector<KVec2> columns;
  std::vector<KVec2> rows;
  // gridSize over the span of the columns and of the rows.
  float columnScale = 0.0f, rowScale = 0.0f;
  // The largest magnitude of the bounds' coordinates.
  float boundsScale = 0.0f;
  // Where leaves are few for the segments, their runs are found by place in
  // tree order. Mostly through two small tables: where each block of
  // kLeavesPerBlock leaves starts (one more entry than blocks), and each
  // leaf's end counted from its block's start in one byte, a block's ends
  // filling one cache line. Small enough to stay cached while a frame walks
  // other data; taken when no block holds more than 255 copies.
  std::vector<std::uint32_t> blockStarts;
  std::vector<std::uint8_t, QueryStorage<std::uint8_t>> leafEnds;
  // Otherwise a table of where each leaf's run starts (one more entry than
  // leaves); where leaves are many for the segments, a hash table of the
  // leaves that hold segments (open addressing, a power of two long).
  std::vector<std::uint32_t, QueryStorage<std::uint32_t>> leafStarts;
  std::vector<CollisionLeaf> leaves;
  std::vector<FiledSegment, QueryStorage<FiledSegment>> filed;
  // Beside filed: each copy's index into the links, kNoLink for a wall. Read
  // only when a query asks for the link it met.
  std::vector<std::uint32_t> filedLinks;
};

// The one collision world, rebuilt for each level.
extern CollisionWorldState CollisionWorld;

// The capsule bounding volume of a sprite: world ends are rotate(a) + position
// and rotate(b) + position.
struct CollisionCapsule {
  KVec2 position;
  float sine = 0.0f;
  float cosine = 1.0f;
  KVec2 a;
  KVec2 b;
  float radius = 0.0f;
};

// CollideCapsule mask bits.
inline constexpr std::uint32_t kCollidePlatforms = 1;
inline constexpr std::uint32_t kCollideWalls = 2;

struct KSurfaceWalker {
  std::uint8_t onSurface = 0;
  std::uint32_t linkIndex = 0;
  std::uint32_t version = 0;  // 0 a static link, else the dynamic slot link's version
  float distanceAlong = 0.0f;
  float x = 0.0f;
  float y = 0.0f;

  // Falls by delta unless on a surface; lands on the first platform crossed.
  // True when on a surface afterwards.
  static bool MoveInAir(KSurfaceWalker& walker, const KVec2& delta);
  // Slides along the chain; passes at most one link boundary per call.
  static void MoveAlong(KSurfaceWalker& walker, float distance);
};

bool BeginCollisionBuild();
bool AddCollisionSegment(const KVec2& p0, const KVec2& p1, bool platformOnly);
void EndCollisionBuild();

std::int32_t AllocDynamicSegment();
void SetDynamicSegment(std::int32_t k, const KVec2& p0, const KVec2& p1);
void DisableDynamicSegment(std::int32_t k);
void FreeDynamicSegments();

// The crossing nearest to `from` on the way to `to`; hit := that point (or
// `to`). With platformsOnly only platforms count and the crossed one's link
// is stored into *link when link is given.
bool CollisionRayCast(const KVec2& from, const KVec2& to, KVec2* hit, KVec2* normal, bool platformsOnly,
                      PlatformLink** link);
// True when the capsule touches or crosses a segment that the mask selects;
// push := the direction that leads out. Push is left alone without a hit.
bool CollideCapsule(const CollisionCapsule& capsule, KVec2* push, std::uint32_t mask);

// Platform test shared by static and dynamic segments: -d.x above 0.707 for
// d = normalised (p1 - p0).
bool IsPlatformDirection(const KVec2& p0, const KVec2& p1);
inline bool IsPlatformUnit(const KVec2& d) { return -d.x > 0.707f; }

}  // namespace KEngine
