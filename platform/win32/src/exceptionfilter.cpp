/*
 * Turns fatal processor signals into Windows-style exceptions and passes them to one process-wide
 * filter. The first call to SetUnhandledExceptionFilter installs the signal handler on a separate
 * stack; later calls only swap the filter. On a fault the handler copies the registers, derives an
 * exception code, and calls the filter with both records. Its verdict decides whether execution
 * resumes or the signal takes its default action.
 */
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "win32/errhandlingapi.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
// Large enough for the filter's report writing on top of the handler's frame.
constexpr std::size_t kAltStackSize = 256 * 1024;
// A fault this close to the stack pointer is the stack running into its guard.
constexpr std::uintptr_t kStackReach = 64 * 1024;

LPTOP_LEVEL_EXCEPTION_FILTER currentFilter = nullptr;
bool installed = false;
// Nonzero while a filter runs, so a fault inside the filter ends in the default action instead of
// calling the filter again.
std::atomic<int> inFilter{0};
// The handler needs a stack of its own: after a stack overflow the normal one has no room left for
// its frame.
alignas(16) unsigned char altStack[kAltStackSize];

void Fill(CONTEXT& c, const ucontext_t* uc) {
  std::memset(&c, 0, sizeof c);
#if defined(__x86_64__)
  const greg_t* r = uc->uc_mcontext.gregs;
  c.Edi = static_cast<UINT_PTR>(r[REG_RDI]);
  c.Esi = static_cast<UINT_PTR>(r[REG_RSI]);
  c.Ebx = static_cast<UINT_PTR>(r[REG_RBX]);
  c.Edx = static_cast<UINT_PTR>(r[REG_RDX]);
  c.Ecx = static_cast<UINT_PTR>(r[REG_RCX]);
  c.Eax = static_cast<UINT_PTR>(r[REG_RAX]);
  c.Ebp = static_cast<UINT_PTR>(r[REG_RBP]);
  c.Eip = static_cast<UINT_PTR>(r[REG_RIP]);
  c.EFlags = static_cast<UINT_PTR>(r[REG_EFL]);
  c.Esp = static_cast<UINT_PTR>(r[REG_RSP]);
  // One register slot packs four 16-bit selectors; CS is in the lowest 16 bits and SS in the
  // highest.
  const auto segs = static_cast<std::uint64_t>(r[REG_CSGSFS]);
  c.SegCs = segs & 0xFFFF;
  c.SegSs = (segs >> 48) & 0xFFFF;
#else
  (void)uc;
#endif
}

// Page-fault error code bit 1: the access was a write.
UINT_PTR AccessKind(const ucontext_t* uc) {
#if defined(__x86_64__)
  return (uc->uc_mcontext.gregs[REG_ERR] & 2) ? 1 : 0;
#else
  (void)uc;
  return 0;
#endif
}

// The signal is blocked while its handler runs, so one raised here stays pending and takes the
// default action once the handler returns.
void TakeDefaultCourse(int sig, const siginfo_t* info) {
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  // A fault of the processor happens again on return; a sent signal and a
  // breakpoint, which leaves the instruction pointer past itself, do not.
  if (info->si_code <= 0 || sig == SIGTRAP) raise(sig);
}

void OnSignal(int sig, siginfo_t* info, void* raw) {
  auto* uc = static_cast<ucontext_t*>(raw);
  LPTOP_LEVEL_EXCEPTION_FILTER filter = currentFilter;
  // The null test comes first, so the counter is not raised when there is no filter to run.
  if (filter == nullptr || inFilter.fetch_add(1) != 0) {
    TakeDefaultCourse(sig, info);
    return;
  }
  CONTEXT context;
  Fill(context, uc);
  const auto fault = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const std::uintptr_t sp = context.Esp;
  // Distance is measured both ways from the stack pointer. A fault 8 bytes below it counts as
  // stack overflow, while a null access lies far more than 64 KiB away and stays an access
  // violation.
  const bool nearStack = (sig == SIGSEGV || sig == SIGBUS) && sp != 0 &&
                         (fault <= sp ? sp - fault : fault - sp) <= kStackReach;
  EXCEPTION_RECORD record{};
  record.ExceptionCode = win32::ExceptionCodeForSignal(sig, info->si_code, nearStack);
  record.ExceptionAddress = reinterpret_cast<void*>(context.Eip);
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION || record.ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
    // These two codes carry two parameters: 0 for a read or 1 for a write, then the address
    // accessed.
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = AccessKind(uc);
    record.ExceptionInformation[1] = fault;
  }
  EXCEPTION_POINTERS pointers{&record, &context};
  const LONG verdict = filter(&pointers);
  // Stored as 0 rather than decremented, because nested faults add to the counter without taking
  // it back. A later fault can then reach the filter again.
  inFilter.store(0);
  if (verdict != EXCEPTION_CONTINUE_EXECUTION) TakeDefaultCourse(sig, info);
}

void Install() {
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof altStack;
  ss.ss_flags = 0;
  sigaltstack(&ss, nullptr);
  struct sigaction sa{};
  sa.sa_sigaction = OnSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) sigaction(sig, &sa, nullptr);
  installed = true;
}

}  // namespace

namespace win32 {

// nearStackPointer matters only for SIGSEGV and SIGBUS, where it takes precedence over the
// signal's own code. Signals without a case, SIGTRAP among them, are reported as breakpoints.
DWORD ExceptionCodeForSignal(int signal, int code, bool nearStackPointer) {
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
      if (nearStackPointer) return EXCEPTION_STACK_OVERFLOW;
      return signal == SIGBUS && code == BUS_ADRERR ? EXCEPTION_IN_PAGE_ERROR : EXCEPTION_ACCESS_VIOLATION;
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTINV: return EXCEPTION_FLT_INVALID_OPERATION;
        case FPE_FLTSUB: return EXCEPTION_FLT_DENORMAL_OPERAND;
        default: return EXCEPTION_FLT_INVALID_OPERATION;
      }
    case SIGILL: return EXCEPTION_ILLEGAL_INSTRUCTION;
    default: return EXCEPTION_BREAKPOINT;
  }
}

}  // namespace win32

// A null filter leaves the handlers installed; OnSignal then goes straight to the default action.
LPTOP_LEVEL_EXCEPTION_FILTER WINAPI SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  LPTOP_LEVEL_EXCEPTION_FILTER previous = currentFilter;
  currentFilter = filter;
  if (!installed) Install();
  return previous;
}
