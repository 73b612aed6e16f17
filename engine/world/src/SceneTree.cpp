#include "kengine/world/SceneTree.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace KEngine {

KSceneTree* levelRoot = nullptr;

namespace {

// Stamps placements across every tree; 64 bits never wrap in a session.
std::uint64_t placements = 0;

// Whether the object's cell would place it there again from the root: a
// centre strictly inside the cell's reach shares no edge with a sibling, so
// the descent has one way down, through the cells that hold the centre (see
// DescentFrom), and the radius is one this cell takes but none of its
// children. A NaN fails every test.
bool Keeps(const KSceneObject& o, const KVec3& c, float r) {
  return c.x > o.keepMin.x && c.x < o.keepMax.x && c.y > o.keepMin.y && c.y < o.keepMax.y && r <= o.keepRadiusUpTo &&
         r > o.keepRadiusAbove;
}

}  // namespace

KSceneTree::KSceneTree(float size, float minHalf) : root(this) {
  const float h = size / 2.0f;
  min = {-h, -h};
  max = {h, h};
  reachMin = min;
  reachMax = max;
  Build(minHalf);
}

KSceneTree::KSceneTree(KSceneTree* parentCell, const KVec2& cellMin, const KVec2& cellMax, float minHalf)
    : root(parentCell->root), min(cellMin), max(cellMax), parent(parentCell) {
  reachMin = {std::max(min.x, parent->reachMin.x), std::max(min.y, parent->reachMin.y)};
  reachMax = {std::min(max.x, parent->reachMax.x), std::min(max.y, parent->reachMax.y)};
  Build(minHalf);
}

void KSceneTree::Build(float minHalf) {
  half = (max.x - min.x) / 2.0f;
  looseMin = {min.x - half, min.y - half};
  looseMax = {max.x + half, max.y + half};
  keepRadiusAbove = -INFINITY;
  if (!(half >= minHalf)) return;
  leaf = 0;
  for (int k = 0; k < 4; ++k) {
    const KVec2 cmin{min.x + ((k & 1) ? half : 0.0f), min.y + ((k & 2) ? half : 0.0f)};
    // A child that cannot be allocated stays null.
    children[k].reset(new (std::nothrow) KSceneTree(this, cmin, KVec2{cmin.x + half, cmin.y + half}, minHalf));
  }
  // A split cell keeps an object only when every child refuses its radius.
  for (const auto& child : children)
    keepRadiusAbove = child ? std::max(keepRadiusAbove, child->half) : INFINITY;
}

KSceneTree::~KSceneTree() {
  for (auto& child : children) child.reset();
  // Objects must not keep pointing at a cell that is gone.
  while (KSceneObject* o = objects.Head().Alive()) {
    o->cell = nullptr;
    objects.Remove(KSceneObjectPtr(o));
  }
}

bool KSceneTree::InsertAt(KSceneObject* object, const KVec3& c, float r) {
  if (r > half || !(c.x >= min.x && c.x <= max.x && c.y >= min.y && c.y <= max.y)) return false;
  if (!leaf) {
    // Every object is placed again each frame, so go straight to the first
    // child in order 0 to 3 whose square can hold the centre: children share
    // their edges exactly (child 0's maximum is child 1's and child 2's
    // minimum) and a centre on an edge belongs to the lower child. Should it
    // refuse (radius, a child that was never made), the ordered offer decides.
    // Child 0's maximum is worked out as min + half (see Build): the same
    // sum here spares a read of that child when the centre goes elsewhere.
    if (children[0]) {
      const int k = (c.x > min.x + half ? 1 : 0) | (c.y > min.y + half ? 2 : 0);
      if (children[k] && children[k]->InsertAt(object, c, r)) return true;
    }
    for (auto& child : children)
      if (child && child->InsertAt(object, c, r)) return true;
  }
  object->cell = this;
  object->placedAt = ++placements;
  object->keepMin = reachMin;
  object->keepMax = reachMax;
  object->keepRadiusAbove = keepRadiusAbove;
  object->keepRadiusUpTo = half;
  objects.PushFront(KSceneObjectPtr(object));
  return true;
}

void KSceneTree::PutInOrder() {
  // Pushes already at the front need nothing; an object that stayed put was
  // only stamped, and in a steady frame the stamps keep the list's order, so
  // this is mostly one pass that finds the list in order.
  std::uint64_t last = UINT64_MAX;
  bool ordered = true;
  for (KSceneObject* o = objects.Head().Get(); o != nullptr; o = o->sceneLink.next.Get()) {
    if (!o->IsAlive()) return;  // its owner takes it out; leave the order alone
    if (o->placedAt > last) ordered = false;
    last = o->placedAt;
  }
  if (ordered) return;
  static std::vector<KSceneObject*> scratch;  // kept between calls: no allocation in a steady frame
  scratch.clear();
  for (KSceneObject* o = objects.Head().Get(); o != nullptr; o = o->sceneLink.next.Get()) scratch.push_back(o);
  std::sort(scratch.begin(), scratch.end(),
            [](const KSceneObject* a, const KSceneObject* b) { return a->placedAt < b->placedAt; });
  // Earliest first to the front leaves the latest at the head.
  for (KSceneObject* o : scratch) objects.PushFront(KSceneObjectPtr(o));
}

