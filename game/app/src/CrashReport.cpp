// Formatting goes into a fixed buffer and out through write(): the filter runs
// inside a signal handler on the faulting thread, maybe with a broken heap.
#include "fennicks/app/CrashReport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "crt/codepage.h"
#include "kengine/cpu/Cpu.h"
#include "kengine/render/RenderDevice.h"
#include "windows.h"
#include "win32/fileapi.h"
#include "win32/sysinfo.h"

namespace fennicks::game {
namespace {

// What the system returned at installation; null when there was no earlier filter.
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
bool filterInstalled = false;
CrashFactSources sources;
// An empty string means no report is written. The fixed array lets the filter read the path
// without touching the heap.
char reportPath[4096] = "";

constexpr const char* kCharacterNames[] = {"Hollis", "Marigold", "Tamsin", "Rudy", "Ogden"};

// Writes text to a descriptor it does not own; the caller closes it. Nothing is held back between
// calls, so text formatted before a second fault has already left the process.
class Out {
 public:
  explicit Out(int fd) : fd_(fd) {}
  void Text(const char* text) { Write(text, std::strlen(text)); }
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, so a result of 1500 is cut to the
    // 1023 characters that fit before the terminator. A negative result writes nothing.
    if (n > 0) Write(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
  }

 private:
  void Write(const char* data, std::size_t size) {
    while (size > 0) {
      // write may accept only part of the data, hence the loop. On an error the rest of this piece
      // is dropped, since a crashing process has nobody to tell.
      const ssize_t n = ::write(fd_, data, size);
      if (n <= 0) return;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }
  int fd_;
};

using Hex = unsigned long long;
// The varargs formats use %llx, so each value must be widened to unsigned long long whatever the
// size of a pointer.
Hex H(UINT_PTR v) { return static_cast<Hex>(v); }
Hex H(const void* p) { return static_cast<Hex>(reinterpret_cast<UINT_PTR>(p)); }
const char* Flag(bool b) { return b ? "true" : "false"; }

// Describes the record and then follows its ExceptionRecord links, printing each further one as
// nested. A null record leaves just the first word.
void WriteFault(Out& out, const EXCEPTION_RECORD* record) {
  out.Text("Unhandled");
  // A chain that loops back on itself is cut after a bound.
  for (int depth = 0; record != nullptr && depth < 16; record = record->ExceptionRecord, ++depth) {
    if (depth > 0) out.Text("\nNested");
    out.Format(" exception at address 0x%.8llx: ", H(record->ExceptionAddress));
    // The count comes from the record itself; the clamp keeps a damaged one from reading past
    // ExceptionInformation.
    const DWORD params = std::min(record->NumberParameters, EXCEPTION_MAXIMUM_PARAMETERS);
    switch (record->ExceptionCode) {
      case EXCEPTION_ACCESS_VIOLATION: {
        out.Text("Access violation: ");
        // For an access violation the first parameter is the kind of access, 0 for a read and 1
        // for a write, and the second is the address. Absent parameters count as 0, so a record
        // with none reads as an attempt to read address 0.
        const UINT_PTR kind = params > 0 ? record->ExceptionInformation[0] : 0;
        out.Text(kind == 0 ? "Thread attempted to read the data at"
                 : kind == 1 ? "Thread attempted to write to an"
                             : "Thread attempted to do read/write operation at");
        out.Format(" inaccessible address 0x%.8llx.\n", H(params > 1 ? record->ExceptionInformation[1] : 0));
        // Inside the switch, continue belongs to the for loop, so it goes straight to the nested
        // record.
        continue;  // no parameter list for an access violation
      }
      case EXCEPTION_IN_PAGE_ERROR: out.Text("In page error.\n"); break;
      case EXCEPTION_INT_DIVIDE_BY_ZERO: out.Text("Integer divide by zero.\n"); break;
      case EXCEPTION_FLT_DIVIDE_BY_ZERO: out.Text("Float divide by zero.\n"); break;
      case EXCEPTION_STACK_OVERFLOW: out.Text("Stack overflow.\n"); break;
      default: out.Format("Unknown error with code '%u'.\n", record->ExceptionCode); break;
    }
    if (params > 0) {
      out.Text("    Additional parameters:");
      for (DWORD i = 0; i < params; ++i) out.Format(" %i=0x%.8llx", static_cast<int>(i), H(record->ExceptionInformation[i]));
      out.Text("\n");
    }
  }
}

// A null context prints as zeros, which keeps the report's layout the same.
void WriteContext(Out& out, const CONTEXT* c) {
  CONTEXT zero{};
  if (c == nullptr) c = &zero;
  out.Format("\nContext:\n    Edi=0x%.8llx Esi=0x%.8llx Eax=0x%.8llx\n    Ebx=0x%.8llx Ecx=0x%.8llx Edx=0x%.8llx\n"
             "    Eip=0x%.8llx Ebp=0x%.8llx SegCs=0x%.8llx\n    EFlags=0x%.8llx Esp=0x%.8llx SegSs=0x%.8llx\n",
             H(c->Edi), H(c->Esi), H(c->Eax), H(c->Ebx), H(c->Ecx), H(c->Edx), H(c->Eip), H(c->Ebp), H(c->SegCs),
             H(c->EFlags), H(c->Esp), H(c->SegSs));
}

void WriteModules(Out& out) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  MODULEENTRY32 entry{};
  // Module32First fails unless the structure's size is set beforehand.
  entry.dwSize = sizeof entry;
  if (snapshot == INVALID_HANDLE_VALUE || !Module32First(snapshot, &entry)) {
    out.Text("\nFailed to enumerate process modules.\n");
    // The snapshot can be valid although reading its first entry failed, and then it still has to
    // be closed.
    if (snapshot != INVALID_HANDLE_VALUE) CloseHandle(snapshot);
    return;
  }
  // Module32First has already filled the entry, so the loop prints before it advances. The second
  // address is one past the module's end: base 0x400000 and size 0x1000 show 0x00401000.
  out.Text("\nModules:\n");
  do {
    // The system names modules in its code page; the report is read on this
    // host. The snapshot already takes memory from the heap, so may this.
    out.Format("%16s: 0x%.8llx - 0x%.8llx '%s'\n", crt::CodePageToUtf8(entry.szModule).c_str(), H(entry.modBaseAddr),
               H(entry.modBaseAddr) + entry.modBaseSize, crt::CodePageToUtf8(entry.szExePath).c_str());
  } while (Module32Next(snapshot, &entry));
  CloseHandle(snapshot);
}

void WriteOsVersion(Out& out) {
  // The size field tells GetVersionExA which structure it is given. The extended one is tried
  // first, then the shorter one. Product type, suite mask and service pack numbers mean something
  // only while `extended` is true, so the tests below check it.
  OSVERSIONINFOEXA ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  bool extended = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex)) != FALSE;
  if (!extended) {
    ex = {};
    ex.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex))) {
      out.Text("information unavailable\n");
      return;
    }
  }
  const DWORD major = ex.dwMajorVersion, minor = ex.dwMinorVersion;
  // On Windows 95 and 98 the release letter is the second character, after a space: " A" on 98
  // gives " SE". An empty string yields no letter.
  const char sp = ex.szCSDVersion[0] != '\0' ? ex.szCSDVersion[1] : '\0';
  switch (ex.dwPlatformId) {
    case VER_PLATFORM_WIN32s: out.Text("Microsoft Win32s\n"); return;
    case VER_PLATFORM_WIN32_WINDOWS:
      if (major == 4 && minor == 0) out.Format("Microsoft Windows 95%s", sp == 'C' || sp == 'B' ? " OSR2" : "");
      else if (major == 4 && minor == 10) out.Format("Microsoft Windows 98%s", sp == 'A' ? " SE" : "");
      else if (major == 4 && minor == 90) out.Text("Microsoft Windows Millennium Edition");
      else out.Format("Microsoft Win32 platform, unknown version (major=%u, minor=%u)", major, minor);
      out.Text("\n");
      return;
    case VER_PLATFORM_WIN32_NT: break;
    default: out.Text("unknown platform\n"); return;
  }
  // Only the NT family gets this far; the other platforms returned above. The name, edition and
  // service pack are appended to one line, which the final newline ends.
  if (major == 4) out.Text("Microsoft Windows NT 4.0");
  else if (major == 5 && minor == 0) out.Text("Microsoft Windows 2000");
  else if (major == 5 && minor == 1) out.Text("Microsoft Windows XP");
  else if (major == 5 && minor == 2)
    out.Format("Microsoft Windows Server 2003%s", GetSystemMetrics(89 /* SM_SERVERR2 */) != 0 ? " R2" : "");
  else if (major == 6)
    out.Text(!extended ? "Microsoft Windows Vista or Microsoft Windows Server 2008"
             : ex.wProductType == VER_NT_WORKSTATION ? "Microsoft Windows Vista"
                                                     : "Microsoft Windows Server 2008");
  else out.Format("Microsoft Win32 NT platform, unknown version (major=%u, minor=%u)", major, minor);
  // Version 5.1 with the personal bit and service pack 2 reads "Microsoft Windows XP Home Edition
  // Service Pack 2".
  if (extended && ex.wProductType == VER_NT_WORKSTATION) {
    const bool personal = (ex.wSuiteMask & VER_SUITE_PERSONAL) != 0;
    if (major == 4) out.Text(" Workstation");
    else if (major == 5) out.Text(personal ? " Home Edition" : " Professional");
    else if (major == 6) out.Text(personal ? " Home Basic or Premium" : " Professional");
  }
  if (extended && ex.wServicePackMajor > 0) out.Format(" Service Pack %u", static_cast<unsigned>(ex.wServicePackMajor));
  // NT 4.0 accepts the extended structure from service pack 6 on, so its refusal dates the system.
  if (!extended && major == 4) out.Text(" SP5 or earlier");
  out.Text("\n");
}

