/*
 * Exercises the growable array, the intrusive lists and the string list, mostly by watching
 * reference counts. Counted objects and shared strings act as probes: each container must take one
 * reference per place it stores, and give back exactly those when it shrinks, clears, removes or
 * goes out of scope. The expected counts therefore depend on every earlier statement in a test, so
 * inserting or reordering calls means recounting. Destruction counters live outside the objects,
 * so they can still be read after the objects are gone.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "kengine/core/KArray.h"
#include "kengine/core/KList.h"
#include "kengine/core/KString.h"
#include "kengine/core/Managed.h"
#include "kengine/core/StringList.h"

using namespace KEngine;

namespace {

// Reports its own destruction through a counter owned by the test, which must outlive the object.
// The pointer may be null, and then nothing is counted.
struct Counted : Managed {
  explicit Counted(int* d = nullptr) : destructions(d) {}
  ~Counted() override {
    if (destructions) ++*destructions;
  }
  int* destructions;
  KManagedListLink<Counted> siblings;
};

TEST(KArray, GrowsByWholeStepsAndNeverShrinksStorage) {
  KArray<int> a;
  // Capacity is rounded up to a multiple of the growth step: 33 elements with the default step of
  // 32 need two steps, 64. Below, 25 elements with a step of 10 give 30.
  a.SetSize(33);
  EXPECT_EQ(a.Capacity(), 64u);
  EXPECT_EQ(a.Count(), 33u);
  for (int v : a) EXPECT_EQ(v, 0);
  a.SetSize(2);
  EXPECT_EQ(a.Capacity(), 64u);
  // Only the new places 2 to 4 take the fill value 9; the surviving elements 0 and 1 keep their
  // zeros.
  a.SetSize(5, 9);
  EXPECT_EQ(a[4], 9);
  EXPECT_EQ(a[1], 0);
  KArray<int> steps(10);
  steps.SetSize(25);
  EXPECT_EQ(steps.Capacity(), 30u);
}

TEST(KArray, FreeOnANeverAllocatedArrayChangesNothing) {
  KArray<int> a;
  a.Free();
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(a.Capacity(), 0u);
}

TEST(KArray, ZeroGrowthStepIsRefused) {
  EXPECT_THROW(KArray<int>(0), std::invalid_argument);
  KArray<int> a;
  // The refused step must leave the old one in force, so the default of 32 is still there
  // afterwards.
  EXPECT_THROW(a.SetGrowthStep(0), std::invalid_argument);
  EXPECT_EQ(a.GrowthStep(), 32u);
}

TEST(KArray, HandlesMoveOnRelocationAndReleaseExactlyOnce) {
  int destructions = 0;
  {
    KArray<KUnknownPtr<Counted>> a(1);
    auto h = MakeManaged<Counted>(&destructions);
    a.SetSize(1, h);
    EXPECT_EQ(h->RefCount(), 2);
    a.SetSize(40);  // forty relocations with step 1
    EXPECT_EQ(h->RefCount(), 2);
    EXPECT_EQ(a[0].Get(), h.Get());
    a.SetSize(3, h);
    EXPECT_EQ(h->RefCount(), 2);  // growth did not fill: the count only shrank
    // Growing from 3 to 5 fills two new places, so the count goes from 2 to 4. Elements 1 and 2
    // stay null from the earlier growth without a fill.
    a.SetSize(5, h);
    EXPECT_EQ(h->RefCount(), 4);
    a.SetSize(1);  // drops exactly the four filled... and null ones
    EXPECT_EQ(h->RefCount(), 2);
    EXPECT_EQ(a.Capacity(), 40u);
    // From here the array's element 0 is the only owner, so Clear has to destroy the object, and
    // the array's own destructor must not do so again.
    h.Reset();
    EXPECT_EQ(destructions, 0);
    a.Clear();
    EXPECT_EQ(destructions, 1);
  }
  EXPECT_EQ(destructions, 1);
}

TEST(KArray, FillFromADestroyedObjectGivesNull) {
  int destructions = 0;
  KArray<KUnknownPtr<Counted>> a;
  auto h = MakeManaged<Counted>(&destructions);
  // An ordinary copy of a handle to a destroyed object becomes null, so CopyRaw is needed to get a
  // fill value that still points at it. SetSize must then store nulls, not the stale pointer.
  auto raw = KUnknownPtr<Counted>::CopyRaw(h);
  Destroy(h.Get());
  a.SetSize(2, raw);
  EXPECT_EQ(a[0].Get(), nullptr);
  EXPECT_EQ(a[1].Get(), nullptr);
}

TEST(KArray, StringsShareTheFillAndAreReleased) {
  KString fill("name");
  {
    KArray<KString> a;
    a.SetSize(3, fill);
    EXPECT_EQ(fill.RefCount(), 4);
    a.SetSize(100);
    EXPECT_EQ(fill.RefCount(), 4);
    EXPECT_TRUE(a[99].IsNull());
    // The fill argument refers into the array being resized. Shrinking to 4 leaves elements 0 to 2
    // sharing the text and element 3 null, so with the local string the count is still 4.
    a.SetSize(4, a[0]);  // fill with one of its own elements
    EXPECT_EQ(fill.RefCount(), 4);
  }
  EXPECT_EQ(fill.RefCount(), 1);
}

// Carries two links, so the list type has to name the one it threads through; ItemList uses link
// and leaves other alone. The items are not owned by the list and live on the test's stack.
struct Item {
  int id;
  KListLink<Item> link;
  KListLink<Item> other;
};
using ItemList = KList<Item, &Item::link>;

TEST(KList, PushUnlinksFromTheHoldingList) {
  Item a{1, {}, {}}, b{2, {}, {}}, c{3, {}, {}};
  ItemList first, second;
  first.PushBack(&a);
  first.PushBack(&b);
  first.PushBack(&c);
  first.PushFront(&a);  // already the head: order and count unchanged
  EXPECT_EQ(first.Head(), &a);
  EXPECT_EQ(first.Count(), 3u);
  // Moving the tail to the front turns a, b, c into c, a, b. Pushing a to the second list then
  // leaves c, b in the first, with both neighbour links closed over the gap.
  first.PushFront(&c);
  EXPECT_EQ(first.Head(), &c);
  EXPECT_EQ(first.Tail(), &b);
  second.PushBack(&a);
  EXPECT_EQ(first.Count(), 2u);
  EXPECT_EQ(ItemList::Next(&c), &b);
  EXPECT_EQ(ItemList::Prev(&b), &c);
  EXPECT_EQ(second.Head(), &a);
  ItemList::Unlink(&b);
  EXPECT_EQ(first.Tail(), &c);
  // The link records which list holds the item, and this must be cleared on unlinking.
  EXPECT_EQ(b.link.list, nullptr);
}

using Siblings = KManagedList<Counted, &Counted::siblings>;

TEST(KManagedList, HoldsReferencesAndReleasesThemOnRemove) {
  int destructions = 0;
  auto a = MakeManaged<Counted>(&destructions);
  auto b = MakeManaged<Counted>(&destructions);
  {
    Siblings list;
    list.PushBack(a);
    list.PushBack(b);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(a->RefCount(), 3);  // ours, head, b's previous link
    KUnknownPtr<Counted> it = list.Head();
    std::vector<Counted*> seen;
    // Advance replaces the handle with its successor and leaves it null after the tail. That ends
    // the loop and also drops the walk's own reference, so the counts checked below are not raised
    // by it.
    while (it.IsAlive()) {
      seen.push_back(it.Get());
      Siblings::Advance(it);
    }
    EXPECT_EQ(seen, (std::vector<Counted*>{a.Get(), b.Get()}));
    list.Remove(a);
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_EQ(list.Head().Get(), b.Get());
    EXPECT_EQ(list.Count(), 1u);
    list.PushFront(a);
    EXPECT_EQ(list.Head().Get(), a.Get());
    Siblings other;
    // An element sits in at most one list per link, so pushing b here takes it out of the first
    // list, whose tail falls back to a.
    other.PushBack(b);  // moves over
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Tail().Get(), a.Get());
    EXPECT_EQ(other.Count(), 1u);
  }
  // Both lists are gone, and their head, tail and neighbour references with them; only the two
  // local handles remain.
  EXPECT_EQ(a->RefCount(), 1);
  EXPECT_EQ(b->RefCount(), 1);
  EXPECT_EQ(destructions, 0);
}

TEST(KManagedList, RemovingADestroyedOrForeignElementDoesNothing) {
  int destructions = 0;
  Siblings list, other;
  auto a = MakeManaged<Counted>(&destructions);
  auto b = MakeManaged<Counted>(&destructions);
  list.PushBack(a);
  other.PushBack(b);
  // b is held by the other list, so this removal must leave both lists as they were. Null handles
  // are likewise ignored by Remove and PushBack.
  list.Remove(b);
  EXPECT_EQ(other.Count(), 1u);
  list.Remove(KUnknownPtr<Counted>());
  EXPECT_EQ(list.Count(), 1u);
  list.PushBack(KUnknownPtr<Counted>());
  EXPECT_EQ(list.Count(), 1u);
  other.Clear();
  EXPECT_EQ(b->RefCount(), 1);
}

TEST(KStringList, ClearReleasesEveryString) {
  KString name("intro.ogv");
  KStringList list;
  list.PushBack(name);
  list.PushBack(KString("second"), 7);
  EXPECT_EQ(list.Count(), 2u);
  // The node shares the text instead of copying it: one reference for the local string, one for
  // the node. Clear must give the second one back.
  EXPECT_EQ(name.RefCount(), 2);
  EXPECT_STREQ(list.Tail()->text.c_str(), "second");
  EXPECT_EQ(list.Head()->next, list.Tail());
  list.Clear();
  EXPECT_EQ(name.RefCount(), 1);
  EXPECT_EQ(list.Head(), nullptr);
  EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