bool KSceneTree::Insert(const KSceneObjectPtr& handle) {
  KSceneObject* o = handle.Alive();
  if (o == nullptr) return false;
  KVec3 c;
  float r;
  o->GetCenter(c);
  o->GetRadius(r);
  return InsertAt(o, c, r);
}

bool KSceneTree::Update(const KSceneObjectPtr& handle) {
  KSceneObject* o = handle.Alive();
  KSceneTree* cell = o ? o->cell : nullptr;
  if (cell != nullptr && cell->root == root) {
    KVec3 c;
    float r;
    o->GetCenter(c);
    o->GetRadius(r);
    if (Keeps(*o, c, r)) {
      // Insert from the root would come down to this very cell and push the
      // object to the front of its list: the stamp stands for that push until
      // the cell is visited.
      o->placedAt = ++placements;
      return true;
    }
    return cell->DescentFrom(c, r)->InsertAt(o, c, r);
  }
  return root->Insert(handle);
}

KSceneTree* KSceneTree::DescentFrom(const KVec3& c, float r) {
  // A centre strictly inside a cell's reach is strictly inside one child of
  // each of its ancestors, off every shared edge (a child's near edge is its
  // parent's min + half, the very sum the descent compares with), so the
  // descent from the root takes that child first; its half is no smaller
  // than this cell's, so it accepts the radius too. The descent thus reaches
  // this cell, and starting here skips the cold cells above. A NaN fails
  // every test: the root decides.
  for (KSceneTree* a = this; a != nullptr; a = a->parent)
    if (c.x > a->reachMin.x && c.x < a->reachMax.x && c.y > a->reachMin.y && c.y < a->reachMax.y && r <= a->half)
      return a;
  return root;
}

bool KSceneTree::StaysPut(KSceneObject& o) {
  if (o.cell == nullptr || !o.IsAlive()) return false;
  KVec3 c;
  float r;
  o.GetCenter(c);
  o.GetRadius(r);
  if (!Keeps(o, c, r)) return false;
  o.placedAt = ++placements;
  return true;
}

bool KSceneTree::Remove(const KSceneObjectPtr& handle) {
  KSceneObject* o = handle.Alive();
  if (o == nullptr || o->cell == nullptr) return false;
  o->cell->objects.Remove(handle);
  o->cell = nullptr;
  return true;
}

namespace {

template <class Test>
void Walk(KSceneTree* cell, KSceneVisitor& visitor, const Test& test) {
  if (!test(*cell)) return;
  cell->PutInOrder();
  visitor.Visit(cell);
  if (cell->leaf) return;
  for (auto& child : cell->children)
    if (child) Walk(child.get(), visitor, test);
}

// Clips A-B against the loose square's sides in turn; true when some part survives.
bool SegmentInLoose(const KSceneTree& c, KVec2 a, KVec2 b) {
  struct Side {
    int axis;
    float sign, bound;
  };
  const Side sides[4] = {{0, 1.0f, c.looseMax.x}, {0, -1.0f, c.looseMin.x}, {1, 1.0f, c.looseMax.y},
                         {1, -1.0f, c.looseMin.y}};
  for (const Side& s : sides) {
    const float da = s.sign * ((s.axis ? a.y : a.x) - s.bound);
    const float db = s.sign * ((s.axis ? b.y : b.x) - s.bound);
    if (da > 0.0f && db > 0.0f) return false;
    if (da <= 0.0f && db <= 0.0f) continue;
    if (da > 0.0f) {
      const float t = da / (da - db);
      a = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    } else {
      const float t = db / (db - da);
      b = {b.x + (a.x - b.x) * t, b.y + (a.y - b.y) * t};
    }
  }
  return true;
}

}  // namespace

void KSceneTree::VisitAll(KSceneVisitor& visitor) {
  Walk(this, visitor, [](const KSceneTree&) { return true; });
}

void KSceneTree::VisitPoint(const KVec2& p, KSceneVisitor& visitor) {
  Walk(this, visitor, [&p](const KSceneTree& c) {
    return c.looseMin.x <= p.x && p.x <= c.looseMax.x && c.looseMin.y <= p.y && p.y <= c.looseMax.y;
  });
}

void KSceneTree::VisitSegment(const KVec2& from, const KVec2& to, KSceneVisitor& visitor) {
  Walk(this, visitor, [&](const KSceneTree& c) { return SegmentInLoose(c, from, to); });
}

void KSceneTree::VisitCircle(const KVec2& centre, float radius, KSceneVisitor& visitor) {
  Walk(this, visitor, [&](const KSceneTree& c) {
    const float dx = std::max({c.looseMin.x - centre.x, 0.0f, centre.x - c.looseMax.x});
    const float dy = std::max({c.looseMin.y - centre.y, 0.0f, centre.y - c.looseMax.y});
    return dx * dx + dy * dy <= radius * radius;
  });
}

void KSceneTree::VisitRect(const KVec2& lo, const KVec2& hi, KSceneVisitor& visitor) {
  Walk(this, visitor, [&](const KSceneTree& c) {
    return c.looseMin.x <= hi.x && lo.x <= c.looseMax.x && c.looseMin.y <= hi.y && lo.y <= c.looseMax.y;
  });
}

}  // namespace KEngine
