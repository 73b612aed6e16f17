// Size-class allocator over one reserved range of address space.
//
// Small sizes (up to 16 KiB) are carved from 64 KiB runs, one class per run;
// larger sizes are whole pages. Every class keeps an intrusive free list whose
// links are 32-bit offsets, so allocation and release are O(1). A page table
// records the class of every page, which lets Release find a block's size
// without a header and reject pointers that are not blocks.
#include "kengine/core/ScriptArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kengine/core/Log.h"
#include "kengine/core/ScriptAddress.h"
#include "SanitizerHooks.h"

namespace KEngine::ScriptArena {

namespace detail {
constinit std::byte* base = nullptr;
constinit std::uint64_t* visibleBits = nullptr;
}

namespace {

constexpr std::uint64_t kPage = 4096;
constexpr std::uint32_t kPageShift = 12;
constexpr std::uint64_t kRunBytes = 64 * 1024;
constexpr std::uint64_t kSmallMax = 16 * 1024;
constexpr std::uint64_t kCommitStep = 1 << 20;
constexpr std::uint32_t kPages = static_cast<std::uint32_t>(kReserveBytes >> kPageShift);
// Sizes up to 1 KiB step by 16; above, four classes per doubling.
constexpr std::uint32_t kLinearClasses = 64;
constexpr std::uint32_t kClasses = kLinearClasses + 4 * (32 - 10);
// Large blocks of this size or more give their pages back to the system when freed.
constexpr std::uint64_t kReturnPagesFrom = 256 * 1024;

#if FENNICKS_ASAN
// Room after every block so that small overflows hit poisoned bytes.
constexpr std::uint64_t kRedZone = 16;
#else
constexpr std::uint64_t kRedZone = 0;
#endif

constexpr std::uint32_t ClassOf(std::uint64_t n) {
  if (n <= 16) return 0;
  if (n <= 1024) return static_cast<std::uint32_t>((n + 15) / 16 - 1);
  auto top = static_cast<std::uint32_t>(63 - std::countl_zero(n - 1));
  auto sub = static_cast<std::uint32_t>(((n - 1) >> (top - 2)) & 3);
  return kLinearClasses + (top - 10) * 4 + sub;
}

constexpr std::uint64_t ClassSize(std::uint32_t c) {
  if (c < kLinearClasses) return (std::uint64_t{c} + 1) * 16;
  std::uint32_t k = c - kLinearClasses;
  std::uint32_t top = 10 + k / 4;
  return (std::uint64_t{1} << top) + (std::uint64_t{k % 4} + 1) * (std::uint64_t{1} << (top - 2));
}

static_assert(ClassSize(ClassOf(1)) == 16 && ClassSize(ClassOf(1024)) == 1024);
static_assert(ClassSize(ClassOf(1025)) == 1280 && ClassSize(ClassOf(2049)) == 2560);
static_assert(ClassOf(kReserveBytes) == kClasses - 1 && ClassSize(kClasses - 1) == kReserveBytes);
static_assert(ClassSize(ClassOf(kSmallMax + 1)) % kPage == 0, "large classes are whole pages");

struct State {
  std::uint64_t carved = kPage;  // the first page stays unmapped: offset 0 is null
  std::uint64_t committed = kPage;
  std::uint64_t limit = kReserveBytes;
  std::uint64_t live = 0;
  ScriptWord freeHead[kClasses] = {};
  // Carving cursor of the current run of each small class.
  std::uint64_t runNext[kClasses] = {};
  std::uint64_t runEnd[kClasses] = {};
  // Per page: class + 1 (0 for no block start), and for small classes the
  // page's index within its run.
  std::uint8_t pageClass[kPages] = {};
  std::uint8_t pageInRun[kPages] = {};
};

// Constant-initialised, so strings made by static initialisers anywhere find
// it ready; the tables cost nothing until touched.
constinit State state;
constinit bool reserved = false;

// One bit per 16-byte granule, set while the block that starts there is free:
// a second release of a block is refused in every build, before it could
// link the block into its free list twice. Mapped with the arena, touched
// only where blocks are.
constexpr std::uint64_t kFreeBitsBytes = kReserveBytes / 16 / 8;
constinit std::uint64_t* freeBits = nullptr;

constexpr std::uint64_t kVisibleBitsBytes = kReserveBytes / 4 / 8;

// Sets or clears the bits of words [first, first + n).
void SetBits(std::uint64_t* bits, std::uint64_t first, std::uint64_t n, bool on) {
  while (n != 0) {
    unsigned shift = static_cast<unsigned>(first & 63);
    std::uint64_t take = std::min<std::uint64_t>(n, 64 - shift);
    std::uint64_t mask = (take == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << take) - 1)) << shift;
    if (on)
      bits[first >> 6] |= mask;
    else
      bits[first >> 6] &= ~mask;
    first += take;
    n -= take;
  }
}

