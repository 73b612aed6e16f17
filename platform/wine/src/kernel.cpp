#include "wine/kernel.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "mapping.h"
#include "wine/user.h"

namespace wine {

void (*wine_pellar_lock)() = nullptr;
void (*wine_pellar_unlock)() = nullptr;
void (*PELLAR_hack_eventloop)() = nullptr;
int PELLAR_hack_ismainapp = 0;

namespace {

// The mutex is not recursive: a function holding it must not call another that takes it. Handle
// counters only move forward, even across ResetKernel.
struct Kernel {
  std::mutex lock;
  bool fixedTicks = false;
  DWORD ticks = 0;
  std::string win32Name;
  std::string name16;
  std::vector<std::string> loaded16;
  std::map<HANDLE, DWORD> threadHandles;
  std::uintptr_t nextHandle = 0x1000;
  std::map<HGLOBAL, std::vector<BYTE>> blocks;
  std::map<HGLOBAL16, std::vector<BYTE>> blocks16;
  HGLOBAL16 next16 = 0x100;
  std::vector<bool> tlsUsed = std::vector<bool>(64, false);
};

Kernel& K() {
  static Kernel kernel;
  return kernel;
}

thread_local TEB teb;
// Holds as many slots as tlsUsed has flags; the two sizes must change together, along with the
// limit of 64 in TlsGetValue and TlsSetValue.
thread_local LPVOID tlsValues[64] = {};
std::atomic<DWORD> nextThreadId{0x20};
// Zero means that no id has been given to this thread yet.
thread_local DWORD threadId = 0;

// Returns the length without the terminator if the name fits, or size if it was cut. An
// 8-character name needs size 9 and returns 8; with size 5 it leaves 4 characters and a terminator
// and returns 5. An empty name returns 0 and leaves the buffer untouched.
DWORD CopyName(const std::string& name, LPSTR buffer, DWORD size) {
  if (name.empty() || buffer == nullptr || size == 0) return 0;
  if (name.size() >= size) {
    std::memcpy(buffer, name.data(), size - 1);
    buffer[size - 1] = '\0';
    return size;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return static_cast<DWORD>(name.size());
}

}  // namespace

TEB* NtCurrentTeb() { return &teb; }

DWORD GetTickCount() {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  if (k.fixedTicks) return k.ticks;
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  // Milliseconds cut to 32 bits, so the count wraps after about 49.7 days; callers should compare
  // differences.
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Ids are given on first use, from 0x20 in steps of 4. The atomic counter makes this work without
// the kernel lock.
DWORD GetCurrentThreadId() {
  if (threadId == 0) threadId = nextThreadId.fetch_add(4);
  return threadId;
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); }
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2)); }

// Duplicates thread handles only. The new handle maps to the same thread id as the source and is
// closed independently of it; process, access and option arguments are ignored.
BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, HANDLE* target, DWORD, BOOL, DWORD) {
  if (target == nullptr) return FALSE;
  Kernel& k = K();
  DWORD tid = 0;
  // The pseudo-handle means whichever thread uses it, so it is turned into the caller's id now,
  // which lets another thread use the result.
  if (source == GetCurrentThread()) {
    tid = GetCurrentThreadId();
  } else {
    // This guard must end with its block, because the same mutex is locked again below.
    std::lock_guard guard(k.lock);
    auto it = k.threadHandles.find(source);
    if (it == k.threadHandles.end()) return FALSE;
    tid = it->second;
  }
  std::lock_guard guard(k.lock);
  HANDLE h = reinterpret_cast<HANDLE>(k.nextHandle += 4);
  k.threadHandles[h] = tid;
  *target = h;
  return TRUE;
}

// Tries thread handles, then file mappings. Their numbers start far apart, at 0x1000 and
// 0x40000000, which lets the value alone pick the right table.
BOOL CloseHandle(HANDLE handle) {
  Kernel& k = K();
  {
    std::lock_guard guard(k.lock);
    if (k.threadHandles.erase(handle) != 0) return TRUE;
  }
  return CloseMappingHandle(handle);
}

// Returns 0 for an unknown handle. The current-thread pseudo-handle is not in the table and gives
// 0 too; duplicate it first.
DWORD ThreadIdOfHandle(HANDLE handle) {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  auto it = k.threadHandles.find(handle);
  return it == k.threadHandles.end() ? 0 : it->second;
}

// Hands out the lowest free index. The reservation is common to all threads, while the value
// behind it is separate in each.
DWORD TlsAlloc() {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  for (DWORD i = 0; i < k.tlsUsed.size(); ++i) {
    if (!k.tlsUsed[i]) {
      k.tlsUsed[i] = true;
      return i;
    }
  }
  return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index) {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  if (index >= k.tlsUsed.size() || !k.tlsUsed[index]) return FALSE;
  k.tlsUsed[index] = false;
  return TRUE;
}

