/*
 * Exercises the object tree directly: attaching, detaching, renaming, updating, destroying and
 * cloning. Probes, which have no script class, serve where only the links matter; objects made by
 * class name serve where script variables, constructors or exit functions are involved. A parent
 * destroys its children, so a test hands Keep the roots and whatever is refused or detached.
 * Handles turn empty once their object is destroyed, and several tests read the outcome from that.
 */
#include "ObjectWorld.h"

namespace objtest {
namespace {

using KEngine::Destroy;

class ObjectTree : public ObjectWorld {};

// Counts the updates it gets; destroys itself on the first when asked.
class Probe : public KObject {
 public:
  Probe(const char* name, bool selfDestroy = false) : KObject(nullptr, name), selfDestroy_(selfDestroy) {}
  void Update(float dt) override {
    ++updates;
    // Nothing of the object may be touched after this call, so the base update is left to the
    // other branch.
    if (selfDestroy_) Destroy(this);
    else KObject::Update(dt);
  }
  int updates = 0;

 private:
  bool selfDestroy_;
};

KObjectPtr NewProbe(const char* name, bool selfDestroy = false) {
  return KEngine::MakeManaged<Probe>(name, selfDestroy);
}

// Follows the sibling links, so it shows the order of the children as well as which ones are
// there.
std::vector<std::string> ChildNames(const KObjectPtr& parent) {
  std::vector<std::string> names;
  for (KObjectPtr c = parent->FirstChild(); c; c = c->NextSibling()) names.emplace_back(c->Name().c_str());
  return names;
}

TEST_F(ObjectTree, AttachRefusesDuplicateNamesAndLogsTheFullName) {
  KObjectPtr root = Keep(NewProbe("Level"));
  KObjectPtr parent = NewProbe("Layer");
  ASSERT_TRUE(root->Attach(parent));
  ASSERT_TRUE(parent->Attach(NewProbe("Coin")));
  // A refused object gets no parent that would destroy it, so it is kept separately.
  KObjectPtr twin = Keep(NewProbe("Coin"));
  EXPECT_FALSE(parent->Attach(twin));
  EXPECT_EQ(KEngine::lastError, 1);
  EXPECT_NE(LogText().find("KObject::Attach(): can not attach object 'Coin' to object 'Level.Layer', it's name "
                           "matches with name of one of existing subobjects.\r\n"),
            std::string::npos);
  EXPECT_EQ(parent->ChildCount(), 1u);
  EXPECT_FALSE(twin->GetParent());
  EXPECT_STREQ(parent->FirstChild()->GetFullName().c_str(), "Level.Layer.Coin");
}

TEST_F(ObjectTree, AttachRefusesUnnamedSelfAndAncestors) {
  KObjectPtr root = Keep(NewProbe("Root"));
  KObjectPtr mid = NewProbe("Mid");
  KObjectPtr leaf = NewProbe("Leaf");
  ASSERT_TRUE(root->Attach(mid));
  ASSERT_TRUE(mid->Attach(leaf));
  // Attaching an ancestor would close a loop: "Root" would sit below its own grandchild.
  EXPECT_FALSE(leaf->Attach(root));
  EXPECT_FALSE(leaf->Attach(mid));
  EXPECT_FALSE(mid->Attach(mid));
  EXPECT_FALSE(root->Attach(KObjectPtr()));
  EXPECT_FALSE(root->Attach(Keep(NewProbe(""))));
  EXPECT_NE(LogText().find("KObject::Attach(): can not attach unnamed objects.\r\n"), std::string::npos);
  // The refusals must leave the existing links as they were.
  EXPECT_EQ(ChildNames(root), std::vector<std::string>{"Mid"});
  EXPECT_EQ(ChildNames(mid), std::vector<std::string>{"Leaf"});
}

TEST_F(ObjectTree, ReattachMovesToTheEndAndAnotherParentLosesTheChild) {
  KObjectPtr a = Keep(NewProbe("A"));
  KObjectPtr b = Keep(NewProbe("B"));
  KObjectPtr x = NewProbe("x"), y = NewProbe("y"), z = NewProbe("z");
  for (auto& c : {x, y, z}) ASSERT_TRUE(a->Attach(c));
  // Attaching to the parent it already has is not refused as a duplicate name; the child goes to
  // the end, so x, y, z becomes y, z, x.
  ASSERT_TRUE(a->Attach(x));
  EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"y", "z", "x"}));
  // No Detach is needed first: the old parent drops the child and its count falls to 2.
  ASSERT_TRUE(b->Attach(z));
  EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"y", "x"}));
  EXPECT_EQ(a->ChildCount(), 2u);
  EXPECT_EQ(z->GetParent().Get(), b.Get());
}

