/*
 * Sorts records by the low 16 bits of their key, ascending, four bits per pass from the lowest up.
 * The four passes swing between the caller's array and a buffer, so the result ends in the
 * caller's array.
 */
#include <cstring>
#include <memory>

#include "kengine/world/SceneTree.h"

namespace KEngine {

std::uint32_t radixHeapSorts = 0;

namespace {
KSortRecord scratch[kRadixScratchRecords];

void Pass(const KSortRecord* from, KSortRecord* to, std::uint32_t n, unsigned shift) {
  std::uint32_t offsets[16] = {};
  for (std::uint32_t i = 0; i < n; ++i) ++offsets[(from[i].key >> shift) & 15];
  std::uint32_t sum = 0;
  // Counts become start positions: 2, 0, 3 turn into 0, 2, 2.
  for (std::uint32_t& o : offsets) {
    const std::uint32_t count = o;
    o = sum;
    sum += count;
  }
  // Going forward keeps equal digits in order, which later passes rely on.
  for (std::uint32_t i = 0; i < n; ++i) to[offsets[(from[i].key >> shift) & 15]++] = from[i];
}
}  // namespace

void RadixSort16(KSortRecord* records, std::uint32_t n) {
  std::unique_ptr<KSortRecord[]> heap;
  KSortRecord* buffer = scratch;
  if (n > kRadixScratchRecords) {
    heap = std::make_unique<KSortRecord[]>(n);
    buffer = heap.get();
    ++radixHeapSorts;
  }
  Pass(records, buffer, n, 0);
  Pass(buffer, records, n, 4);
  Pass(records, buffer, n, 8);
  Pass(buffer, records, n, 12);
}

}  // namespace KEngine