bool IsMarkedFree(std::uint64_t offset) { return (freeBits[offset >> 10] >> ((offset >> 4) & 63)) & 1; }
void MarkFree(std::uint64_t offset) { freeBits[offset >> 10] |= std::uint64_t{1} << ((offset >> 4) & 63); }
void MarkUsed(std::uint64_t offset) { freeBits[offset >> 10] &= ~(std::uint64_t{1} << ((offset >> 4) & 63)); }

[[noreturn]] void Corrupt(const char* what, const void* p) {
  std::fprintf(stderr, "script arena: %s (%p)\n", what, p);
  std::abort();
}

bool Reserve() {
  if (reserved) return detail::base != nullptr;
  reserved = true;
  constexpr int kMapFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
  void* bits = mmap(nullptr, kFreeBitsBytes, PROT_READ | PROT_WRITE, kMapFlags, -1, 0);
  if (bits == MAP_FAILED) return false;
  void* visible = mmap(nullptr, kVisibleBitsBytes, PROT_READ | PROT_WRITE, kMapFlags, -1, 0);
  if (visible == MAP_FAILED) {
    munmap(bits, kFreeBitsBytes);
    return false;
  }
  void* p = mmap(nullptr, kReserveBytes, PROT_NONE, kMapFlags, -1, 0);
  if (p == MAP_FAILED) {
    munmap(bits, kFreeBitsBytes);
    munmap(visible, kVisibleBitsBytes);
    return false;
  }
  freeBits = static_cast<std::uint64_t*>(bits);
  detail::visibleBits = static_cast<std::uint64_t*>(visible);
  detail::base = static_cast<std::byte*>(p);
  LsanRegisterRoot(p, kReserveBytes);
  return true;
}

// Makes [0, end) usable, committing in steps.
bool CommitUpTo(std::uint64_t end) {
  if (end <= state.committed) return true;
  std::uint64_t target = std::min((end + kCommitStep - 1) / kCommitStep * kCommitStep, kReserveBytes);
  if (mprotect(detail::base + state.committed, target - state.committed, PROT_READ | PROT_WRITE) != 0)
    return false;
  // Fresh pages are addressable for ASan; keep uncarved memory poisoned.
  AsanPoison(detail::base + state.committed, target - state.committed);
  state.committed = target;
  return true;
}

// Takes `bytes` (a page multiple) at `align` from the untouched end.
std::uint64_t Carve(std::uint64_t bytes, std::uint64_t align) {
  std::uint64_t at = (state.carved + align - 1) / align * align;
  if (bytes > state.limit || at > state.limit - bytes) return 0;
  if (!CommitUpTo(at + bytes)) return 0;
  state.carved = at + bytes;
  return at;
}

void* OutOfMemory() {
  lastError = 2;
  return nullptr;
}

std::uint32_t LiveClassOf(const void* block, std::uint64_t& offset) {
  if (detail::base == nullptr) Corrupt("release before any allocation", block);
  auto p = reinterpret_cast<std::uintptr_t>(block);
  auto b = reinterpret_cast<std::uintptr_t>(detail::base);
  if (p <= b || p - b >= state.carved) Corrupt("release of a pointer outside the arena", block);
  offset = p - b;
  auto page = static_cast<std::uint32_t>(offset >> kPageShift);
  std::uint32_t c = state.pageClass[page];
  if (c == 0) Corrupt("release of a pointer that is not a block", block);
  --c;
  std::uint64_t size = ClassSize(c);
  std::uint64_t start = size <= kSmallMax
                            ? (std::uint64_t{page} - state.pageInRun[page]) << kPageShift
                            : std::uint64_t{page} << kPageShift;
  if ((offset - start) % size != 0) Corrupt("release of a pointer inside a block", block);
  return c;
}

}  // namespace

