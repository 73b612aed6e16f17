/*
 * Follows managed objects from MakeManaged to the release of their memory, with destruction and
 * freeing counted separately. The two can happen at different times: Destroy runs the destructor
 * at once, while the memory stays until the last handle lets go. The fixture puts a counting
 * allocator in the global allocator pointer for each test and demands at the end that allocations
 * and frees balance. Handles must therefore be locals of the test body, which are gone before
 * TearDown runs.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "kengine/core/Managed.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/core/ScriptArena.h"

using namespace KEngine;

namespace {

struct Probe : Managed {
  explicit Probe(int* destructions) : destructions(destructions) {}
  ~Probe() override { ++*destructions; }
  int* destructions;
};

struct Throws : Managed {
  Throws() { throw std::runtime_error("no"); }
};

// Counts what goes through the allocator in use.
struct CountingAllocator final : KAllocator {
  void* Alloc(std::size_t size) override {
    void* p = defaultAllocator.Alloc(size);
    // A failed allocation is not counted, since no Free will ever match it; otherwise the balance
    // check would fail after running out of memory.
    allocs += p != nullptr;
    return p;
  }
  void Free(void* memory) override {
    ++frees;
    defaultAllocator.Free(memory);
  }
  int allocs = 0, frees = 0;
};

class ManagedTest : public ::testing::Test {
 protected:
  void SetUp() override { allocator = &counting; }
  void TearDown() override {
    // Put back before the check, because the counting allocator dies with the fixture and the
    // global pointer must not outlast it.
    allocator = &defaultAllocator;
    EXPECT_EQ(counting.allocs, counting.frees);
  }
  CountingAllocator counting;
  int destructions = 0;
};

TEST_F(ManagedTest, LastReleaseDestroysAndFreesOnce) {
  {
    auto h = MakeManaged<Probe>(&destructions);
    ASSERT_TRUE(h.IsAlive());
    EXPECT_EQ(h->RefCount(), 1);
    EXPECT_TRUE(HasScriptAddress(h.Get()));
    KUnknownPtr<Probe> copy = h;
    EXPECT_EQ(h->RefCount(), 2);
  }
  EXPECT_EQ(destructions, 1);
  EXPECT_EQ(counting.frees, 1);
}

TEST_F(ManagedTest, DestroyedObjectGivesNullCopiesButRawCopyHoldsIt) {
  auto h = MakeManaged<Probe>(&destructions);
  Destroy(h.Get());
  EXPECT_EQ(destructions, 1);
  EXPECT_FALSE(h.IsAlive());
  EXPECT_TRUE(h.IsNull());
  EXPECT_FALSE(h.NotEquals(nullptr));  // a destroyed object equals null

  KUnknownPtr<Probe> copy = h;
  EXPECT_EQ(copy.Get(), nullptr);
  auto raw = KUnknownPtr<Probe>::CopyRaw(h);
  EXPECT_EQ(raw.Get(), h.Get());
  // Read through the header because the object's destructor has already run. The count covers h
  // and raw; the ordinary copy became null and holds nothing.
  EXPECT_EQ(HeaderOf(h.Get())->refCount, 2);

  h.Reset();
  EXPECT_EQ(counting.frees, 0);
  raw.Reset();  // the last handle frees without running the destructor again
  EXPECT_EQ(counting.frees, 1);
  EXPECT_EQ(destructions, 1);
}

TEST_F(ManagedTest, SelfAssignmentAndReassignmentKeepCountsRight) {
  auto a = MakeManaged<Probe>(&destructions);
  auto& alias = a;
  a = alias;
  EXPECT_EQ(a->RefCount(), 1);
  auto b = MakeManaged<Probe>(&destructions);
  a = b;  // the first object loses its only reference
  EXPECT_EQ(destructions, 1);
  EXPECT_EQ(b->RefCount(), 2);
  EXPECT_FALSE(a.NotEquals(b.Get()));
}

TEST_F(ManagedTest, NeverReferencedObjectIsNotFreed) {
  // No handle ever refers to this object, so the end of the scope destroys it and the allocator
  // sees neither an allocation nor a free.
  Probe onStack(&destructions);
  EXPECT_EQ(onStack.RefCount(), 0);
  EXPECT_TRUE(onStack.IsAlive());
}

TEST_F(ManagedTest, ThrowingConstructorReturnsMemoryToTheAllocator) {
  // Memory is obtained before the constructor runs, so the exception has to hand it back on its
  // way out.
  EXPECT_THROW(MakeManaged<Throws>(), std::runtime_error);
  EXPECT_EQ(counting.allocs, 1);
  EXPECT_EQ(counting.frees, 1);
}

TEST_F(ManagedTest, FailedAllocationGivesNullHandle) {
  // The cap stops the arena from growing, but free slots of this size may remain. Every new object
  // is kept in the vector so that its slot is not reused; the loop ends once the slots run out and
  // MakeManaged returns a null handle.
  auto previous = ScriptArena::SetLimit(ScriptArena::GetStats().usedBytes);
  // Fill what the current runs still hold for this size, then expect null.
  std::vector<KUnknownPtr<Probe>> held;
  KUnknownPtr<Probe> h;
  while ((h = MakeManaged<Probe>(&destructions)).IsAlive()) held.push_back(h);
  EXPECT_TRUE(h.IsNull());
  ScriptArena::SetLimit(previous);
}

TEST_F(ManagedTest, NullReferenceExceptionMessage) {
  KUnknownPtr<Managed>::NullReferenceException e;
  // Place and description are joined by a colon and a space. When either is empty or null, the
  // other stands alone without the separator.
  EXPECT_STREQ(e.GetMessage().c_str(),
               "KThread::RunVM( isl_callind ): indirect call using NULL reference: Null reference");
  EXPECT_STREQ(Exception("", "only what").GetMessage().c_str(), "only what");
  EXPECT_STREQ(Exception("only where", nullptr).GetMessage().c_str(), "only where");
}

#if defined(__SANITIZE_ADDRESS__)
TEST_F(ManagedTest, UseAfterFreeOfAManagedObjectIsCaught) {
  Probe* raw = nullptr;
  {
    auto h = MakeManaged<Probe>(&destructions);
    raw = h.Get();
  }
  // The write goes to the reference count, which lies in the freed allocation, so the sanitizer
  // has to stop it. The volatile access keeps the compiler from dropping the store.
  EXPECT_DEATH(static_cast<volatile std::int32_t&>(HeaderOf(raw)->refCount) = 3, "use-after-poison");
}
#endif

}  // namespace
