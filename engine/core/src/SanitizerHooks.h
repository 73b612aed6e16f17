// Manual poisoning for the sanitizer build; no-ops elsewhere.
#pragma once
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define FENNICKS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FENNICKS_ASAN 1
#endif
#endif
#ifndef FENNICKS_ASAN
#define FENNICKS_ASAN 0
#endif

#if FENNICKS_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace KEngine {

inline void AsanPoison(const void* p, std::size_t n) {
#if FENNICKS_ASAN
  __asan_poison_memory_region(p, n);
#else
  (void)p, (void)n;
#endif
}
inline void AsanUnpoison(const void* p, std::size_t n) {
#if FENNICKS_ASAN
  __asan_unpoison_memory_region(p, n);
#else
  (void)p, (void)n;
#endif
}
inline bool AsanIsPoisoned(const void* p) {
#if FENNICKS_ASAN
  return __asan_address_is_poisoned(p) != 0;
#else
  (void)p;
  return false;
#endif
}
// Heap blocks referenced only from arena memory are not leaks.
inline void LsanRegisterRoot(const void* p, std::size_t n) {
#if FENNICKS_ASAN
  __lsan_register_root_region(p, n);
#else
  (void)p, (void)n;
#endif
}

}  // namespace KEngine