TEST_F(ObjectTree, DetachOnlyTakesOwnChildren) {
  KObjectPtr a = Keep(NewProbe("A"));
  KObjectPtr b = Keep(NewProbe("B"));
  KObjectPtr x = NewProbe("x"), y = NewProbe("y");
  ASSERT_TRUE(a->Attach(x));
  ASSERT_TRUE(a->Attach(y));
  EXPECT_FALSE(b->Detach(x));
  EXPECT_EQ(x->GetParent().Get(), a.Get());
  EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(a->Detach(x));
  // Once detached, "x" is no longer destroyed along with "A", so it needs an owner of its own.
  Keep(x);
  EXPECT_FALSE(x->GetParent());
  EXPECT_EQ(ChildNames(a), std::vector<std::string>{"y"});
  EXPECT_FALSE(a->Detach(KObjectPtr()));
}

// With this many children, each way a name can be freed or taken is tried: rename, detach and
// destroy. A lookup that missed one of them would refuse a free name or accept a used one.
TEST_F(ObjectTree, NamesStayUniqueUnderAParentWithManyChildren) {
  KObjectPtr root = Keep(NewProbe("Root"));
  std::vector<KObjectPtr> kids;
  for (int i = 0; i < 100; ++i) {
    kids.push_back(NewProbe(("c" + std::to_string(i)).c_str()));
    ASSERT_TRUE(root->Attach(kids.back()));
  }
  EXPECT_FALSE(root->Attach(Keep(NewProbe("c50"))));
  // Renaming an attached child frees "c10" and takes "renamed", as the next two attaches show.
  kids[10]->SetName("renamed");
  EXPECT_TRUE(root->Attach(NewProbe("c10")));
  EXPECT_FALSE(root->Attach(Keep(NewProbe("renamed"))));
  ASSERT_TRUE(root->Detach(kids[20]));
  Keep(kids[20]);
  EXPECT_TRUE(root->Attach(NewProbe("c20")));
  Destroy(kids[30].Get());
  EXPECT_TRUE(root->Attach(NewProbe("c30")));
  // 100 children and the new "c10" make 101. "c20" and "c30" are each removed once and replaced
  // once, which leaves the count unchanged.
  EXPECT_EQ(root->ChildCount(), 101u);
  EXPECT_EQ(root->FindChild(KString("renamed")).Get(), kids[10].Get());
  EXPECT_FALSE(root->FindChild(KString("c10")).Get() == kids[10].Get());
  EXPECT_EQ(ChildNames(root).back(), "c30");
}

TEST_F(ObjectTree, UpdateWalkStopsAtAChildThatDestroysItself) {
  KObjectPtr root = Keep(NewProbe("Root"));
  KObjectPtr first = NewProbe("first"), doomed = NewProbe("doomed", true), last = NewProbe("last");
  for (auto& c : {first, doomed, last}) ASSERT_TRUE(root->Attach(c));
  root->Update(0.1f);
  EXPECT_EQ(static_cast<Probe*>(first.Get())->updates, 1);
  EXPECT_FALSE(doomed);
  // The walk ended at "doomed", so "last" misses this pass. It gets its first update in the next
  // one, when "first" already has two.
  EXPECT_EQ(static_cast<Probe*>(last.Get())->updates, 0);
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"first", "last"}));
  root->Update(0.1f);
  EXPECT_EQ(static_cast<Probe*>(last.Get())->updates, 1);
  EXPECT_EQ(static_cast<Probe*>(first.Get())->updates, 2);
}

TEST_F(ObjectTree, DestroyingAParentDestroysTheSubtreeAndRunsExitFunctions) {
  KObjectPtr root = Make("Thing", "root");
  KObjectPtr child = KEngine::CreateObjectByClassName("Thing");
  child->SetName("child");
  KObjectPtr grandchild = KEngine::CreateObjectByClassName("Thing");
  grandchild->SetName("grandchild");
  ASSERT_TRUE(root->Attach(child));
  ASSERT_TRUE(child->Attach(grandchild));
  // Holds the script thread on its own, so it can still be looked at after its object is gone.
  KEngine::KUnknownPtr<Script::KThread> instance = grandchild->Instance();
  Destroy(root.Get());
  EXPECT_FALSE(child);
  EXPECT_FALSE(grandchild);
  // A new handle made from one whose object is destroyed is empty as well.
  EXPECT_FALSE(KObjectPtr(grandchild));
  // One exit function per object of the three levels.
  EXPECT_EQ(Global(kExitCount), 3);
  EXPECT_TRUE(instance->suspended);
}

