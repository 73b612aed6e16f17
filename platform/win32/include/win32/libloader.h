// Loading our own shared libraries by their Windows module names.
//
// LoadLibraryA looks only in the folder of the running program (the directory
// of /proc/self/exe), never on a search path. A name maps to a file there:
//   - a name with a folder part ('/' or '\\') is refused;
//   - a trailing ".dll" (any case) is replaced by ".so", any other name gets
//     ".so" appended ("squish.dll" -> "squish.so", "Prismel8" -> "Prismel8.so");
//   - the file is matched without regard to case.
// CMake targets that stand for such a module set PREFIX "" and SUFFIX ".so" and
// are placed next to the programs that load them.
#pragma once
#include <string>

#include "win32/windef.h"

using FARPROC = LONG_PTR (*)();

namespace win32 {

// The file LoadLibraryA(name) loads, or would load were it there: the match in
// the program's folder, else the mapped name there, as text of the system
// (the host path in the code page, crt::HostToCodePage). Empty when the name
// is refused or the program's folder is unknown.
std::string ModuleFilePath(LPCSTR name);
// Why the last LoadLibraryA on this thread that returned null found nothing to
// load: the file missing, or the system loader's own message (in the code
// page, as above).
std::string LoadLibraryFailure();

}  // namespace win32

HMODULE LoadLibraryA(LPCSTR name);
// Only lookups by name are supported; an ordinal (a "name" below 0x10000) gives null.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