void WriteSystem(Out& out) {
  SYSTEM_INFO si{};
  GetSystemInfo(&si);
  out.Text("\nSystem information:\n    Processor architecture : ");
  switch (si.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL: out.Text("Intel"); break;
    case PROCESSOR_ARCHITECTURE_IA64: out.Text("IA64"); break;
    case PROCESSOR_ARCHITECTURE_AMD64: out.Text("AMD64"); break;
    default: out.Format("Unknown (0x%.4x)", static_cast<unsigned>(si.wProcessorArchitecture)); break;
  }
  out.Format("\n    Number of processors   : %u\n", si.dwNumberOfProcessors);
  out.Text("    OS version             : ");
  WriteOsVersion(out);
  std::int32_t w = 0, h = 0;
  // The size recorded at window creation comes first, because a full-screen mode may have changed
  // the current metrics. Those are read only when no source is set or it answers false.
  if (sources.desktop == nullptr || !sources.desktop(w, h)) {
    w = GetSystemMetrics(SM_CXSCREEN);
    h = GetSystemMetrics(SM_CYSCREEN);
  }
  out.Format("    Desktop resolution     : %i x %i\n", w, h);
  KCpuInfo cpu{};
  const std::uint32_t features = DetectCpu(&cpu);
  out.Format("\nCPU details:\n    VendorID : %s\n    Model    : %s\n    Stepping : %i\n    Features :", cpu.vendor,
             cpu.modelName, cpu.stepping);
  if (features & kCpuMMX) out.Text(" MMX");
  if (features & kCpuSSE) out.Text(" SSE");
  if (features & kCpuSSE2) out.Text(" SSE2");
  if (features & kCpu3DNow) out.Text(" 3DNow!");
  out.Text("\n\nGraphics:");
  if (KEngine::renderDevice != nullptr) {
    const char* api = KEngine::renderDevice->GetInfo(1);
    const char* device = KEngine::renderDevice->GetInfo(3);
    // GetInfo's results are checked because a null pointer must not reach %s.
    out.Format("\n    API    : %s\n    Device : %s\n", api ? api : "", device ? device : "");
  } else {
    out.Text(" information unavailable\n");
  }
}

