// Records the largest single heap allocation made anywhere in the process while
// a watch lives, through the sanitizer allocator's hooks. Without the hooks (a
// build without AddressSanitizer) Available() is false and nothing is recorded.
#pragma once
#include <cstddef>

namespace texmo_test {

class AllocationWatch {
 public:
  AllocationWatch();
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  static bool Available();
  std::size_t Largest() const;
};

}  // namespace texmo_test
