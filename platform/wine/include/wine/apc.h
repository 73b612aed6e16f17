// Asynchronous procedure calls: work queued to a thread that runs when that
// thread next waits alertably.
#pragma once
#include "win32/windef.h"

namespace wine {

using PAPCFUNC = void (*)(UINT_PTR);
inline constexpr DWORD WAIT_IO_COMPLETION = 0xC0;

// `thread` is a handle made by DuplicateHandle; FALSE for any other.
DWORD QueueUserAPC(PAPCFUNC function, HANDLE thread, UINT_PTR data);
// Sleeps; an alertable sleep first runs the calling thread's queued calls and
// then returns WAIT_IO_COMPLETION at once.
DWORD SleepEx(DWORD milliseconds, BOOL alertable);

namespace testing {
// Calls queued to the calling thread and not yet run.
int PendingApcs();
}  // namespace testing

}  // namespace wine
