// Tool Help module snapshots: the modules of the own process are the program
// and the shared objects loaded into it, in load order.
#pragma once
#include "win32/kernelobject.h"
#include "win32/windef.h"

inline constexpr DWORD TH32CS_SNAPMODULE = 0x8;
inline constexpr int MAX_MODULE_NAME32 = 255;

struct MODULEENTRY32 {
  DWORD dwSize;  // set by the caller to sizeof(MODULEENTRY32)
  DWORD th32ModuleID;
  DWORD th32ProcessID;
  DWORD GlblcntUsage;
  DWORD ProccntUsage;
  BYTE* modBaseAddr;  // lowest address of the module's loaded segments
  DWORD modBaseSize;  // bytes from there to the end of its highest segment
  HMODULE hModule;
  char szModule[MAX_MODULE_NAME32 + 1];  // file name, cut to fit
  char szExePath[MAX_PATH];             // full path, cut to fit
};

// Only TH32CS_SNAPMODULE of the own process (id 0 or getpid()) is answered;
// INVALID_HANDLE_VALUE otherwise. Close the snapshot with CloseHandle.
HANDLE WINAPI CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// FALSE when the entry's dwSize is too small or there is no (further) module.
BOOL WINAPI Module32First(HANDLE snapshot, MODULEENTRY32* entry);
BOOL WINAPI Module32Next(HANDLE snapshot, MODULEENTRY32* entry);
