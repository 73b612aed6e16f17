/*
 * Lists the modules loaded in the program's own process in the Windows manner.
 * CreateToolhelp32Snapshot walks them once with dl_iterate_phdr, and AddModule turns them into
 * stored records. Module32First rewinds the list and Module32Next goes on from there; both read
 * through Take and share the one position in the snapshot. CloseHandle frees it.
 */
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "crt/codepage.h"
#include "win32/processenv.h"
#include "win32/tlhelp32.h"

namespace {

struct ModuleSnapshot final : win32::KernelObject {
  std::vector<MODULEENTRY32> modules;
  std::size_t next = 0;
};

// strncpy adds no terminator when it cuts, so the last byte is set by hand.
void CopyCut(char* out, std::size_t size, const char* text) {
  std::strncpy(out, text, size - 1);
  out[size - 1] = '\0';
}

// A nonzero result would end the walk, so skipped modules return 0 too.
int AddModule(dl_phdr_info* info, std::size_t, void* data) {
  auto* snap = static_cast<ModuleSnapshot*>(data);
  // These start values leave high below low when nothing is loadable, and the module is skipped.
  // With base 0x10000 and segments at 0x1000 (size 0x500) and 0x3000 (size 0x200), the range is
  // 0x11000 to 0x13200.
  std::uintptr_t low = UINTPTR_MAX, high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    low = std::min(low, start);
    high = std::max(high, start + ph.p_memsz);
  }
  if (high <= low) return 0;
  // Host paths, handed over in the code page as the program's own is.
  std::string path = info->dlpi_name != nullptr ? crt::HostToCodePage(info->dlpi_name) : "";
  if (path.empty()) {  // the program itself
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    path.assign(self, n);
  }
  if (path.empty()) return 0;  // the vDSO has no file
  MODULEENTRY32 e{};
  e.dwSize = sizeof e;
  e.th32ModuleID = 1;
  e.th32ProcessID = static_cast<DWORD>(getpid());
  e.GlblcntUsage = e.ProccntUsage = 1;
  e.modBaseAddr = reinterpret_cast<BYTE*>(low);
  e.modBaseSize = static_cast<DWORD>(std::min<std::uintptr_t>(high - low, 0xFFFFFFFFu));
  e.hModule = reinterpret_cast<HMODULE>(low);
  const std::size_t slash = path.find_last_of('/');
  CopyCut(e.szModule, sizeof e.szModule, path.c_str() + (slash == std::string::npos ? 0 : slash + 1));
  CopyCut(e.szExePath, sizeof e.szExePath, path.c_str());
  snap->modules.push_back(e);
  return 0;
}

BOOL Take(HANDLE snapshot, MODULEENTRY32* entry) {
  auto* snap = dynamic_cast<ModuleSnapshot*>(win32::FromHandle(snapshot));
  // The caller must fill in dwSize beforehand, as a record smaller than the one copied below is
  // refused.
  if (snap == nullptr || entry == nullptr || entry->dwSize < sizeof(MODULEENTRY32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (snap->next >= snap->modules.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *entry = snap->modules[snap->next++];
  return TRUE;
}

}  // namespace

HANDLE WINAPI CreateToolhelp32Snapshot(DWORD flags, DWORD processId) {
  if ((flags & TH32CS_SNAPMODULE) == 0 || (processId != 0 && processId != static_cast<DWORD>(getpid()))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto* snap = new ModuleSnapshot;
  dl_iterate_phdr(AddModule, snap);
  return static_cast<win32::KernelObject*>(snap);
}

BOOL WINAPI Module32First(HANDLE snapshot, MODULEENTRY32* entry) {
  // A wrong handle is passed over here and reported by Take.
  if (auto* snap = dynamic_cast<ModuleSnapshot*>(win32::FromHandle(snapshot))) snap->next = 0;
  return Take(snapshot, entry);
}

BOOL WINAPI Module32Next(HANDLE snapshot, MODULEENTRY32* entry) { return Take(snapshot, entry); }
