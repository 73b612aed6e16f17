// What the driver calls of the host's kernel: the tick clock, threads and their
// environment block, thread-local slots, handles, the process heap, global
// memory blocks (32- and 16-bit handles), module names, waits, and the four
// hooks of the host's loader library.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "win32/windef.h"

namespace wine {

using HGLOBAL = HANDLE;
using HGLOBAL16 = WORD;
using HINSTANCE16 = WORD;

// The host's thread environment. `driver_word` is the word at offset 0x228 of
// the host's block, which the display driver owns.
struct TEB {
  void* driver_word = nullptr;
};
TEB* NtCurrentTeb();

DWORD GetTickCount();
DWORD GetCurrentThreadId();
HANDLE GetCurrentProcess();  // pseudo handle
HANDLE GetCurrentThread();   // pseudo handle

inline constexpr DWORD DUPLICATE_SAME_ACCESS = 2;
// Duplicating the current thread's pseudo handle gives a real handle to that thread.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access,
                     BOOL inherit, DWORD options);
BOOL CloseHandle(HANDLE handle);
// The thread a handle made by DuplicateHandle stands for, 0 for others.
DWORD ThreadIdOfHandle(HANDLE handle);

inline constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFFu;
DWORD TlsAlloc();
BOOL TlsFree(DWORD index);
LPVOID TlsGetValue(DWORD index);
BOOL TlsSetValue(DWORD index, LPVOID value);

inline constexpr DWORD HEAP_ZERO_MEMORY = 0x8;
HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, std::size_t size);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);

inline constexpr UINT GMEM_MOVEABLE = 0x2;
inline constexpr UINT GMEM_ZEROINIT = 0x40;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
HGLOBAL GlobalAlloc(UINT flags, std::size_t size);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);
HGLOBAL16 GlobalAlloc16(UINT flags, DWORD size);
LPVOID GlobalLock16(HGLOBAL16 block);
BOOL GlobalUnlock16(HGLOBAL16 block);
DWORD GlobalSize16(HGLOBAL16 block);
HGLOBAL16 GlobalFree16(HGLOBAL16 block);

// Windows XP semantics: a name that does not fit is cut to size - 1 characters
// and the call returns size.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// The current task's module name when module is 0; 0 when there is none.
DWORD GetModuleFileName16(HINSTANCE16 module, LPSTR buffer, WORD size);
HINSTANCE16 LoadLibrary16(LPCSTR name);

inline constexpr DWORD WAIT_TIMEOUT = 0x102;
// Recorded (see wine/user.h); answers WAIT_TIMEOUT.
DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeout, BOOL alertable);

// Hooks of the host's loader library: the driver lock, the main-thread loop the
// host runs on the process main thread, and the main-application flag.
extern void (*wine_pellar_lock)();
extern void (*wine_pellar_unlock)();
extern void (*PELLAR_hack_eventloop)();
extern int PELLAR_hack_ismainapp;

namespace testing {
// Fixes the tick clock; FreeTickCount lets it follow the real clock again.
void SetTickCount(DWORD ticks);
void FreeTickCount();
// Names the GetModuleFileName calls answer ("" = no name).
void SetModuleFileNames(std::string_view win32Name, std::string_view name16);
// Names given to LoadLibrary16, in order.
std::vector<std::string> LoadedLibraries16();
// Handles made by GlobalAlloc/GlobalAlloc16 and not freed.
int LiveGlobalBlocks();
void ResetKernel();
}  // namespace testing

}  // namespace wine
