// Entities: depth and parallax, life in the entity list (destroy, purge,
// subtrees, attach and detach), the per-frame update and the entity natives.
#include "WorldFixture.h"

namespace worldtest {
namespace {

using fixture::world::kDestroyCount;
using namespace fixture::world;

using EntityTest = WorldFixture;

// Both cuts go toward zero. 1.0625 gives factor 1.0 and 62.5 thousandths, so key 62; -0.25 gives
// -0.2 and not -0.3. 0.2f lies a little above 0.2, so the rest of -0.25 falls just short of -50
// and the key is -49. 1.055f is stored a little below 1.055, hence 54 and not 55.
TEST_F(EntityTest, DepthFactorIsZCutToTenthsAndKeyTheThousandthsLeft) {
  struct Case {
    float z;
    float factor;
    std::int32_t key;
  } cases[] = {
      {1.0625f, 1.0f, 62}, {0.75f, 0.7f, 50}, {1.055f, 1.0f, 54}, {1.5f, 1.5f, 0},
      {-0.25f, -0.2f, -49}, {0.0f, 0.0f, 0}, {2.0019f, 2.0f, 1},
  };
  for (const Case& c : cases) {
    KEntityPtr e = Make("ClassEntity", "e", {0, 0, c.z});
    e->RefreshDepth();
    EXPECT_EQ(e->depthFactor, c.factor) << c.z;
    EXPECT_EQ(e->depthKey, c.key) << c.z;
  }
  // Through a parent: the world z is 0.5 + 0.25.
  KEntityPtr parent = Make("ClassEntity", "p", {0, 0, 0.5f});
  KEntityPtr child = Make("ClassEntity", "c", {0, 0, 0.25f});
  // Attaching leaves the local z at 0.25; the parent's 0.5 is added when the depth is refreshed,
  // so the pair is the one for 0.75.
  ASSERT_TRUE(parent->Attach(KObjectPtr(child.Get())));
  child->RefreshDepth();
  EXPECT_EQ(child->depthFactor, 0.7f);
  EXPECT_EQ(child->depthKey, 50);
}

// One entity taken through depths again and again, with the pair overwritten
// by hand between two refreshes at the same depth and its parent moved under
// it: each refresh gives the pair of the depth it sees.
TEST_F(EntityTest, DepthPairFollowsEveryChangeOfDepthOrPair) {
  KEntityPtr parent = Make("ClassEntity", "p", {0, 0, 0});
  KEntityPtr e = Make("ClassEntity", "e", {0, 0, 1.0625f});
  struct Step {
    float z;
    bool overwrite;  // set the pair by hand before refreshing
    float factor;
    std::int32_t key;
  } steps[] = {
      {1.0625f, false, 1.0f, 62}, {1.0625f, false, 1.0f, 62}, {1.0625f, true, 1.0f, 62},
      {0.75f, false, 0.7f, 50},   {0.75f, true, 0.7f, 50},    {1.0625f, false, 1.0f, 62},
      {-0.25f, false, -0.2f, -49}, {-0.25f, false, -0.2f, -49},
  };
  for (const Step& s : steps) {
    e->Position()[2] = s.z;
    // At z 1.0625 the factor written by hand, 1.0, is already right and only the key 99 is wrong;
    // at 0.75 both are wrong. A refresh that skips its work when z is unchanged must therefore
    // compare the whole pair.
    if (s.overwrite) {
      e->depthFactor = 1.0f;
      e->depthKey = 99;
      e->RefreshDepth();
    }
    // After an overwrite this is the second refresh in a row, so it finds depth and pair already
    // matching and must leave them as they are.
    e->RefreshDepth();
    EXPECT_EQ(e->depthFactor, s.factor) << s.z;
    EXPECT_EQ(e->depthKey, s.key) << s.z;
  }
  // Same local z, parent moved: the world z is 0.5 + 0.25, then 0 + 0.25.
  e->Position()[2] = 0.25f;
  ASSERT_TRUE(parent->Attach(KObjectPtr(e.Get())));
  parent->Position()[2] = 0.5f;
  e->RefreshDepth();
  EXPECT_EQ(e->depthFactor, 0.7f);
  EXPECT_EQ(e->depthKey, 50);
  // Only the parent moves here and the child's own z stays 0.25, so a refresh that looked at the
  // local z alone would keep the old pair.
  parent->Position()[2] = 0.0f;
  e->RefreshDepth();
  // 0.2f lies a little above 0.2, so 250 - 1000 * 0.2f falls just short of 50.
  EXPECT_EQ(e->depthFactor, 0.2f);
  EXPECT_EQ(e->depthKey, 49);
}

// The shift is the distance from the parallax origin times the depth factor less one: x is 10 + 6
// * 0.5 = 13 and y is 6 + 8 * 0.5 = 10. The origin is a global read at the time of the call, so
// each part sets it first.
TEST_F(EntityTest, RenderPositionFollowsParallax) {
  parallaxOrigin = {4, -2, 0};
  KEntityPtr deep = Make("ClassEntity", "deep", {10, 6, 1.5f});
  deep->Init();
  EXPECT_TRUE(deep->parallax);
  KVec3 r;
  deep->GetRenderPosition(r);
  EXPECT_FLOAT_EQ(r.x, 10 + (10 - 4) * 0.5f);
  EXPECT_FLOAT_EQ(r.y, 6 + (6 + 2) * 0.5f);
  EXPECT_FLOAT_EQ(r.z, 0.5f);

  parallaxOrigin = {0, 0, 0};
  KEntityPtr far = Make("ClassEntity", "far", {10, 0, 1.5f});
  far->Init();
  far->GetRenderPosition(r);
  EXPECT_FLOAT_EQ(r.x, 15.0f);

  parallaxOrigin = {100, 50, 0};
  KEntityPtr flat = Make("ClassEntity", "flat", {3, 4, 0});
  flat->Init();
  flat->GetRenderPosition(r);
  // Depth 0 is a case of its own: the result is origin plus position, 100 + 3. The formula used
  // for the other depths would give 3 + (3 - 100) * -1 = 100.
  EXPECT_EQ(r.x, 103.0f);  // depth 0 keeps its offset from the origin
  EXPECT_EQ(r.y, 54.0f);
  EXPECT_EQ(r.z, -1.0f);
}

// The depth factor decides whether an entity lies in the plane of play: z
// from 1.0 up to 1.1 loses parallax, and z just below 1.0 (factor 0.9) keeps it.
TEST_F(EntityTest, PlaneOfPlayIsDecidedByTheDepthFactor) {
  // The origin is well away from x = 10 so that a wrong shift shows: scaling by the raw z of 1.05
  // would give 10 - 40 * 0.05 = 8.
  parallaxOrigin = {50, 0, 0};
  struct Case {
    float z;
    bool parallax;
  } cases[] = {{1.0f, false}, {1.05f, false}, {1.0999f, false}, {0.9999995f, true}, {1.1f, true}};
  for (const Case& c : cases) {
    KEntityPtr e = Make("ClassEntity", "e", {10, 0, c.z});
    e->Init();
    EXPECT_EQ(bool(e->parallax), c.parallax) << c.z;
    if (!c.parallax) {
      KVec3 r;
      e->GetRenderPosition(r);
      EXPECT_EQ(r.x, 10.0f);
      // Without parallax the thousandths still reach the render z, which keeps entities in the
      // plane apart in depth: z 1.0999 has key 99 and renders at 0.099.
      EXPECT_FLOAT_EQ(r.z, static_cast<float>(e->depthKey) * 0.001f);
    }
  }
}

// The accessor is the instance's variable itself, white from construction.
TEST_F(EntityTest, ColorAccessorIsTheScriptVariable) {
  KEntityPtr e = Make("ClassEntity", "e");
  ASSERT_TRUE(e);
  EXPECT_EQ(reinterpret_cast<std::byte*>(e->Color()), Data(*e) + entity.color);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(e->Color()[i], 1.0f) << i;
  // Written through the accessor and read back from the instance's raw bytes, which shows that
  // there is no second copy to keep in step.
  e->Color()[3] = 0.5f;
  float rgba[4];
  std::memcpy(rgba, Data(*e) + entity.color, sizeof rgba);
  EXPECT_EQ(rgba[3], 0.5f);
}

TEST_F(EntityTest, InitPutsTopLevelEntitiesAtTheFrontOfTheList) {
  KEntityPtr a = Make("ClassEntity", "a");
  KEntityPtr b = Make("ChildEntity", "b");
  KEntityPtr c = Make("ClassEntity", "c");
  // Attached before either Init, so the child is initialised through its parent.
  ASSERT_TRUE(b->Attach(KObjectPtr(c.Get())));
  a->Init();
  b->Init();  // initialises c first; c has a parent and stays out
  EXPECT_EQ(ListOrder(), (std::vector<KEntity*>{b.Get(), a.Get()}));
  // Pushing an entity that is already listed moves it to the front; the count stays 2.
  KEntityList.PushFront(a);
  EXPECT_EQ(ListOrder(), (std::vector<KEntity*>{a.Get(), b.Get()}));
  EXPECT_EQ(KEntityList.Count(), 2u);
  EXPECT_EQ(GetVec3(*a, entity.color).x, 1.0f);
}

TEST_F(EntityTest, DestroyedEntityStaysListedUntilThePurge) {
  KEntityPtr a = Make("ClassEntity", "a");
  KEntityPtr b = Make("ClassEntity", "b");
  a->Init();
  b->Init();
  a->Destroy();
  // The second call must do nothing, or the script's OnDestroy would run twice.
  a->Destroy();
  EXPECT_EQ(Global(kDestroyCount), 1);  // OnDestroy runs once
  EXPECT_TRUE(a->scriptPaused);
  EXPECT_EQ(KEntityList.Count(), 2u);
  // Destroy only marks the entity, so the handle works until here. The purge frees it although the
  // test still holds a KEntityPtr: such a handle does not keep its entity alive.
  PurgeDestroyedEntities();
  EXPECT_FALSE(a.IsAlive());
  EXPECT_EQ(ListOrder(), (std::vector<KEntity*>{b.Get()}));
  PurgeDestroyedEntities();
  EXPECT_EQ(KEntityList.Count(), 1u);
}

TEST_F(EntityTest, DestroyingAParentDestroysItsSubtreeIntoTheList) {
  KEntityPtr root = Make("ClassEntity", "root");
  KEntityPtr c1 = Make("ClassEntity", "c1");
  KEntityPtr c2 = Make("ChildEntity", "c2");
  KEntityPtr g = Make("ClassEntity", "g");
  ASSERT_TRUE(c1->Attach(KObjectPtr(g.Get())));
  ASSERT_TRUE(root->Attach(KObjectPtr(c1.Get())));
  ASSERT_TRUE(root->Attach(KObjectPtr(c2.Get())));
  root->Init();
  // Only the root is listed while the subtree hangs together. Destroying it detaches each
  // descendant and lists it, and from the list the purge can free all four.
  ASSERT_EQ(KEntityList.Count(), 1u);
  root->Destroy();
  EXPECT_EQ(Global(kDestroyCount), 4);
  for (const KEntityPtr& e : {root, c1, c2, g}) {
    EXPECT_TRUE(e->destroyed);
    EXPECT_FALSE(e->GetParent());
    EXPECT_TRUE(KEntityListType::IsIn(e.Get(), &KEntityList));
  }
  EXPECT_EQ(root->ChildCount(), 0u);
  PurgeDestroyedEntities();
  for (const KEntityPtr& e : {root, c1, c2, g}) EXPECT_FALSE(e.IsAlive());
  EXPECT_EQ(KEntityList.Count(), 0u);
}

TEST_F(EntityTest, AttachRefusalLeavesTheChildWhereItWas) {
  KEntityPtr parent = Make("ClassEntity", "parent");
  KEntityPtr first = Make("ClassEntity", "same");
  KEntityPtr second = Make("ClassEntity", "same");
  KEntityPtr unnamed = Make("ClassEntity", "");
  KObjectPtr part = MakePart("part");
  for (const KEntityPtr& e : {parent, first, second, unnamed}) e->Init();
  ASSERT_TRUE(parent->Attach(KObjectPtr(first.Get())));
  // Taken after the one attach that succeeds, so every refusal below is measured against this
  // order.
  const std::vector<KEntity*> before = ListOrder();

  // A plain object, a duplicate name, an unnamed entity, the parent itself.
  EXPECT_FALSE(parent->Attach(part));
  EXPECT_FALSE(parent->Attach(KObjectPtr(second.Get())));
  EXPECT_FALSE(parent->Attach(KObjectPtr(unnamed.Get())));
  // Accepting this would close a loop, since first is already a child of parent.
  EXPECT_FALSE(first->Attach(KObjectPtr(parent.Get())));
  EXPECT_FALSE(parent->Attach(KObjectPtr()));
  EXPECT_EQ(ListOrder(), before);
  EXPECT_FALSE(second->GetParent());
  EXPECT_EQ(parent->ChildCount(), 1u);

  // A destroyed child is refused as well.
  second->SetName("other");
  // The new name removes the clash with first, so being destroyed is the only reason left for the
  // refusal.
  second->Destroy();
  EXPECT_FALSE(parent->Attach(KObjectPtr(second.Get())));
  PurgeDestroyedEntities();
  EXPECT_FALSE(second.IsAlive());
}

TEST_F(EntityTest, DetachMovesTheChildToTheFrontOfTheList) {
  KEntityPtr parent = Make("ClassEntity", "parent");
  KEntityPtr other = Make("ClassEntity", "other");
  KEntityPtr child = Make("ClassEntity", "child");
  ASSERT_TRUE(parent->Attach(KObjectPtr(child.Get())));
  parent->Init();
  other->Init();
  // A refused detach must leave the child with its real parent; the next call relies on that.
  EXPECT_FALSE(other->Detach(KObjectPtr(child.Get())));  // not its child
  EXPECT_TRUE(parent->Detach(KObjectPtr(child.Get())));
  // The two Init calls gave other, parent; the child, unlisted while it had a parent, now goes in
  // front of both.
  EXPECT_EQ(ListOrder(), (std::vector<KEntity*>{child.Get(), other.Get(), parent.Get()}));
  EXPECT_FALSE(child->GetParent());
}

TEST_F(EntityTest, UpdateRunsTheScriptUnlessStaticOrPaused) {
  KEntityPtr moving = Make("ClassEntity", "moving");
  KEntityPtr still = Make("ClassEntity", "still", {5, 5, 1.0f});
  KEntityPtr child = Make("ClassEntity", "child");
  // Set before Init, after which isStatic is expected to hold the same choice.
  SetInt(*still, entity.bStatic, 1);
  ASSERT_TRUE(still->Attach(KObjectPtr(child.Get())));
  moving->Init();
  still->Init();
  ASSERT_TRUE(still->isStatic);
  ASSERT_FALSE(still->parallax);
  for (int i = 0; i < 3; ++i) {
    moving->Update(0.1f);
    still->Update(0.1f);
  }
  EXPECT_EQ(Int(*moving, entity.ticks), 3);
  EXPECT_EQ(Int(*still, entity.ticks), 0);
  // A static entity skips its own script but still passes the update on, so the child counts all 3
  // frames.
  EXPECT_EQ(Int(*child, entity.ticks), 3);  // children still update

  moving->PauseScript();
  moving->Update(0.1f);
  EXPECT_EQ(Int(*moving, entity.ticks), 3);
  // SetActive(true) also ends a script pause: the paused frame added nothing and this one takes
  // the count from 3 to 4.
  moving->SetActive(true);
  moving->Update(0.1f);
  EXPECT_EQ(Int(*moving, entity.ticks), 4);
  moving->Destroy();
  // The entity is destroyed but not yet purged, so the call is valid and must not run the script.
  moving->Update(0.1f);
  EXPECT_EQ(Int(*moving, entity.ticks), 4);
}

TEST_F(EntityTest, TaggedChildFollowsItsParentsAttachmentPoint) {
  KEntityPtr parent = Make("ClassEntity", "parent", {100, 0, 1});
  KEntityPtr child = Make("ClassEntity", "child", {7, 8, 9});
  // The tag names the parent's point to follow, and the child's own position is overwritten with
  // that point on update.
  SetString(*child, entity.tag, "Hand");
  ASSERT_TRUE(parent->Attach(KObjectPtr(child.Get())));
  parent->Init();
  parent->Update(0.1f);
  // A plain entity has no points: (0, 0, 0).
  EXPECT_EQ(GetVec3(*child, entity.position), (KVec3{0, 0, 0}));
  EXPECT_EQ(child->lastPosition, (KVec3{0, 0, 0}));
  float x, y;
  child->GetWorldPosition2D(x, y);
  // Parent x 100 plus the point's 0; had the child kept its own x of 7, this would be 107.
  EXPECT_EQ(x, 100.0f);
}

TEST_F(EntityTest, StatusNativesActOnTheirOwnerAndRefuseOtherOwners) {
  KEntityPtr e = Make("ClassEntity", "e");
  KEntityPtr child = Make("ClassEntity", "child");
  ASSERT_TRUE(e->Attach(KObjectPtr(child.Get())));
  e->Init();
  // Pause and resume reach the whole subtree, while the destroy called on the child below leaves
  // its parent alone, hence a count of 1.
  Call(*e, kSlotPause);
  EXPECT_TRUE(e->scriptPaused);
  EXPECT_TRUE(child->scriptPaused);
  Call(*e, kSlotResume);
  EXPECT_FALSE(child->scriptPaused);
  Call(*child, kSlotDestroy);
  EXPECT_TRUE(child->destroyed);
  EXPECT_EQ(Global(kDestroyCount), 1);

  KObjectPtr part = MakePart("part");
  SetVec3(*part, entity.point, {1, 2, 3});
  // The part's class has the same natives but the part is no entity, so each call must log and
  // return without touching the object or its point.
  for (std::uint32_t slot : {kSlotPause, kSlotResume, kSlotDestroy, kSlotAttachmentPoint}) Call(*part, slot);
  EXPECT_TRUE(part.IsAlive());
  EXPECT_EQ(GetVec3(*part, entity.point), (KVec3{1, 2, 3}));
  EXPECT_NE(LogText().find("Native 80: the calling object is not an entity."), std::string::npos);
  EXPECT_NE(LogText().find("Native 92: the calling object is not an entity."), std::string::npos);
}

TEST_F(EntityTest, AttachmentPointNativeWritesThePoint) {
  KEntityPtr e = Make("ClassEntity", "e");
  // A start value other than zero, so that the zeros read back must have been written by the
  // native.
  SetVec3(*e, entity.point, {1, 2, 3});
  SetString(*e, entity.query, "Hand");
  Call(*e, kSlotAttachmentPoint);
  EXPECT_EQ(GetVec3(*e, entity.point), (KVec3{0, 0, 0}));
}

TEST_F(EntityTest, NameNativesFindChildrenAndTopLevelEntities) {
  KEntityPtr older = Make("ClassEntity", "twin");
  KEntityPtr newer = Make("ChildEntity", "twin");
  KEntityPtr seeker = Make("ClassEntity", "seeker");
  KEntityPtr kid = Make("ClassEntity", "kid");
  ASSERT_TRUE(seeker->Attach(KObjectPtr(kid.Get())));
  // Top-level entities may share a name, unlike the children of one parent, so the order of these
  // two calls decides which twin is found.
  older->Init();
  newer->Init();
  seeker->Init();

  SetString(*seeker, entity.query, "twin");
  Call(*seeker, kSlotFindEntity);
  EXPECT_EQ(Ref(*seeker), ReferenceOf(*newer));  // the one added last lies nearer the head
  SetString(*seeker, entity.query, "kid");
  Call(*seeker, kSlotFindEntity);
  // A failed search writes 0 over the earlier result instead of leaving the old reference in
  // place.
  EXPECT_EQ(Ref(*seeker), 0u);  // children are not in the list
  Call(*seeker, kSlotFindChild);
  EXPECT_EQ(Ref(*seeker), ReferenceOf(*kid));
  SetString(*seeker, entity.query, "nobody");
  Call(*seeker, kSlotFindChild);
  EXPECT_EQ(Ref(*seeker), 0u);

  // The reference counts: the found object's thread is held by "Ref".
  SetString(*seeker, entity.query, "kid");
  // Ref is 0 at this point, so the count does not yet include a hold from the script variable.
  const std::int32_t before = HeaderOf(kid->Instance().Get())->refCount;
  Call(*seeker, kSlotFindChild);
  EXPECT_EQ(HeaderOf(kid->Instance().Get())->refCount, before + 1);
  // Storing the same object again must release the old hold as it takes the new one; otherwise the
  // count would reach before + 2.
  Call(*seeker, kSlotFindChild);
  EXPECT_EQ(HeaderOf(kid->Instance().Get())->refCount, before + 1);
}

TEST_F(EntityTest, DestroyAllEntitiesEmptiesTheListWithoutOnDestroy) {
  DestroyAllEntities();  // empty: nothing
  KEntityPtr a = Make("ClassEntity", "a");
  KEntityPtr b = Make("ClassEntity", "b");
  KEntityPtr c = Make("ClassEntity", "c");
  ASSERT_TRUE(b->Attach(KObjectPtr(c.Get())));
  a->Init();
  b->Init();
  DestroyAllEntities();
  EXPECT_EQ(KEntityList.Count(), 0u);
  // Gone at once, with no purge in between.
  EXPECT_FALSE(a.IsAlive());
  EXPECT_FALSE(c.IsAlive());  // with its parent
  EXPECT_EQ(Global(kDestroyCount), 0);
}

TEST_F(EntityTest, EntitiesEnterTheSceneAndFollowIt) {
  // Halves go 1000, 500, 250, and 250 is below the minimum of 300, so the leaves are 500 wide. The
  // point (-400, 300) falls in the leaf from -500 to 0 in x and 0 to 500 in y.
  KSceneTree tree(2000, 300);
  KEntityPtr e = Make("ClassEntity", "e", {-400, 300, 1});
  KEntityPtr child = Make("ClassEntity", "child", {10, 10, 1});
  ASSERT_TRUE(e->Attach(KObjectPtr(child.Get())));
  e->Init();
  e->SetSceneRecursive(&tree);
  ASSERT_NE(e->cell, nullptr);
  EXPECT_TRUE(e->cell->leaf);
  EXPECT_LE(e->cell->min.x, -400.0f);
  EXPECT_GE(e->cell->max.x, -400.0f);
  SetVec3(*e, entity.position, {400, -300, 1});
  e->Update(0.1f);
  EXPECT_LE(e->cell->min.x, 400.0f);
  EXPECT_GE(e->cell->max.y, -300.0f);
  e->Destroy();
  // Destroy takes the whole subtree out of the scene at once, without waiting for the purge.
  EXPECT_EQ(e->cell, nullptr);
  EXPECT_EQ(e->sceneTree, nullptr);
  EXPECT_EQ(child->cell, nullptr);
  // The destroyed entities are still listed; this frees them while the tree exists.
  DestroyAllEntities();
}

}  // namespace
}  // namespace worldtest
