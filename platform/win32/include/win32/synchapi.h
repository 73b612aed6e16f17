// Kernel32's wait functions the engine calls.
#pragma once
#include "win32/windef.h"

// Sleeps for the given milliseconds; under a test clock it advances that clock instead.
void Sleep(DWORD milliseconds);
