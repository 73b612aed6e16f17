/*
 * Serves the default allocator from the script arena and counts its calls; a null free is counted
 * but releases nothing.
 */
#include "kengine/core/Allocator.h"

#include "kengine/core/ScriptArena.h"

namespace KEngine {

constinit KDefaultAllocator defaultAllocator;
constinit KAllocator* allocator = &defaultAllocator;

void* KDefaultAllocator::Alloc(std::size_t size) {
  ++allocations;
  return ScriptArena::Allocate(size);
}

void KDefaultAllocator::Free(void* memory) {
  ++frees;
  ScriptArena::Release(memory);
}

}  // namespace KEngine
