// Kernel handles of the stand-in: every HANDLE it gives out points at one of
// these, and CloseHandle destroys it whatever its kind.
#pragma once
#include "win32/windef.h"

namespace win32 {

struct KernelObject {
  virtual ~KernelObject() = default;
};

// The object behind a handle, or null for null and INVALID_HANDLE_VALUE.
inline KernelObject* FromHandle(HANDLE h) {
  return h == nullptr || h == INVALID_HANDLE_VALUE ? nullptr : static_cast<KernelObject*>(h);
}

}  // namespace win32

BOOL WINAPI CloseHandle(HANDLE object);
DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD error);

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_READ_FAULT = 30;
inline constexpr DWORD ERROR_HANDLE_EOF = 38;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