void WriteProfile(Out& out) {
  out.Text("\nPlayer profile:");
  CrashProfileFacts p{};
  // A missing provider and one that answers false are treated alike; the facts are used only after
  // a true answer.
  if (sources.profile == nullptr || !sources.profile(p)) {
    out.Text(" not created yet\n");
    return;
  }
  out.Format("\n    Guest pass       : %s\n    Cheat used       : %s\n    Fullscreen       : %s\n"
             "    Resolution       : %i x %i\n    Color depth      : %i\n    Brightness       : %g\n"
             "    Music volume     : %g\n    Fx volume        : %g\n    Difficulty       : %i\n"
             "    Levels completed : %i\n    Second game      : %s\n    Saved next level : %i\n"
             "    Saved score      : %i\n    Saved lives      : %i\n",
             Flag(p.guest), Flag(p.cheatUsed), Flag(p.fullscreen), p.width, p.height, p.colorDepth,
             static_cast<double>(p.brightness), static_cast<double>(p.volumeMusic), static_cast<double>(p.volumeFx),
             p.difficulty, p.levelsCompleted, Flag(p.secondGame), p.level, p.score, p.lives);
}

void WriteRun(Out& out) {
  out.Text("\nRuntime info:");
  CrashRunFacts r{};
  if (sources.run == nullptr || !sources.run(r)) {
    out.Text(" not in game\n");
    return;
  }
  // The table has five names; another value is shown as such rather than read past it.
  const bool known = r.character >= 0 && r.character < 5;
  // Sixteen bytes hold any 32-bit number: "-2147483648" takes eleven and the terminator one.
  char unknown[16];
  std::snprintf(unknown, sizeof unknown, "%i", r.character);
  // The time loses its fraction in the cast, so 83.9 shows as 83 seconds.
  out.Format("\n    Quick game : %s\n    Character  : %s\n    Difficulty : %i\n    Level      : %i\n"
             "    Score      : %i\n    Lives      : %i\n    Time       : %i seconds\n    Artifacts  : %i/%i\n"
             "    Secrets    : %i/%i\n    Enemies    : %i/%i\n    Items      : %i/%i\n",
             Flag(r.quickGame), known ? kCharacterNames[r.character] : unknown, r.difficulty, r.level, r.score,
             r.lives, static_cast<int>(r.time), r.artefactsFound, r.artefactsTotal, r.secretsFound, r.secretsTotal,
             r.enemiesKilled, r.enemiesTotal, r.itemsCollected, r.itemsTotal);
}

