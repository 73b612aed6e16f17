// The host's loader as far as the display driver meets it: a module is loaded
// by name from the folders of WINEDLLPATH (then the system's search path), its
// entry point runs with attach on load and detach on the last free, and its
// exports are found by name or by ordinal. A module gives the loader its
// ordinal table and entry point through one exported record, `wine_module_exports`.
#pragma once
#include "win32/windef.h"
#include "wine/gdi.h"

namespace wine {

struct ModuleExport {
  const char* name;
  void* address;
};

struct ModuleExports {
  BOOL (*entry)(HINSTANCE instance, DWORD reason, LPVOID reserved);
  std::size_t count;  // ordinals 1 .. count
  const ModuleExport* entries;
};

// Null when the module cannot be found, is not a module for this host (no
// export record), or its entry refuses the attach. Loading a module again
// counts a reference.
HMODULE LoadLibraryA(LPCSTR name);
// `name` is an export's name, or an ordinal in its low word (high bits 0).
void* GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

inline LPCSTR MAKEINTRESOURCEA(WORD ordinal) {
  return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(ordinal));
}

// gdi32's start: loads the named display driver, resolves its DC functions by
// name and makes it the driver of "DISPLAY" DCs. Null when the module or any
// of the functions is missing.
const DC_FUNCTIONS* DRIVER_LoadDisplayDriver(LPCSTR name);
// Forgets the display driver and frees its module.
void DRIVER_UnloadDisplayDriver();

}  // namespace wine
