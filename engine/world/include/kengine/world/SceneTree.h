// The scene quadtree: a loose quadtree over the plane of play that holds the
// level's entities, so that collection and picking visit only nearby cells.
// Every cell exists from the start; objects move between cells as they are
// inserted again. Each placement puts the object first in its cell's list; an
// object that stays in its cell is only stamped, and the list is put in that
// order when the cell is visited, so a frame costs nothing in cells off screen.
#pragma once
#include <cstdint>
#include <memory>

#include "kengine/core/KArray.h"
#include "kengine/render/Camera.h"
#include "kengine/world/SceneObject.h"

namespace KEngine {

class KSceneTree;

class KSceneVisitor {
 public:
  virtual ~KSceneVisitor() = default;
  // Reads the cell's object list itself.
  virtual void Visit(KSceneTree* cell) = 0;
};

class KSceneTree {
 public:
  // A root of side `size` centred on the origin, split while the half side is
  // at least minHalf.
  KSceneTree(float size, float minHalf);
  KSceneTree(const KSceneTree&) = delete;
  KSceneTree& operator=(const KSceneTree&) = delete;
  virtual ~KSceneTree();

  // False for a null object, one whose radius exceeds the half side or whose
  // centre lies outside this cell's square (borders inside).
  virtual bool Insert(const KSceneObjectPtr& object);
  // Insert from the root; a refused object stays where it was.
  virtual bool Update(const KSceneObjectPtr& object);
  // Takes the object out of whichever cell holds it.
  virtual bool Remove(const KSceneObjectPtr& object);
  // Parents before children, children 0 to 3, each visited when its loose
  // square passes the test, with its object list put in order first.
  virtual void VisitAll(KSceneVisitor& visitor);
  virtual void VisitPoint(const KVec2& point, KSceneVisitor& visitor);
  virtual void VisitSegment(const KVec2& from, const KVec2& to, KSceneVisitor& visitor);
  virtual void VisitCircle(const KVec2& centre, float radius, KSceneVisitor& visitor);
  virtual void VisitRect(const KVec2& min, const KVec2& max, KSceneVisitor& visitor);

  KSceneTree* root;
  std::uint8_t leaf = 1;
  float half = 0.0f;
  KVec2 min, max;
  KVec2 looseMin, looseMax;
  // Child k: the quarter at min + ((k & 1) ? half : 0, (k & 2) ? half : 0).
  std::unique_ptr<KSceneTree> children[4];
  SceneObjectList objects;
  // The cell this one is a child of; null at the root.
  KSceneTree* parent = nullptr;
  // The square cut to its ancestors' squares: rounding of an odd size can
  // leave a child's far edge just outside its parent's, where the descent
  // from the root never comes.
  KVec2 reachMin, reachMax;
  // An object sitting here stays put while its radius is above this (and
  // at most the half): every child refuses it. Infinite when no radius
  // keeps it (a missing child).
  float keepRadiusAbove = 0.0f;

  // Update for an object through its own cell when the object's copy of what
  // the cell keeps says it stays put: stamped as Update would, and true.
  // False, with nothing done, when the cell's Update has to decide.
  static bool StaysPut(KSceneObject& object);

  // Orders the object list latest placement first, as though each placement
  // had moved its object to the front. Read `objects` only after this.
  void PutInOrder();

 private:
  KSceneTree(KSceneTree* parentCell, const KVec2& cellMin, const KVec2& cellMax, float minHalf);
  void Build(float minHalf);
  bool InsertAt(KSceneObject* object, const KVec3& centre, float radius);
  // Where the descent from the root for this centre and radius passes: the
  // lowest of this cell and its ancestors whose reach holds the centre
  // strictly inside, with a half of at least the radius, else the root.
  KSceneTree* DescentFrom(const KVec3& centre, float radius);
};

// The current level's tree; null between levels. The game sets it.
extern KSceneTree* levelRoot;

// A screen rectangle in pixels.
struct KViewport {
  std::int32_t x, y, width, height;
};

// The entities of `root` under the screen point, nearest first: output holds
// a handle to each, and the result is their count. 0 with the output left
// alone for a camera of another projection, an empty viewport or no root.
std::uint32_t ScenePick(KSceneTree* root, const Camera& camera, const KViewport& viewport, const KVec2& point,
                        KArray<KSceneObjectPtr>& output);

// A sort record: the key in the first two bytes, then the index.
struct KSortRecord {
  std::uint16_t key;
  std::uint16_t pad;
  std::uint32_t index;
};
static_assert(sizeof(KSortRecord) == 8);

// Stable ascending sort by key, four 4-bit passes. Up to 10240 records it
// uses a static scratch buffer (not reentrant), beyond that a heap one.
void RadixSort16(KSortRecord* records, std::uint32_t n);
inline constexpr std::uint32_t kRadixScratchRecords = 10240;
// How many sorts took their scratch from the heap (for tests and benchmarks).
extern std::uint32_t radixHeapSorts;

}  // namespace KEngine