LPVOID TlsGetValue(DWORD index) { return index < 64 ? tlsValues[index] : nullptr; }

BOOL TlsSetValue(DWORD index, LPVOID value) {
  if (index >= 64) return FALSE;
  tlsValues[index] = value;
  return TRUE;
}

HANDLE GetProcessHeap() { return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x50000)); }

// A size of zero is raised to 1 so that success still yields a block that can be freed.
LPVOID HeapAlloc(HANDLE, DWORD flags, std::size_t size) {
  return (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
}

BOOL HeapFree(HANDLE, DWORD, LPVOID block) {
  std::free(block);
  return TRUE;
}

// Blocks are zero-filled whatever the flags say.
HGLOBAL GlobalAlloc(UINT, std::size_t size) {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  HGLOBAL h = reinterpret_cast<HGLOBAL>(k.nextHandle += 4);
  k.blocks[h] = std::vector<BYTE>(size);
  return h;
}

// There is no lock count: the pointer stays put until GlobalFree, as the vector is never resized.
// An empty block has a valid handle but locks to null, just like an unknown one.
LPVOID GlobalLock(HGLOBAL block) {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  auto it = k.blocks.find(block);
  return it == k.blocks.end() || it->second.empty() ? nullptr : it->second.data();
}

BOOL GlobalUnlock(HGLOBAL) { return TRUE; }

std::size_t GlobalSize(HGLOBAL block) {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  auto it = k.blocks.find(block);
  return it == k.blocks.end() ? 0 : it->second.size();
}

// Null means success; a handle that was not found is returned unchanged.
HGLOBAL GlobalFree(HGLOBAL block) {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  return k.blocks.erase(block) ? nullptr : block;
}

// Same scheme as GlobalAlloc, but with 16-bit handles from a counter of their own that moves by 1.
HGLOBAL16 GlobalAlloc16(UINT, DWORD size) {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  HGLOBAL16 h = k.next16++;
  k.blocks16[h] = std::vector<BYTE>(size);
  return h;
}

LPVOID GlobalLock16(HGLOBAL16 block) {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  auto it = k.blocks16.find(block);
  return it == k.blocks16.end() || it->second.empty() ? nullptr : it->second.data();
}

BOOL GlobalUnlock16(HGLOBAL16) { return TRUE; }

DWORD GlobalSize16(HGLOBAL16 block) {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  auto it = k.blocks16.find(block);
  return it == k.blocks16.end() ? 0 : static_cast<DWORD>(it->second.size());
}

HGLOBAL16 GlobalFree16(HGLOBAL16 block) {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  return k.blocks16.erase(block) ? 0 : block;
}

// The module is ignored. The answer is the name stored by SetModuleFileNames, and 0 while there is
// none.
DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  return CopyName(k.win32Name, buffer, size);
}

DWORD GetModuleFileName16(HINSTANCE16, LPSTR buffer, WORD size) {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  return CopyName(k.name16, buffer, size);
}

// Nothing is loaded: the name is noted for LoadedLibraries16 and a fixed handle returned.
HINSTANCE16 LoadLibrary16(LPCSTR name) {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  k.loaded16.emplace_back(name ? name : "");
  return 0x40;
}

// Never waits: it records the request and reports a timeout at once. The code field holds waitAll
// in bit 0 and alertable in bit 1, so both together give 3. The handles are recorded as a pointer,
// not copied.
DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeout, BOOL alertable) {
  testing::RecordCall(testing::HostCall{.kind = testing::HostCall::Kind::Wait,
                                        .wparam = count,
                                        .lparam = reinterpret_cast<LPARAM>(handles),
                                        .code = (waitAll ? 1 : 0) | (alertable ? 2 : 0),
                                        .timeout = timeout});
  return WAIT_TIMEOUT;
}

namespace testing {

void SetTickCount(DWORD ticks) {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  k.fixedTicks = true;
  k.ticks = ticks;
}

void FreeTickCount() {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  k.fixedTicks = false;
}

void SetModuleFileNames(std::string_view win32Name, std::string_view name16) {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  k.win32Name = win32Name;
  k.name16 = name16;
}

std::vector<std::string> LoadedLibraries16() {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  return k.loaded16;
}

int LiveGlobalBlocks() {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  return static_cast<int>(k.blocks.size() + k.blocks16.size());
}

// Thread handles, reserved slots and counters are kept. Pointers obtained from GlobalLock or
// GlobalLock16 become invalid here.
void ResetKernel() {
  Kernel& k = K();
  std::lock_guard guard(k.lock);
  k.fixedTicks = false;
  k.win32Name.clear();
  k.name16.clear();
  k.loaded16.clear();
  k.blocks.clear();
  k.blocks16.clear();
}

}  // namespace testing

}  // namespace wine
