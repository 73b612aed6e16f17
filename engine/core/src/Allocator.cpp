#include "kengine/core/Allocator.h"

#include "kengine/core/ScriptArena.h"

namespace KEngine {

KDefaultAllocator defaultAllocator;
KAllocator* allocator = &defaultAllocator;

void* KDefaultAllocator::Alloc(std::size_t size) {
  ++allocations;
  return ScriptArena::Allocate(size);
}

void KDefaultAllocator::Free(void* memory) {
  ++frees;
  ScriptArena::Release(memory);
}

}  // namespace KEngine
