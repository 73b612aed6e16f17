// Structured exceptions as far as an unhandled-exception filter sees them. The
// stand-in raises them from POSIX signals: SIGSEGV and SIGBUS (access
// violation, or stack overflow when the fault lies next to the stack pointer),
// SIGFPE (the divide and arithmetic faults), SIGILL and SIGTRAP (breakpoint),
// each handled on an alternate stack so that a stack overflow can be reported.
#pragma once
#include "win32/windef.h"

inline constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005u;
inline constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006u;
inline constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001Du;
inline constexpr DWORD EXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008Du;
inline constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008Eu;
inline constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008Fu;
inline constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090u;
inline constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091u;
inline constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093u;
inline constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u;
inline constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095u;
inline constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FDu;
inline constexpr DWORD EXCEPTION_BREAKPOINT = 0x80000003u;

inline constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
inline constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;
inline constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;

inline constexpr DWORD EXCEPTION_MAXIMUM_PARAMETERS = 15;

// Addresses and parameters are pointer-sized on this 64-bit host.
struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  EXCEPTION_RECORD* ExceptionRecord;  // the nested record, or null
  void* ExceptionAddress;
  DWORD NumberParameters;
  UINT_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};

// The x86 register names, each holding the full width of its x86-64 register.
struct CONTEXT {
  UINT_PTR Edi, Esi, Ebx, Edx, Ecx, Eax;
  UINT_PTR Ebp, Eip, SegCs, EFlags, Esp, SegSs;
};

struct EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord;
  CONTEXT* ContextRecord;
};

using LPTOP_LEVEL_EXCEPTION_FILTER = LONG(WINAPI*)(EXCEPTION_POINTERS* info);

// Installs the process's filter and returns the one it replaces. The first
// call sets up the alternate stack and the signal handlers. When the filter
// answers EXCEPTION_CONTINUE_SEARCH or EXCEPTION_EXECUTE_HANDLER the signal
// takes its default course (the process ends); EXCEPTION_CONTINUE_EXECUTION
// resumes at the faulting instruction. A fault inside the filter ends the
// process at once.
LPTOP_LEVEL_EXCEPTION_FILTER WINAPI SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

namespace win32 {
// The exception code a signal becomes (si_code and, for SIGSEGV and SIGBUS,
// whether the fault address lies within 64 KiB of the stack pointer).
DWORD ExceptionCodeForSignal(int signal, int code, bool nearStackPointer);
}  // namespace win32
