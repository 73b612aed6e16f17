/*
 * Maps a small file at construction and increments the integer in it per call; if any setup step
 * fails, the pointer stays null and counting does nothing.
 */
#include "FrameCounter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace prismel {

FrameCounter::FrameCounter() {
  const char* path = std::getenv("PRISMEL_FRAME_COUNTER");
  if (path == nullptr || *path == 0) return;
  const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // The truncated file is empty; growing it gives eight zero bytes, so the count starts at 0 and
  // the mapped access does not raise SIGBUS.
  if (ftruncate(fd, sizeof(std::uint64_t)) == 0) {
    void* p = mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) shared_ = static_cast<std::uint64_t*>(p);
  }
  // The mapping outlives its descriptor.
  close(fd);
}

FrameCounter::~FrameCounter() {
  if (shared_ != nullptr) munmap(shared_, sizeof(std::uint64_t));
}

void FrameCounter::Count() {
  // Relaxed suffices: the count orders no other data.
  if (shared_ != nullptr) std::atomic_ref<std::uint64_t>(*shared_).fetch_add(1, std::memory_order_relaxed);
}

}  // namespace prismel
