// A program for the tests to start with an environment and a place of their
// choosing; it prints what the platform tells it, one answer a line:
//   win32_probe appdata   the result of SHGetFolderPathA (create flag), the
//                         folder handed over, the folder too long to hand over
//   win32_probe module    GetModuleFileNameA, then the current folder after
//                         entering the program's folder
//   win32_probe modules LIBRARY
//                         loads the library, then the path of each module of
//                         a Tool Help snapshot
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "windows.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (std::strcmp(argv[1], "appdata") == 0) {
    char path[MAX_PATH] = "junk";
    const HRESULT result =
        SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path);
    std::printf("%08x\n%s\n%s\n", static_cast<unsigned>(result), path, win32::ShellFolderTooLong().c_str());
    return 0;
  }
  if (std::strcmp(argv[1], "module") == 0) {
    char module[MAX_PATH] = "";
    if (GetModuleFileNameA(nullptr, module, MAX_PATH) == 0) return 1;
    if (!win32::EnterProgramFolder()) return 1;
    char folder[MAX_PATH] = "";
    if (GetCurrentDirectoryA(MAX_PATH, folder) == 0) return 1;
    std::printf("%s\n%s\n", module, folder);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "modules") == 0) {
    if (dlopen(argv[2], RTLD_NOW | RTLD_LOCAL) == nullptr) return 1;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    MODULEENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry))
      std::printf("%s\n", entry.szExePath);
    CloseHandle(snapshot);
    return 0;
  }
  return 2;
}
