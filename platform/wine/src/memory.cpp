/*
 * Supplies page allocations, heaps laid over memory the caller provides, and memory statistics.
 * VirtualAlloc records the length of each block so that VirtualFree can release it whole. The Rtl
 * heap functions keep their records outside the heap's memory and find free room by walking the
 * used ranges. The block and heap tables share one mutex.
 */
#include "wine/memory.h"

#include <sys/mman.h>
#include <sys/sysinfo.h>

#include <map>
#include <memory>
#include <mutex>

namespace wine {

namespace {

// Does not own base. The used ranges are sorted, do not overlap, and have offsets and lengths that
// are multiples of kHeapAlign.
struct Heap {
  std::byte* base;
  std::size_t size;
  std::map<std::size_t, std::size_t> used;  // offset -> length
};

struct Memory {
  std::mutex lock;
  bool failVirtual = false;
  std::map<void*, std::size_t> blocks;
  std::map<Heap*, std::unique_ptr<Heap>> heaps;
};

Memory& M() {
  static Memory memory;
  return memory;
}

constexpr std::size_t kHeapAlign = 16;

}  // namespace

// Lets the system choose the address, so a requested one is refused, as is a call without
// MEM_COMMIT. Pages arrive zeroed and readable and writable, whatever protection was asked for.
LPVOID VirtualAlloc(LPVOID address, std::size_t size, DWORD type, DWORD) {
  Memory& m = M();
  std::lock_guard guard(m.lock);
  if (m.failVirtual || address != nullptr || size == 0 || !(type & MEM_COMMIT)) return nullptr;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  m.blocks[p] = size;
  return p;
}

// Releases whole blocks only: address must be the start of one, and the size argument is ignored.
BOOL VirtualFree(LPVOID address, std::size_t, DWORD type) {
  Memory& m = M();
  std::lock_guard guard(m.lock);
  auto it = m.blocks.find(address);
  if (it == m.blocks.end() || type != MEM_RELEASE) return FALSE;
  munmap(it->first, it->second);
  m.blocks.erase(it);
  return TRUE;
}

HANDLE RtlCreateHeap(DWORD, LPVOID base, std::size_t reserve, std::size_t, LPVOID, LPVOID) {
  if (base == nullptr || reserve == 0) return nullptr;
  auto heap = std::make_unique<Heap>(Heap{static_cast<std::byte*>(base), reserve, {}});
  Heap* h = heap.get();
  std::lock_guard guard(M().lock);
  // The handle is the record's own address, which lets the later calls look it up before using it.
  M().heaps[h] = std::move(heap);
  return h;
}

LPVOID RtlAllocateHeap(HANDLE handle, DWORD, std::size_t size) {
  std::lock_guard guard(M().lock);
  auto it = M().heaps.find(static_cast<Heap*>(handle));
  if (it == M().heaps.end() || size == 0 || size > it->second->size) return nullptr;
  Heap& h = *it->second;
  const std::size_t length = (size + kHeapAlign - 1) / kHeapAlign * kHeapAlign;
  std::size_t offset = 0;
  // First fit: offset is the end of the range before, and the gap up to start is tested. With
  // ranges 0 to 32 and 64 to 80, a request for 20 rounds to 32 and lands at 32; one for 48 passes
  // that gap and goes to 80, if the heap is long enough.
  for (const auto& [start, len] : h.used) {
    if (start - offset >= length) break;
    offset = start + len;
  }
  // The first test keeps the subtraction from wrapping.
  if (offset > h.size || h.size - offset < length) return nullptr;
  h.used[offset] = length;
  return h.base + offset;
}

BOOL RtlFreeHeap(HANDLE handle, DWORD, LPVOID block) {
  std::lock_guard guard(M().lock);
  auto it = M().heaps.find(static_cast<Heap*>(handle));
  if (it == M().heaps.end() || block == nullptr) return FALSE;
  Heap& h = *it->second;
  auto* p = static_cast<std::byte*>(block);
  if (p < h.base || p >= h.base + h.size) return FALSE;
  // Only the start of an allocation matches. Neighbouring gaps join by themselves, as nothing but
  // used ranges is stored.
  return h.used.erase(static_cast<std::size_t>(p - h.base)) != 0;
}

// Drops the record and leaves the memory with the caller. Null means success; an unknown handle
// comes back.
HANDLE RtlDestroyHeap(HANDLE handle) {
  std::lock_guard guard(M().lock);
  return M().heaps.erase(static_cast<Heap*>(handle)) ? nullptr : handle;
}

// The caller must set dwLength first. Swap space is reported as the page file.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status) {
  if (status == nullptr || status->dwLength != sizeof(MEMORYSTATUSEX)) return FALSE;
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return FALSE;
  const ULONGLONG unit = info.mem_unit ? info.mem_unit : 1;
  status->ullTotalPhys = info.totalram * unit;
  status->ullAvailPhys = info.freeram * unit;
  status->ullTotalPageFile = info.totalswap * unit;
  status->ullAvailPageFile = info.freeswap * unit;
  status->ullTotalVirtual = status->ullTotalPhys + status->ullTotalPageFile;
  status->ullAvailVirtual = status->ullAvailPhys + status->ullAvailPageFile;
  status->ullAvailExtendedVirtual = 0;
  // With 8 GiB in total and 2 GiB free, 2 * 100 / 8 is 25, so the load is 75.
  status->dwMemoryLoad =
      status->ullTotalPhys ? static_cast<DWORD>(100 - status->ullAvailPhys * 100 / status->ullTotalPhys) : 0;
  return TRUE;
}

namespace testing {

// Affects VirtualAlloc only, and lasts until it is called with false.
void FailVirtualAlloc(bool fail) {
  std::lock_guard guard(M().lock);
  M().failVirtual = fail;
}

int LiveVirtualBlocks() {
  std::lock_guard guard(M().lock);
  return static_cast<int>(M().blocks.size());
}

int LiveHeaps() {
  std::lock_guard guard(M().lock);
  return static_cast<int>(M().heaps.size());
}

}  // namespace testing

}  // namespace wine
