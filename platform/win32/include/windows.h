// The Windows interfaces the system calls, as our own stand-in layer provides them.
#pragma once
#include "win32/windef.h"
#if __has_include("win32/fileapi.h")
#include "win32/fileapi.h"
#endif
#if __has_include("win32/libloader.h")
#include "win32/libloader.h"
#endif
#if __has_include("win32/winuser.h")
#include "win32/winuser.h"
#endif
#if __has_include("win32/mmsystem.h")
#include "win32/mmsystem.h"
#endif
#if __has_include("win32/sysinfo.h")
#include "win32/sysinfo.h"
#endif
#if __has_include("win32/findfile.h")
#include "win32/findfile.h"
#endif
#if __has_include("win32/shellapi.h")
#include "win32/shellapi.h"
#endif
#if __has_include("win32/wininet.h")
#include "win32/wininet.h"
#endif
#if __has_include("win32/processthreadsapi.h")
#include "win32/processthreadsapi.h"
#endif
#if __has_include("win32/processenv.h")
#include "win32/processenv.h"
#endif
#if __has_include("win32/errhandlingapi.h")
#include "win32/errhandlingapi.h"
#endif
#if __has_include("win32/tlhelp32.h")
#include "win32/tlhelp32.h"
#endif
#if __has_include("win32/synchapi.h")
#include "win32/synchapi.h"
#endif
