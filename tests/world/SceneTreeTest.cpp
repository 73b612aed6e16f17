// The scene quadtree: placement, visits against a brute-force oracle over
// every cell, picking order and the radix sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "kengine/world/SceneTree.h"

namespace {

using namespace KEngine;

class Ball final : public KSceneObject {
 public:
  Ball(KVec3 c, float r) : KSceneObject(nullptr, "ball"), centre(c), radius(r) {}
  void GetCenter(KVec3& out) override { out = centre; }
  void GetRadius(float& out) override { out = radius; }
  bool RayTest(const PickRay&, float& distance, KVec3&) override {
    distance = pickDistance;
    return pickDistance >= 0;
  }
  KVec3 centre;
  float radius;
  float pickDistance = -1;
};
using BallPtr = KUnknownPtr<Ball>;

BallPtr MakeBall(KVec3 c, float r) { return MakeManaged<Ball>(c, r); }
KSceneObjectPtr H(const BallPtr& b) { return KSceneObjectPtr(b.Get()); }

class Recorder final : public KSceneVisitor {
 public:
  void Visit(KSceneTree* cell) override { cells.push_back(cell); }
  std::vector<KSceneTree*> cells;
};

// Each visited cell's object list, head first, as a visitor reads it.
class ListRecorder final : public KSceneVisitor {
 public:
  void Visit(KSceneTree* cell) override {
    auto& list = order[cell];
    for (KSceneObjectPtr o = cell->objects.Head(); o; SceneObjectList::Advance(o))
      list.push_back(static_cast<Ball*>(o.Get()));
  }
  std::map<KSceneTree*, std::vector<Ball*>> order;
};

void AllCells(KSceneTree* c, std::vector<KSceneTree*>& out) {
  out.push_back(c);
  for (auto& k : c->children)
    if (k) AllCells(k.get(), out);
}

TEST(SceneTree, CellsSplitWhileTheirHalfReachesMinHalf) {
  KSceneTree tree(1200, 300);
  EXPECT_FALSE(tree.leaf);
  EXPECT_EQ(tree.root, &tree);
  KSceneTree* child = tree.children[0].get();
  EXPECT_EQ(child->half, 300.0f);
  EXPECT_FALSE(child->leaf);
  EXPECT_TRUE(child->children[0]->leaf);
  EXPECT_EQ(child->children[0]->half, 150.0f);
  EXPECT_EQ(child->children[0]->root, &tree);
  // Child 1 is the high-x quarter, child 2 the high-y one.
  EXPECT_EQ(tree.children[1]->min, (KVec2{0, -600}));
  EXPECT_EQ(tree.children[2]->min, (KVec2{-600, 0}));
  EXPECT_EQ(tree.children[3]->looseMax, (KVec2{900, 900}));
}

TEST(SceneTree, InsertPlacesObjectsInTheSmallestFittingCell) {
  KSceneTree tree(1200, 300);
  BallPtr border = MakeBall({0, -300, 0}, 10);   // on the border of children 0 and 1
  BallPtr big = MakeBall({-300, -300, 0}, 200);  // above a grandchild's half, fits a child
  BallPtr huge = MakeBall({0, 0, 0}, 601);
  EXPECT_TRUE(tree.Insert(H(border)));
  EXPECT_EQ(border->cell, tree.children[0]->children[1].get());
  EXPECT_TRUE(tree.Insert(H(big)));
  EXPECT_EQ(big->cell, tree.children[0].get());
  EXPECT_FALSE(tree.Insert(H(huge)));
  EXPECT_EQ(huge->cell, nullptr);
  EXPECT_FALSE(tree.Insert(KSceneObjectPtr()));

  // Moved outside the root: it stays where it was.
  border->centre = {5000, 0, 0};
  EXPECT_FALSE(tree.Update(H(border)));
  EXPECT_EQ(border->cell, tree.children[0]->children[1].get());
  border->centre = {500, 500, 0};
  EXPECT_TRUE(tree.children[0]->Update(H(border)));
  EXPECT_EQ(border->cell, tree.children[3]->children[3].get());
  EXPECT_EQ(tree.children[3]->children[3]->objects.Count(), 1u);
  EXPECT_EQ(tree.children[0]->children[1]->objects.Count(), 0u);

  EXPECT_TRUE(tree.children[1]->Remove(H(border)));  // any cell removes it
  EXPECT_EQ(border->cell, nullptr);
  EXPECT_FALSE(tree.Remove(H(border)));
  // The tree lets go of its objects when it goes.
  {
    KSceneTree scratch(1000, 600);
    ASSERT_TRUE(scratch.Insert(H(big)));
  }
  EXPECT_EQ(big->cell, nullptr);
}

// The placement rule walked cell by cell: offer the object to the children
// in order 0 to 3, the first whose square holds the centre (edges included)
// and whose half takes the radius keeps it; else this cell does.
KSceneTree* OraclePlace(KSceneTree* cell, const KVec3& c, float r) {
  if (r > cell->half || !(c.x >= cell->min.x && c.x <= cell->max.x && c.y >= cell->min.y && c.y <= cell->max.y))
    return nullptr;
  if (!cell->leaf)
    for (auto& child : cell->children)
      if (child)
        if (KSceneTree* found = OraclePlace(child.get(), c, r)) return found;
  return cell;
}

TEST(SceneTree, PlacementMatchesTheOrderedOfferOnEdgesCornersAndAtEveryRadius) {
  KSceneTree tree(2400, 300);  // cells of half 1200, 600, 300, then leaves of 150
  std::vector<float> lines;     // every cell edge of the tree and points beside them
  for (int i = -16; i <= 16; ++i) {
    const float edge = 75.0f * float(i);
    for (float e : {edge, std::nextafter(edge, -1e9f), std::nextafter(edge, 1e9f), edge + 20}) lines.push_back(e);
  }
  const float radii[] = {0, 10, 150, std::nextafter(150.0f, 1e9f), 300, 301, 600, 1200, 1201, std::nanf("")};
  std::mt19937 rng(5);
  std::uniform_int_distribution<std::size_t> pick(0, lines.size() - 1);
  for (int n = 0; n < 4000; ++n) {
    const KVec3 c{lines[pick(rng)], lines[pick(rng)], 0};
    const float r = radii[n % std::size(radii)];
    BallPtr b = MakeBall(c, r);
    KSceneTree* want = OraclePlace(&tree, c, r);
    EXPECT_EQ(tree.Insert(H(b)), want != nullptr);
    ASSERT_EQ(b->cell, want) << c.x << ", " << c.y << " r " << r;
    tree.Remove(H(b));
  }
  // A centre off every edge: NaN is placed nowhere.
  BallPtr lost = MakeBall({std::nanf(""), 0, 0}, 1);
  EXPECT_FALSE(tree.Insert(H(lost)));
  EXPECT_EQ(lost->cell, nullptr);
}

// Objects moved a little each frame, onto and beside cell edges and corners,
// now and then far across the tree, with radii at, just above and just below
// the halves of every depth: after every Update each sits where placing it
// from the root puts it, and every cell's list is in the order that pushing
// each updated object to the front of its cell gives.
void CheckUpdatesAgainstTheOracle(float size, float minHalf, unsigned seed) {
  SCOPED_TRACE(testing::Message() << "tree " << size << " / " << minHalf);
  KSceneTree tree(size, minHalf);
  std::vector<KSceneTree*> cells;
  AllCells(&tree, cells);
  std::set<float> edgeSet, halfSet;
  for (KSceneTree* c : cells) {
    edgeSet.insert({c->min.x, c->max.x, c->min.y, c->max.y});
    halfSet.insert(c->half);
  }
  const std::vector<float> edges(edgeSet.begin(), edgeSet.end());
  std::vector<float> radii{5};
  for (float h : halfSet)
    for (float r : {h, std::nextafter(h, 1e9f), std::nextafter(h, -1e9f)}) radii.push_back(r);
  const float extent = size / 2;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(-extent, extent), step(-40, 40), unit(0, 1);
  std::uniform_int_distribution<std::size_t> pickEdge(0, edges.size() - 1), pickRadius(0, radii.size() - 1);
  auto nearEdge = [&] {
    const float e = edges[pickEdge(rng)];
    const float u = unit(rng);
    return u < 0.6f ? e : std::nextafter(e, u < 0.8f ? -1e9f : 1e9f);
  };
  std::vector<BallPtr> balls;
  std::map<KSceneTree*, std::deque<Ball*>> model;
  for (int i = 0; i < 300; ++i) {
    balls.push_back(MakeBall({pos(rng), pos(rng), 0}, radii[i % 4]));
    ASSERT_TRUE(tree.Insert(H(balls.back())));
    model[balls.back()->cell].push_front(balls.back().Get());
  }
  for (int frame = 0; frame < 40; ++frame) {
    for (std::size_t i = 0; i < balls.size(); ++i) {
      Ball& b = *balls[i];
      const float u = unit(rng);
      bool outside = false;
      if (u < 0.08f) {
        b.centre.x = nearEdge();
      } else if (u < 0.14f) {
        b.centre.y = nearEdge();
      } else if (u < 0.18f) {
        b.centre = {nearEdge(), nearEdge(), 0};  // a corner or beside one
      } else if (u < 0.25f) {
        b.radius = radii[pickRadius(rng)];
      } else if (u < 0.29f) {
        b.centre = {pos(rng), pos(rng), 0};  // far across the tree
      } else if (u < 0.31f) {
        b.centre.x = size * 2;  // outside the root: it stays put
        outside = true;
      } else if (u < 0.85f) {
        b.centre.x = std::clamp(b.centre.x + step(rng), -extent, extent);
        b.centre.y = std::clamp(b.centre.y + step(rng), -extent, extent);
      }
      KSceneTree* before = b.cell;
      KSceneTree* want = OraclePlace(&tree, b.centre, b.radius);
      // Half the balls go the way an entity does: its own check first.
      const bool placed = (i % 2 == 1 && KSceneTree::StaysPut(b)) || b.cell->Update(H(balls[i]));
      EXPECT_EQ(placed, want != nullptr);
      ASSERT_EQ(b.cell, want ? want : before)
          << "frame " << frame << " ball " << i << " at " << b.centre.x << ", " << b.centre.y << " r " << b.radius;
      if (want) {
        auto& from = model[before];
        from.erase(std::find(from.begin(), from.end(), &b));
        model[want].push_front(&b);
      }
      if (outside) b.centre.x = 0;
      // A visit in mid-frame orders some cells early; later updates must still
      // come out as pushes to the front.
      if (unit(rng) < 0.05f) {
        Recorder r;
        tree.VisitPoint({pos(rng), pos(rng)}, r);
      }
    }
    ListRecorder lists;
    tree.VisitAll(lists);
    ASSERT_EQ(lists.order.size(), cells.size());
    for (KSceneTree* c : cells) {
      const auto& expected = model[c];
      ASSERT_EQ(lists.order[c], std::vector<Ball*>(expected.begin(), expected.end())) << "frame " << frame;
    }
  }
}

TEST(SceneTree, UpdatesKeepThePlacementAndListOrderOfAFreshInsert) {
  const struct {
    float size, minHalf;
  } trees[] = {
      {2400, 300},        // halves 1200, 600, 300, leaves of 150
      {4800, 75},         // six depths
      {2400.3f, 300},     // cell edges that are not round numbers
      {1000.1f, 31.7f},   // odd halves at every depth
  };
  unsigned seed = 11;
  for (const auto& t : trees) {
    CheckUpdatesAgainstTheOracle(t.size, t.minHalf, seed++);
    if (HasFatalFailure()) return;
  }
}

// The stay-put shortcut must serve every cell, also where rounding of an odd
// size leaves a child's far edge a hair outside its parent's: a small ball at
// the centre of any leaf that has not moved stays put without a new descent.
TEST(SceneTree, ABallThatHasNotMovedStaysPutInEveryLeafOfAnOddSizedTree) {
  for (const auto& [size, minHalf] : {std::pair{1000.1f, 31.7f}, std::pair{2400.3f, 300.0f}}) {
    KSceneTree tree(size, minHalf);
    std::vector<KSceneTree*> leaves, open{&tree};
    while (!open.empty()) {
      KSceneTree* c = open.back();
      open.pop_back();
      if (c->leaf) leaves.push_back(c);
      for (auto& child : c->children)
        if (child) open.push_back(child.get());
    }
    for (KSceneTree* leaf : leaves) {
      BallPtr b = MakeBall({(leaf->min.x + leaf->max.x) / 2, (leaf->min.y + leaf->max.y) / 2, 0}, 1);
      ASSERT_TRUE(tree.Insert(H(b)));
      ASSERT_EQ(b->cell, leaf);
      EXPECT_TRUE(KSceneTree::StaysPut(*b)) << "size " << size << ", leaf at " << leaf->min.x << ", " << leaf->min.y;
    }
  }
}

TEST(SceneTree, SegmentTouchingALooseCornerVisitsTheCell) {
  KSceneTree tree(400, 300);  // one leaf, loose square -400..400
  ASSERT_TRUE(tree.leaf);
  Recorder r;
  tree.VisitSegment({400, 400}, {500, 300 + 200}, r);
  EXPECT_EQ(r.cells.size(), 1u);
  Recorder miss;
  tree.VisitSegment({401, 400}, {500, 500}, miss);
  EXPECT_TRUE(miss.cells.empty());
}

// Independent tests in double precision over the loose square.
bool SegmentMeetsBox(double ax, double ay, double bx, double by, const KSceneTree& c) {
  double t0 = 0, t1 = 1;
  const double o[2] = {ax, ay}, d[2] = {bx - ax, by - ay};
  const double lo[2] = {c.looseMin.x, c.looseMin.y}, hi[2] = {c.looseMax.x, c.looseMax.y};
  for (int i = 0; i < 2; ++i) {
    if (d[i] == 0) {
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

TEST(SceneTree, VisitsReachExactlyTheCellsTheOracleSelects) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> pos(-5000, 5000), size(0, 1500), unit(0, 1);
  KSceneTree tree(10000, 300);
  std::vector<KSceneTree*> cells;
  AllCells(&tree, cells);
  std::vector<BallPtr> balls;
  for (int i = 0; i < 400; ++i) {
    balls.push_back(MakeBall({pos(rng), pos(rng), 0}, 300 * unit(rng)));
    ASSERT_TRUE(tree.Insert(H(balls.back())));
  }
  for (int q = 0; q < 200; ++q) {
    const KVec2 a{pos(rng), pos(rng)}, b{a.x + size(rng) - 750, a.y + size(rng) - 750};
    const float radius = size(rng) / 4;
    const KVec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)}, hi{std::max(a.x, b.x), std::max(a.y, b.y)};
    struct Query {
      std::function<void(KSceneVisitor&)> visit;
      std::function<bool(const KSceneTree&)> test;
      // The object lies in the query shape's reach.
      std::function<bool(const Ball&)> reaches;
    } queries[] = {
        {[&](KSceneVisitor& v) { tree.VisitAll(v); }, [](const KSceneTree&) { return true; },
         [](const Ball&) { return true; }},
        {[&](KSceneVisitor& v) { tree.VisitPoint(a, v); },
         [&](const KSceneTree& c) {
           return a.x >= c.looseMin.x && a.x <= c.looseMax.x && a.y >= c.looseMin.y && a.y <= c.looseMax.y;
         },
         [&](const Ball& o) { return std::hypot(o.centre.x - a.x, o.centre.y - a.y) <= o.radius; }},
        {[&](KSceneVisitor& v) { tree.VisitSegment(a, b, v); },
         [&](const KSceneTree& c) { return SegmentMeetsBox(a.x, a.y, b.x, b.y, c); },
         [&](const Ball& o) {
           const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
           double t = l2 == 0 ? 0 : ((o.centre.x - a.x) * dx + (o.centre.y - a.y) * dy) / l2;
           t = std::clamp(t, 0.0, 1.0);
           return std::hypot(o.centre.x - (a.x + dx * t), o.centre.y - (a.y + dy * t)) <= o.radius;
         }},
        {[&](KSceneVisitor& v) { tree.VisitCircle(a, radius, v); },
         [&](const KSceneTree& c) {
           const double dx = std::max({double{c.looseMin.x} - a.x, 0.0, double{a.x} - c.looseMax.x});
           const double dy = std::max({double{c.looseMin.y} - a.y, 0.0, double{a.y} - c.looseMax.y});
           return dx * dx + dy * dy <= double{radius} * radius;
         },
         [&](const Ball& o) { return std::hypot(o.centre.x - a.x, o.centre.y - a.y) <= o.radius + radius; }},
        {[&](KSceneVisitor& v) { tree.VisitRect(lo, hi, v); },
         [&](const KSceneTree& c) {
           return c.looseMin.x <= hi.x && lo.x <= c.looseMax.x && c.looseMin.y <= hi.y && lo.y <= c.looseMax.y;
         },
         [&](const Ball& o) {
           const float dx = std::max({lo.x - o.centre.x, 0.0f, o.centre.x - hi.x});
           const float dy = std::max({lo.y - o.centre.y, 0.0f, o.centre.y - hi.y});
           return std::hypot(dx, dy) <= o.radius;
         }},
    };
    for (std::size_t k = 0; k < std::size(queries); ++k) {
      Recorder r;
      queries[k].visit(r);
      // Oracle: every cell that passes with all of its ancestors, parents first.
      std::vector<KSceneTree*> expect;
      std::function<void(KSceneTree*)> walk = [&](KSceneTree* c) {
        if (!queries[k].test(*c)) return;
        expect.push_back(c);
        for (auto& child : c->children)
          if (child) walk(child.get());
      };
      walk(&tree);
      ASSERT_EQ(r.cells, expect) << "query " << q << " kind " << k;
      // Every object within reach sits in a visited cell.
      const std::set<KSceneTree*> seen(r.cells.begin(), r.cells.end());
      for (const BallPtr& o : balls) {
        if (queries[k].reaches(*o)) {
          EXPECT_TRUE(seen.count(o->cell)) << "query " << q << " kind " << k;
        }
      }
    }
  }
}

class PickTest : public ::testing::Test {
 protected:
  PickTest() {
    camera.projection = Camera::kOrthographic;
    camera.position = {0, 0, 10};
    camera.forward = {0, 0, -1};
    camera.up = {0, 1, 0};
    camera.nearDistance = 0.5f;
    camera.farDistance = 20;
    camera.orthoWidth = 100;
    camera.orthoHeight = 100;
  }
  Camera camera;
  KSceneTree tree{1200, 300};
};

TEST_F(PickTest, HitsComeNearestFirstAndPastTheEndLast) {
  // The point (75, 25) of a 100 x 100 viewport looks down at (25, 25); the pick segment is 20 long.
  BallPtr mid = MakeBall({25, 25, 0}, 5), nearest = MakeBall({20, 20, 0}, 5), beyond = MakeBall({30, 30, 0}, 5);
  BallPtr tieA = MakeBall({-200, 0, 0}, 5), tieB = MakeBall({26, 26, 0}, 5), away = MakeBall({-500, -500, 0}, 5);
  mid->pickDistance = 5;
  nearest->pickDistance = 2;
  beyond->pickDistance = 25;  // past the end: 81918 would wrap to 16382 and sort before 5
  tieB->pickDistance = 5;
  tieA->pickDistance = 5;
  away->pickDistance = 1;  // its cell lies off the segment
  for (const BallPtr& b : {beyond, mid, nearest, tieB, away}) tree.Insert(H(b));
  KArray<KSceneObjectPtr> out;
  EXPECT_EQ(ScenePick(&tree, camera, KViewport{0, 0, 100, 100}, {75, 25}, out), 4u);
  ASSERT_EQ(out.Count(), 4u);
  EXPECT_EQ(out[0].Get(), nearest.Get());
  // Equal keys keep the visiting order: the cell's list from its head (last inserted first).
  EXPECT_EQ(out[1].Get(), tieB.Get());
  EXPECT_EQ(out[2].Get(), mid.Get());
  EXPECT_EQ(out[3].Get(), beyond.Get());
  tree.Remove(H(tieB));
  tree.Remove(H(mid));
  tree.Remove(H(nearest));
  tree.Remove(H(beyond));
  tree.Remove(H(away));
}

TEST_F(PickTest, NoHitsWithoutAViewportOrWithAnotherProjection) {
  BallPtr b = MakeBall({0, 0, 0}, 5);
  b->pickDistance = 1;
  tree.Insert(H(b));
  KArray<KSceneObjectPtr> out;
  out.SetSize(1);
  out[0] = H(b);
  EXPECT_EQ(ScenePick(&tree, camera, KViewport{0, 0, 0, 100}, {0, 0}, out), 0u);
  EXPECT_EQ(ScenePick(&tree, camera, KViewport{0, 0, 100, 0}, {0, 0}, out), 0u);
  camera.projection = 2;
  EXPECT_EQ(ScenePick(&tree, camera, KViewport{0, 0, 100, 100}, {50, 50}, out), 0u);
  EXPECT_EQ(out.Count(), 1u);  // untouched
  camera.projection = Camera::kPerspective;
  camera.fieldOfView = 90;
  camera.nearDistance = 1;
  EXPECT_EQ(ScenePick(&tree, camera, KViewport{0, 0, 100, 100}, {50, 50}, out), 1u);
  EXPECT_EQ(out[0].Get(), b.Get());
  tree.Remove(H(b));
}

TEST(RadixSort16, SortsStablyByKeyAndTakesHeapScratchOnlyPastItsBuffer) {
  std::mt19937 rng(5);
  for (std::uint32_t n : {0u, 1u, 100u, 10240u, 10241u}) {
    std::vector<KSortRecord> records(n);
    for (std::uint32_t i = 0; i < n; ++i)
      records[i] = {static_cast<std::uint16_t>(rng() % (n < 200 ? 7 : 65536)), 0, i};
    std::vector<KSortRecord> expect = records;
    std::stable_sort(expect.begin(), expect.end(), [](auto& a, auto& b) { return a.key < b.key; });
    const std::uint32_t heapBefore = radixHeapSorts;
    RadixSort16(records.data(), n);
    EXPECT_EQ(radixHeapSorts - heapBefore, n > 10240 ? 1u : 0u) << n;
    for (std::uint32_t i = 0; i < n; ++i) {
      ASSERT_EQ(records[i].key, expect[i].key) << n << " at " << i;
      ASSERT_EQ(records[i].index, expect[i].index) << n << " at " << i;
    }
  }
}

}  // namespace
