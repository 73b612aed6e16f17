// CreateFileMapping, MapViewOfFile and UnmapViewOfFile over anonymous shared
// memory: each mapping is a memory file, each view a shared mapping of it, so
// two views of one mapping see the same bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>

#include "mapping.h"
#include "wine/memory.h"

namespace wine {

namespace {

// Owns fd until CloseMappingHandle; size and writable are the limits that each new view is checked
// against.
struct Mapping {
  int fd;
  std::uint64_t size;
  bool writable;
};

struct Mappings {
  std::mutex lock;
  std::map<HANDLE, Mapping> handles;
  // Views are kept apart from handles because a view outlives the closing of its mapping: the
  // kernel holds the memory until it is unmapped.
  std::map<const void*, std::size_t> views;  // base -> length
  std::uintptr_t next = 0x40000000;
};

Mappings& M() {
  static Mappings mappings;
  return mappings;
}

}  // namespace

// Serves only unnamed mappings over no file, read-only or read-write. The size joins two halves:
// high 1 and low 0 make 4 GiB.
HANDLE CreateFileMappingA(HANDLE file, LPVOID, DWORD protect, DWORD sizeHigh, DWORD sizeLow, LPCSTR name) {
  if (file != INVALID_HANDLE_VALUE || name != nullptr) return nullptr;
  if (protect != PAGE_READWRITE && protect != PAGE_READONLY) return nullptr;
  const std::uint64_t size = (std::uint64_t{sizeHigh} << 32) | sizeLow;
  // A mapping over no file must say how big it is.
  if (size == 0 || size > static_cast<std::uint64_t>(INT64_MAX)) return nullptr;
  const int fd = memfd_create("file-mapping", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  // A new memory file is empty; this gives it its length, filled with zeros.
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return nullptr;
  }
  Mappings& m = M();
  std::lock_guard guard(m.lock);
  HANDLE handle = reinterpret_cast<HANDLE>(m.next += 4);
  m.handles[handle] = Mapping{fd, size, protect == PAGE_READWRITE};
  return handle;
}

LPVOID MapViewOfFile(HANDLE handle, DWORD access, DWORD offsetHigh, DWORD offsetLow, std::size_t bytes) {
  Mappings& m = M();
  std::lock_guard guard(m.lock);
  auto it = m.handles.find(handle);
  if (it == m.handles.end()) return nullptr;
  const Mapping& mapping = it->second;
  const std::uint64_t offset = (std::uint64_t{offsetHigh} << 32) | offsetLow;
  if (offset % kAllocationGranularity != 0 || offset >= mapping.size) return nullptr;
  // Zero means everything from the offset to the end of the mapping.
  if (bytes == 0) bytes = static_cast<std::size_t>(mapping.size - offset);
  // Written as a subtraction because offset + bytes could wrap; offset is already known to be
  // below size.
  if (bytes > mapping.size - offset) return nullptr;
  const bool write = (access & FILE_MAP_WRITE) != 0;
  // Writing needs both a writable mapping and FILE_MAP_WRITE. Reading is granted in either case.
  if (write && !mapping.writable) return nullptr;
  void* base = mmap(nullptr, bytes, PROT_READ | (write ? PROT_WRITE : 0), MAP_SHARED, mapping.fd,
                    static_cast<off_t>(offset));
  if (base == MAP_FAILED) return nullptr;
  // Unmapping is given only the base, so the length is remembered here.
  m.views[base] = bytes;
  return base;
}

// Takes the exact base that MapViewOfFile returned; an address inside the view gives FALSE.
BOOL UnmapViewOfFile(LPCVOID base) {
  Mappings& m = M();
  std::lock_guard guard(m.lock);
  auto it = m.views.find(base);
  if (it == m.views.end()) return FALSE;
  munmap(const_cast<void*>(it->first), it->second);
  m.views.erase(it);
  return TRUE;
}

// Closes the descriptor only. Existing views keep working, but no new ones can be made from this
// handle.
BOOL CloseMappingHandle(HANDLE handle) {
  Mappings& m = M();
  std::lock_guard guard(m.lock);
  auto it = m.handles.find(handle);
  if (it == m.handles.end()) return FALSE;
  close(it->second.fd);
  m.handles.erase(it);
  return TRUE;
}

namespace testing {

int LiveMappedViews() {
  Mappings& m = M();
  std::lock_guard guard(m.lock);
  return static_cast<int>(m.views.size());
}

}  // namespace testing

}  // namespace wine