std::byte* Base() noexcept {
  Reserve();
  return detail::base;
}

void* Allocate(std::size_t size) noexcept {
  if (!Reserve()) return OutOfMemory();
  if (size > kReserveBytes - kPage - kRedZone) return OutOfMemory();
  std::uint64_t want = std::max<std::uint64_t>(size, 1) + kRedZone;
  std::uint32_t c = ClassOf(want);
  std::uint64_t classSize = ClassSize(c);
  std::uint64_t offset = state.freeHead[c];
  if (offset != 0) {
    std::byte* p = detail::base + offset;
    AsanUnpoison(p, sizeof(ScriptWord));
    std::memcpy(&state.freeHead[c], p, sizeof(ScriptWord));
    MarkUsed(offset);
  } else if (classSize <= kSmallMax) {
    if (state.runEnd[c] - state.runNext[c] < classSize) {
      std::uint64_t run = Carve(kRunBytes, kPage);
      if (run == 0) return OutOfMemory();
      for (std::uint64_t i = 0; i < kRunBytes / kPage; ++i) {
        state.pageClass[(run >> kPageShift) + i] = static_cast<std::uint8_t>(c + 1);
        state.pageInRun[(run >> kPageShift) + i] = static_cast<std::uint8_t>(i);
      }
      state.runNext[c] = run;
      state.runEnd[c] = run + kRunBytes / classSize * classSize;
    }
    offset = state.runNext[c];
    state.runNext[c] += classSize;
  } else {
    offset = Carve(classSize, kPage);
    if (offset == 0) return OutOfMemory();
    state.pageClass[offset >> kPageShift] = static_cast<std::uint8_t>(c + 1);
  }
  ++state.live;
  std::byte* p = detail::base + offset;
  AsanUnpoison(p, want - kRedZone);
  return p;
}

void Release(void* block) noexcept {
  if (block == nullptr) return;
  std::uint64_t offset = 0;
  std::uint32_t c = LiveClassOf(block, offset);
  if (IsMarkedFree(offset)) {
    Log("Error: Script arena: second release of the block at %#llx refused.\n",
        static_cast<unsigned long long>(offset));
    return;
  }
  MarkFree(offset);
  SetBits(detail::visibleBits, offset >> 2, ClassSize(c) >> 2, false);
  std::uint64_t size = ClassSize(c);
  auto* p = static_cast<std::byte*>(block);
  AsanUnpoison(p, sizeof(ScriptWord));
  if (size >= kReturnPagesFrom) madvise(p + kPage, size - kPage, MADV_DONTNEED);
  std::memcpy(p, &state.freeHead[c], sizeof(ScriptWord));
  state.freeHead[c] = static_cast<ScriptWord>(offset);
  --state.live;
  AsanPoison(p, size);
}

void SetScriptVisible(const void* at, std::size_t bytes) noexcept {
  if (at == nullptr || bytes < 4) return;
  auto offset = static_cast<std::uint64_t>(static_cast<const std::byte*>(at) - detail::base);
  std::uint64_t first = (offset + 3) >> 2;
  std::uint64_t end = (offset + bytes) >> 2;
  if (end > first) SetBits(detail::visibleBits, first, end - first, true);
}

std::size_t BlockSize(const void* block) noexcept {
  std::uint64_t offset = 0;
  return static_cast<std::size_t>(ClassSize(LiveClassOf(block, offset)) - kRedZone);
}

Stats GetStats() noexcept {
  return {state.live, state.carved, state.committed, state.limit};
}

std::uint64_t SetLimit(std::uint64_t bytes) noexcept {
  std::uint64_t previous = state.limit;
  state.limit = std::clamp(bytes, state.carved, kReserveBytes);
  return previous;
}

}  // namespace KEngine::ScriptArena
