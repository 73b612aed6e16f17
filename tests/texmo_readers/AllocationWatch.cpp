#include "AllocationWatch.h"

#include <atomic>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEXMO_TEST_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TEXMO_TEST_HOOKS 1
#endif

#ifdef TEXMO_TEST_HOOKS
// The sanitizer runtime's hook interface (GCC ships the runtime without its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
#endif

namespace texmo_test {
namespace {

std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};

#ifdef TEXMO_TEST_HOOKS
void OnMalloc(const volatile void*, std::size_t size) {
  if (!watching.load(std::memory_order_relaxed)) return;
  std::size_t seen = largest.load(std::memory_order_relaxed);
  while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}
void OnFree(const volatile void*) {}

// The hooks cannot be removed again, so they are installed once and switched.
bool Install() { return __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0; }
#else
bool Install() { return false; }
#endif

}  // namespace

bool AllocationWatch::Available() {
  static const bool installed = Install();
  return installed;
}

AllocationWatch::AllocationWatch() {
  Available();
  largest = 0;
  watching = true;
}

AllocationWatch::~AllocationWatch() { watching = false; }

std::size_t AllocationWatch::Largest() const { return largest; }

}  // namespace texmo_test
