// The engine allocator: every managed object is allocated and freed through the
// allocator in use. The default one takes its memory from the script arena, so
// every managed object has a script address.
#pragma once
#include <cstddef>
#include <cstdint>

namespace KEngine {

class KAllocator {
 public:
  virtual void* Alloc(std::size_t size) = 0;
  virtual void Free(void* memory) = 0;

 protected:
  ~KAllocator() = default;
};

class KDefaultAllocator final : public KAllocator {
 public:
  // Null and lastError 2 when the arena cannot serve the size.
  void* Alloc(std::size_t size) override;
  void Free(void* memory) override;

  std::uint32_t allocations = 0;
  std::uint32_t frees = 0;
};

extern KDefaultAllocator defaultAllocator;
// The allocator in use; the entry installs the default one before anything else
// runs, and it starts out pointing there so that nothing ever sees it null.
extern KAllocator* allocator;

}  // namespace KEngine
