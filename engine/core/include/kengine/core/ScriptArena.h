// The script arena: one reserved range of address space (up to 4 GiB) from which
// every block a script word can point at is carved, so that such a block has a
// 32-bit script address (its offset from the arena base; 0 is null).
#pragma once
#include <cstddef>
#include <cstdint>

namespace KEngine::ScriptArena {

// Largest offset the arena can ever hand out, plus one.
inline constexpr std::uint64_t kReserveBytes = std::uint64_t{1} << 32;

// A block of at least `size` bytes, 16-byte aligned, not zeroed; null (and
// lastError 2) when the arena is exhausted or the size cannot be served.
void* Allocate(std::size_t size) noexcept;
// Returns a block to its size class. Null does nothing; a pointer that is not a
// live block of the arena aborts (heap corruption is never survivable).
void Release(void* block) noexcept;
// Usable size of a live block (its size class), for tests and diagnostics.
std::size_t BlockSize(const void* block) noexcept;

// Script-visible memory: the parts of blocks that script code may reach
// through addresses it holds (instance data, stack chunk data, array
// elements, the code). Engine words kept in the same blocks (stack chunk
// links, array counts, string holders) stay out of reach, and a block's
// visibility ends with its release. Marks the 4-byte words wholly inside
// [at, at + bytes); `at` lies in a live block.
void SetScriptVisible(const void* at, std::size_t bytes) noexcept;

struct Stats {
  std::uint64_t liveBlocks;    // allocated and not yet released
  std::uint64_t usedBytes;     // high-water offset of carved memory
  std::uint64_t committedBytes;
  std::uint64_t limitBytes;
};
Stats GetStats() noexcept;

// Caps the carved offset so that exhaustion can be tested cheaply; returns the
// previous cap. The cap never drops below what is already carved.
std::uint64_t SetLimit(std::uint64_t bytes) noexcept;

// Base of the reservation; reserves it on first use.
std::byte* Base() noexcept;

namespace detail {
// Set once by the first reservation; read inline by the address conversions.
extern std::byte* base;
// One bit per 4-byte word of the arena: set while script code may reach it.
extern std::uint64_t* visibleBits;
}  // namespace detail

}  // namespace KEngine::ScriptArena
