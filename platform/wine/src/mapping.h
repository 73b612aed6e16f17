// File mapping handles, closed through CloseHandle.
#pragma once
#include "win32/windef.h"

namespace wine {
// TRUE when the handle was a mapping (now closed).
BOOL CloseMappingHandle(HANDLE handle);
}  // namespace wine