TEST_F(ObjectTree, AClassObjectLeavesItsOwnListWhenDestroyed) {
  KEngine::ClassObjectList list;
  KObjectPtr a = Make("ClassObject", "a"), b = Make("ClassObject", "b"), c = Make("ClassObject", "c");
  for (auto& o : {a, b, c}) list.PushBack(KEngine::StaticCast<KEngine::ClassObject>(o));
  Destroy(b.Get());
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.Head().Get(), a.Get());
  EXPECT_EQ(a->Name(), KString("a"));
  // The neighbours are joined over the gap: "a" now points straight to "c".
  EXPECT_EQ(static_cast<KEngine::ClassObject*>(a.Get())->listLink.next.Get(), c.Get());
  // "a" and "c" live on in the fixture until teardown, longer than this local list, so they are
  // taken out of it here.
  list.Clear();
}

// The fixture binds a factory to "ClassObject" alone. "SubThing" is served by that one, yet the
// object keeps the class that was asked for; "Bare" finds no factory.
TEST_F(ObjectTree, ClassObjectsComeFromTheNearestFactoryWithTheAskedClass) {
  KObjectPtr sub = Make("SubThing", "s");
  ASSERT_TRUE(sub);
  EXPECT_STREQ(sub->Class()->name.c_str(), "SubThing");
  EXPECT_NE(dynamic_cast<KEngine::ClassObject*>(sub.Get()), nullptr);
  EXPECT_FALSE(KEngine::CreateObjectByClassName("Bare"));
  EXPECT_FALSE(KEngine::CreateObjectByClassName("Nothing"));
  EXPECT_EQ(Global(kConstructCount), 1);  // the constructor comes from Thing
}

TEST_F(ObjectTree, CloneCopiesVariablesAndChildren) {
  KObjectPtr root = Make("Thing", "root");
  Set<std::int32_t>(root, thing.count, 42);
  Set<float>(root, thing.speed, 2.5f);
  for (const char* n : {"a", "b", "c"}) {
    KObjectPtr c = KEngine::CreateObjectByClassName("Thing");
    c->SetName(n);
    // The value is the character code of the name, 97 for "a", so a copy that mixed up its
    // children would show.
    Set<std::int32_t>(c, thing.count, n[0]);
    ASSERT_TRUE(root->Attach(c));
  }
  KObjectPtr copy = Keep(root->Clone("copy"));
  ASSERT_TRUE(copy);
  EXPECT_STREQ(copy->Name().c_str(), "copy");
  EXPECT_EQ(Get<std::int32_t>(copy, thing.count), 42);
  EXPECT_EQ(Get<float>(copy, thing.speed), 2.5f);
  EXPECT_EQ(ChildNames(copy), (std::vector<std::string>{"a", "b", "c"}));
  for (KObjectPtr c = copy->FirstChild(); c; c = c->NextSibling()) {
    EXPECT_EQ(Get<std::int32_t>(c, thing.count), c->Name().c_str()[0]);
    EXPECT_EQ(c->GetParent().Get(), copy.Get());
  }
  // The children were copied, not moved over from the original.
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(copy->BasePrefab().IsEmpty());
}

TEST_F(ObjectTree, CopiedObjectReferencesAreCountedOnTheTargetThread) {
  KObjectPtr target = Make("Thing", "target");
  KObjectPtr holder = Make("Thing", "holder");
  Script::KThread* targetThread = target->Instance().Get();
  // What opcode 0x59 does when a script assigns the reference.
  Set<KEngine::ScriptWord>(holder, thing.target, KEngine::ToScript(targetThread->instance));
  // Set stores the bare word and counts nothing, so the reference the script would hold is added
  // by hand.
  targetThread->AddScriptReference();
  const std::int32_t threadCount = targetThread->RefCount();
  const std::int32_t objectCount = target->RefCount();
  KObjectPtr copy = Keep(holder->Clone("copy"));
  EXPECT_EQ(Get<KEngine::ScriptWord>(copy, thing.target), KEngine::ToScript(targetThread->instance));
  // The copy holds a second reference to the same target. It is counted on the script thread,
  // while the count of the native object stays as it was.
  EXPECT_EQ(targetThread->RefCount(), threadCount + 1);
  EXPECT_EQ(target->RefCount(), objectCount);
}

}  // namespace
}  // namespace objtest
