// The host kernel's page allocations, heaps laid over a given block, and the
// memory status, and file mappings.
#pragma once
#include <cstddef>

#include "win32/windef.h"

namespace wine {

inline constexpr DWORD MEM_COMMIT = 0x1000;
inline constexpr DWORD MEM_RESERVE = 0x2000;
inline constexpr DWORD MEM_RELEASE = 0x8000;
inline constexpr DWORD PAGE_READWRITE = 0x04;

LPVOID VirtualAlloc(LPVOID address, std::size_t size, DWORD type, DWORD protect);
BOOL VirtualFree(LPVOID address, std::size_t size, DWORD type);

inline constexpr DWORD HEAP_CREATE_ALIGN_16 = 0x10000;
inline constexpr DWORD HEAP_NO_SERIALIZE = 0x1;
// A heap that hands out pieces of [base, base + size) and keeps its books
// outside the block; blocks are 16-byte aligned within it.
HANDLE RtlCreateHeap(DWORD flags, LPVOID base, std::size_t reserve, std::size_t commit, LPVOID lock,
                     LPVOID parameters);
LPVOID RtlAllocateHeap(HANDLE heap, DWORD flags, std::size_t size);
BOOL RtlFreeHeap(HANDLE heap, DWORD flags, LPVOID block);
HANDLE RtlDestroyHeap(HANDLE heap);

// File mappings over anonymous shared memory (a file handle of
// INVALID_HANDLE_VALUE; named mappings and files are not offered). A view's
// offset is a multiple of the allocation granularity and the view lies inside
// the mapping; CloseHandle closes a mapping and leaves its views mapped.
inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;
inline constexpr DWORD kAllocationGranularity = 0x10000;
HANDLE CreateFileMappingA(HANDLE file, LPVOID security, DWORD protect, DWORD sizeHigh, DWORD sizeLow, LPCSTR name);
// bytes 0: from the offset to the end of the mapping.
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, std::size_t bytes);
BOOL UnmapViewOfFile(LPCVOID base);

struct MEMORYSTATUSEX {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  ULONGLONG ullTotalPhys;
  ULONGLONG ullAvailPhys;
  ULONGLONG ullTotalPageFile;
  ULONGLONG ullAvailPageFile;
  ULONGLONG ullTotalVirtual;
  ULONGLONG ullAvailVirtual;
  ULONGLONG ullAvailExtendedVirtual;
};
// The machine's figures; FALSE when dwLength is not sizeof(MEMORYSTATUSEX).
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);

namespace testing {
// While set, VirtualAlloc fails.
void FailVirtualAlloc(bool fail);
// Blocks made by VirtualAlloc and not released; heaps not destroyed.
int LiveVirtualBlocks();
int LiveHeaps();
// Views made by MapViewOfFile and not unmapped.
int LiveMappedViews();
}  // namespace testing

}  // namespace wine
