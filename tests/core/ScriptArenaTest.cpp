/*
 * Tests the arena that hands out memory addressable by script words: address conversion, reuse of
 * freed blocks, limits, and the handling of wrong releases. The arena, its cap, the default
 * allocator's counters and the log path are shared by the whole process. Tests therefore compare
 * against values taken at their start, and restore the cap or log path they changed. Two kinds of
 * wrong release are told apart: a repeated one is logged and ignored, while a pointer that is not
 * the start of a block aborts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kengine/core/Allocator.h"
#include "kengine/core/Log.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/core/ScriptArena.h"

#include <unistd.h>

using namespace KEngine;

namespace {

TEST(ScriptArena, AddressesRoundTripAndNullIsZero) {
  void* p = ScriptArena::Allocate(40);
  ASSERT_NE(p, nullptr);
  // The word 0 is reserved for null, so a real block must never convert to it. The typed pointer
  // built from the same word must reach the same memory.
  ScriptWord w = ToScript(p);
  EXPECT_NE(w, 0u);
  EXPECT_EQ(ToHost(w), p);
  EXPECT_EQ(ToScript(nullptr), 0u);
  EXPECT_EQ(ToHost(0), nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
  ScriptPtr<int> typed(w);
  *typed = 7;
  EXPECT_EQ(*static_cast<int*>(p), 7);
  ScriptArena::Release(p);
}

TEST(ScriptArena, FreedBlocksAreReusedBySizeClass) {
  // Sizes across the small, geometric and page-sized classes.
  for (std::size_t size : {1u, 16u, 24u, 1000u, 1025u, 5000u, 16384u, 20000u, 300000u}) {
    SCOPED_TRACE(size);
    void* a = ScriptArena::Allocate(size);
    ASSERT_NE(a, nullptr);
    EXPECT_GE(ScriptArena::BlockSize(a), size);
    // Writing the full requested size checks that the block is usable up to its last requested
    // byte.
    std::memset(a, 0xAB, size);
    ScriptArena::Release(a);
    // Nothing else allocates between the release and this call, so the block just freed must be
    // the one that comes back.
    void* b = ScriptArena::Allocate(size);
    EXPECT_EQ(a, b);
    ScriptArena::Release(b);
  }
}

TEST(ScriptArena, LiveBlocksAreDistinctAndCounted) {
  auto before = ScriptArena::GetStats().liveBlocks;
  std::vector<void*> blocks;
  for (int i = 0; i < 5000; ++i) {
    // Sizes run from 8 to 776 bytes in steps of 8, mixing many size classes in one pass.
    void* p = ScriptArena::Allocate(static_cast<std::size_t>(8 + (i % 97) * 8));
    ASSERT_NE(p, nullptr);
    // Stamps the block with its index modulo 256. Should two live blocks overlap, a later stamp
    // would overwrite an earlier one and show up in the check below.
    std::memset(p, i & 0xFF, 8);
    blocks.push_back(p);
  }
  EXPECT_EQ(ScriptArena::GetStats().liveBlocks, before + blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i)
    EXPECT_EQ(static_cast<unsigned char*>(blocks[i])[0], i & 0xFF) << i;
  for (void* p : blocks) ScriptArena::Release(p);
  EXPECT_EQ(ScriptArena::GetStats().liveBlocks, before);
}

TEST(ScriptArena, ExhaustionFailsCleanlyWithLastError2) {
  auto stats = ScriptArena::GetStats();
  // Leaves 1 MiB, 1048576 bytes, above the present use. Ten blocks of 100000 bytes can fit, while
  // eleven would need 1100000, hence the bound of fewer than 11 below.
  auto previous = ScriptArena::SetLimit(stats.usedBytes + (1 << 20));
  std::vector<void*> blocks;
  // Cleared first, so that the 2 found afterwards can only come from the allocation that failed.
  lastError = 0;
  void* p = nullptr;
  while ((p = defaultAllocator.Alloc(100000)) != nullptr) blocks.push_back(p);
  EXPECT_EQ(lastError, 2);
  EXPECT_FALSE(blocks.empty());
  EXPECT_LT(blocks.size(), 11u);
  // Freed memory serves again under the same cap.
  defaultAllocator.Free(blocks.back());
  blocks.back() = defaultAllocator.Alloc(100000);
  EXPECT_NE(blocks.back(), nullptr);
  // Cut to 32 bits, 1 << 33 would become 0 and look like a tiny request; it has to be refused as
  // the huge size it is.
  EXPECT_EQ(ScriptArena::Allocate(std::size_t{1} << 33), nullptr);
  for (void* b : blocks) defaultAllocator.Free(b);
  ScriptArena::SetLimit(previous);
}

TEST(ScriptArena, DefaultAllocatorCountsAndIsInstalled) {
  EXPECT_EQ(allocator, &defaultAllocator);
  // The counters run on from earlier tests, so only their differences mean anything here.
  auto allocs = defaultAllocator.allocations, frees = defaultAllocator.frees;
  void* p = allocator->Alloc(32);
  allocator->Free(p);
  EXPECT_EQ(defaultAllocator.allocations, allocs + 1);
  EXPECT_EQ(defaultAllocator.frees, frees + 1);
}

// In every build: the freed-block mark is checked before anything touches
// the block, so the sanitizer build takes the same path as Release.
TEST(ScriptArena, SecondReleaseIsRefusedAndLoggedAndTheFreeListStaysWhole) {
  // The process id keeps test processes running at the same time from sharing a log.
  const auto log = std::filesystem::temp_directory_path() / ("fennicks_arena_" + std::to_string(::getpid()) + ".log");
  StartLog(log.c_str());
  for (std::size_t size : {40u, 3000u, 300000u}) {
    SCOPED_TRACE(size);
    const auto live = ScriptArena::GetStats().liveBlocks;
    void* p = ScriptArena::Allocate(size);
    ASSERT_NE(p, nullptr);
    ScriptArena::Release(p);
    // Must change neither the live count nor the free list. The two allocations that follow have
    // to differ, which they would not if the block had been linked twice.
    ScriptArena::Release(p);
    EXPECT_EQ(ScriptArena::GetStats().liveBlocks, live);
    // A block linked twice would come back twice.
    void* a = ScriptArena::Allocate(size);
    void* b = ScriptArena::Allocate(size);
    EXPECT_EQ(a, p);
    EXPECT_NE(a, b);
    // A block handed out again may be released again.
    ScriptArena::Release(a);
    ScriptArena::Release(b);
    EXPECT_EQ(ScriptArena::GetStats().liveBlocks, live);
  }
  // Detaches the log before the file is read and removed, so later messages do not go to this
  // path.
  StartLog("");
  std::ifstream in(log, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(log);
  std::string all = text.str();
  std::size_t lines = 0;
  for (std::size_t at = all.find("Error: Script arena: second release of the block at 0x"); at != std::string::npos;
       at = all.find("Error: Script arena: second release", at + 1))
    ++lines;
  // One refused release for each of the three sizes; the legitimate releases of a and b must add
  // no line.
  EXPECT_EQ(lines, 3u) << all;
}

TEST(ScriptArenaDeathTest, BadReleasesAbort) {
  void* p = ScriptArena::Allocate(64);
  // An offset of 16 keeps the usual alignment, so alignment alone cannot give the pointer away.
  // The death check runs in a child process, so the block is still live here and is released
  // normally at the end.
  EXPECT_DEATH(ScriptArena::Release(static_cast<char*>(p) + 16), "inside a block");
  int onStack = 0;
  EXPECT_DEATH(ScriptArena::Release(&onStack), "outside the arena");
  ScriptArena::Release(p);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(ScriptArenaDeathTest, UseAfterFreeIsCaught) {
  auto* p = static_cast<volatile int*>(ScriptArena::Allocate(64));
  ScriptArena::Release(const_cast<int*>(p));
  // The volatile pointer keeps the compiler from removing a store whose result nobody reads.
  EXPECT_DEATH(p[0] = 1, "use-after-poison");
}

TEST(ScriptArenaDeathTest, OverflowPastTheRequestIsCaught) {
  auto* p = static_cast<volatile char*>(ScriptArena::Allocate(24));
  // Byte 24 is the first one past the request, so the guard has to start at the requested size,
  // not at the end of a possibly larger block.
  EXPECT_DEATH(p[24] = 1, "use-after-poison");
  ScriptArena::Release(const_cast<char*>(p));
}
#endif

}  // namespace
