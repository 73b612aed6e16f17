/*
 * Holds the last error code separately for each thread and closes a handle by deleting the object
 * behind it.
 */
#include "win32/kernelobject.h"

namespace {
thread_local DWORD lastErrorCode = 0;
}

BOOL WINAPI CloseHandle(HANDLE object) {
  win32::KernelObject* k = win32::FromHandle(object);
  if (k == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete k;
  return TRUE;
}

DWORD WINAPI GetLastError() { return lastErrorCode; }
void WINAPI SetLastError(DWORD error) { lastErrorCode = error; }
