/*
 * Fills the Windows records about the machine and the system: page size and processor count come
 * from sysconf, while the version is fixed at Windows XP with Service Pack 3.
 */
#include <unistd.h>

#include <cstring>

#include "win32/kernelobject.h"
#include "win32/sysinfo.h"

void WINAPI GetSystemInfo(SYSTEM_INFO* info) {
  if (info == nullptr) return;
  std::memset(info, 0, sizeof *info);
#if defined(__x86_64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__i386__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
#else
  info->wProcessorArchitecture = 0xFFFF;
#endif
  const long page = sysconf(_SC_PAGESIZE);
  info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  info->dwAllocationGranularity = 65536;
  const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  info->dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1;
  // Four processors give (1 << 4) - 1 = 0xF. Shifting a 64-bit value by 64 is undefined, so from
  // 64 on the mask is all ones.
  info->dwActiveProcessorMask = info->dwNumberOfProcessors >= 64 ? ~UINT_PTR{0}
                                                                  : (UINT_PTR{1} << info->dwNumberOfProcessors) - 1;
}

BOOL WINAPI GetVersionExA(OSVERSIONINFOA* info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Read before the memset wipes it; it tells which of the two records the caller passed and how
  // many bytes may be written.
  const DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::memset(info, 0, size);
  info->dwOSVersionInfoSize = size;
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 2600;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::strcpy(info->szCSDVersion, "Service Pack 3");
  if (size == sizeof(OSVERSIONINFOEXA)) {
    auto* ex = reinterpret_cast<OSVERSIONINFOEXA*>(info);
    ex->wServicePackMajor = 3;
    ex->wProductType = VER_NT_WORKSTATION;
  }
  return TRUE;
}
