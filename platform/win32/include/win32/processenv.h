// The process's own file name and its current folder. Paths are Windows paths in
// the system code page; the host's absolute paths are handed over in the code
// page without loss (crt::HostToCodePage), so that they resolve to the same
// host files when handed back.
#pragma once
#include "win32/windef.h"

namespace win32 {

// Makes the running program's folder the current folder, by its host path:
// no name round trip and no length limit of the system's paths. False when
// the folder cannot be found or entered.
bool EnterProgramFolder();

}  // namespace win32

// The running program's path (null module: the program itself). The result is
// cut to the buffer and terminated; returns the characters written.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// The full path of `name` against the current folder, with `filePart` (when not
// null) pointing at the file-name part inside `buffer`. Returns the length, or
// the size needed (terminator included) when the buffer is too small; 0 on error.
DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart);
BOOL SetCurrentDirectoryA(LPCSTR path);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