// Decides which top-level faults get a report; WriteFault has a wording for each of the five.
// Nested records are not tested here, so its default branch serves those with other codes.
bool Reported(DWORD code) {
  return code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_IN_PAGE_ERROR || code == EXCEPTION_FLT_DIVIDE_BY_ZERO ||
         code == EXCEPTION_INT_DIVIDE_BY_ZERO || code == EXCEPTION_STACK_OVERFLOW;
}

}  // namespace

// Copies the table, so the caller's need not live on, but the functions it points to must stay
// callable until the process ends.
void SetCrashFactSources(const CrashFactSources& s) { sources = s; }

void SetCrashReportPath(const char* windowsPath) {
  const std::string host = win32::ResolveWindowsPath(windowsPath);
  // The terminator needs a byte too, so the longest path kept is 4095 characters. A longer one
  // clears the path and turns the report off, since a shortened path would name another file.
  if (host.size() >= sizeof reportPath) {
    reportPath[0] = '\0';
    return;
  }
  std::memcpy(reportPath, host.c_str(), host.size() + 1);
}

const char* CrashReportHostPath() { return reportPath; }

// The fault and the registers go first because they need little more than the stack and write().
// Later sections call the system, the heap, the render device and the game's providers; if one of
// them faults, the earlier text is already in the file. `pointers` must not be null.
void WriteCrashReport(int fd, const EXCEPTION_POINTERS* pointers) {
  Out out(fd);
  WriteFault(out, pointers->ExceptionRecord);
  WriteContext(out, pointers->ContextRecord);
  WriteModules(out);
  WriteSystem(out);
  WriteProfile(out);
  WriteRun(out);
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers) {
  if (pointers != nullptr && pointers->ExceptionRecord != nullptr && Reported(pointers->ExceptionRecord->ExceptionCode) &&
      reportPath[0] != '\0') {
    // O_TRUNC leaves only the latest crash in the file. If the open fails, the exception still
    // goes on to the earlier filter.
    const int fd = ::open(reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      WriteCrashReport(fd, pointers);
      ::close(fd);
    }
  }
  // Reported or not, the exception's fate is left to the earlier filter, or to the system's
  // default handling when there was none.
  return previousFilter != nullptr ? previousFilter(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

void InstallCrashFilter() {
  // A second installation would get CrashFilter back as the previous filter, and it would then
  // call itself without end.
  if (filterInstalled) return;
  filterInstalled = true;
  previousFilter = SetUnhandledExceptionFilter(&CrashFilter);
}

}  // namespace fennicks::game
