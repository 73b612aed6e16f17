// The stand-in's application data folder, the exception codes the fault
// signals become, the module snapshot and the system version record.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "windows.h"
#include "win32/shellapi.h"
#include "win32/sysinfo.h"

namespace {

namespace fs = std::filesystem;

class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) saved_ = v, had_ = true;
  }
  ~EnvGuard() { had_ ? setenv(name_, saved_.c_str(), 1) : unsetenv(name_); }
  void Set(const std::string& value) { value.empty() ? unsetenv(name_) : setenv(name_, value.c_str(), 1); }

 private:
  const char* name_;
  std::string saved_;
  bool had_ = false;
};

TEST(ShellFolder, CommonAppDataIsTheXdgDataFolder) {
  EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
  const fs::path root = fs::temp_directory_path() / ("fennicks-shell-" + std::to_string(getpid()));
  fs::remove_all(root);
  struct Case {
    const char* name;
    std::string xdgValue, homeValue;
    int flags;
    HRESULT result;
    std::string path;
  } cases[] = {
      {"XDG, created", (root / "a/b").string(), "", CSIDL_FLAG_CREATE, S_OK, (root / "a/b").string()},
      {"XDG, trailing slash dropped", (root / "a/b/").string(), "", 0, S_OK, (root / "a/b").string()},
      {"XDG missing, not created", (root / "c").string(), "", 0, E_FAIL, ""},
      {"relative XDG: HOME", "rel", root.string(), CSIDL_FLAG_CREATE, S_OK, (root / ".local/share").string()},
      {"a relative HOME is not used", "", "rel", CSIDL_FLAG_CREATE, E_FAIL, ""},
      {"does not fit", (root / std::string(300, 'x')).string(), "", CSIDL_FLAG_CREATE, E_FAIL, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xdg.Set(c.xdgValue);
    home.Set(c.homeValue);
    char path[MAX_PATH] = "junk";
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | c.flags, nullptr, SHGFP_TYPE_CURRENT, path), c.result);
    EXPECT_EQ(std::string(path), c.path);
    if (c.result == S_OK) EXPECT_TRUE(fs::is_directory(c.path));
  }
  EXPECT_FALSE(fs::exists(root / "c"));
  char path[MAX_PATH];
  EXPECT_EQ(SHGetFolderPathA(nullptr, 0x0005 /* My Documents */, nullptr, 0, path), E_INVALIDARG);
  fs::remove_all(root);
}

// The account's home as the password database has it (getent's view of it).
std::string AccountHome() {
  const std::string command = "getent passwd " + std::to_string(getuid());
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char line[4096] = "";
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  if (!read) return {};
  std::string entry = line;
  // name:password:uid:gid:gecos:home:shell
  for (int field = 0; field < 5; ++field) entry.erase(0, entry.find(':') + 1);
  return entry.substr(0, entry.find(':'));
}

// Without HOME (a service, "env -i") the data folder is under the account's
// home, as every Linux program finds it.
TEST(ShellFolder, WithoutHomeTheAccountsHomeIsUsed) {
  const std::string home = AccountHome();
  ASSERT_FALSE(home.empty()) << "no password entry for this user";
  ASSERT_EQ(home[0], '/') << home;
  const fs::path local = fs::path(home) / ".local", share = local / "share";
  // What the lookup makes is taken away again: the test leaves the home as it was.
  const bool hadLocal = fs::exists(local), hadShare = fs::exists(share);
  for (const char* empty : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(empty ? "HOME empty" : "HOME unset");
    EnvGuard xdg("XDG_DATA_HOME"), homeVariable("HOME");
    unsetenv("XDG_DATA_HOME");
    empty ? setenv("HOME", empty, 1) : unsetenv("HOME");
    char path[MAX_PATH] = "junk";
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::string(path), share.string());
  }
  std::error_code ignored;
  if (!hadShare) fs::remove(share, ignored);
  if (!hadLocal) fs::remove(local, ignored);
}

TEST(FaultSignals, BecomeTheExceptionCodesOfTheirFault) {
  struct Case {
    int signal, code;
    bool nearStack;
    DWORD expected;
  } cases[] = {
      {SIGSEGV, SEGV_MAPERR, false, EXCEPTION_ACCESS_VIOLATION},
      {SIGSEGV, SEGV_ACCERR, true, EXCEPTION_STACK_OVERFLOW},
      {SIGBUS, BUS_ADRERR, false, EXCEPTION_IN_PAGE_ERROR},
      {SIGBUS, BUS_ADRALN, false, EXCEPTION_ACCESS_VIOLATION},
      {SIGFPE, FPE_INTDIV, false, EXCEPTION_INT_DIVIDE_BY_ZERO},
      {SIGFPE, FPE_FLTDIV, false, EXCEPTION_FLT_DIVIDE_BY_ZERO},
      {SIGFPE, FPE_INTOVF, false, EXCEPTION_INT_OVERFLOW},
      {SIGILL, ILL_ILLOPC, false, EXCEPTION_ILLEGAL_INSTRUCTION},
      {SIGTRAP, 0x80, false, EXCEPTION_BREAKPOINT},
  };
  for (const Case& c : cases)
    EXPECT_EQ(win32::ExceptionCodeForSignal(c.signal, c.code, c.nearStack), c.expected) << c.signal << " " << c.code;
}

// Code of this program, to be found inside its own module.
__attribute__((noinline)) void SnapshotMarker() { asm volatile(""); }

TEST(ToolHelp, TheSnapshotListsTheProgramFirstAndLibrariesWithTheirPaths) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  MODULEENTRY32 entry{};
  entry.dwSize = sizeof entry - 1;
  EXPECT_FALSE(Module32First(snapshot, &entry));  // a record of the wrong size
  entry.dwSize = sizeof entry;
  ASSERT_TRUE(Module32First(snapshot, &entry));
  EXPECT_STREQ(entry.szModule, "platform_shell_tests");
  EXPECT_GT(entry.modBaseSize, 0u);
  const auto here = reinterpret_cast<BYTE*>(&SnapshotMarker);
  EXPECT_TRUE(here >= entry.modBaseAddr && here < entry.modBaseAddr + entry.modBaseSize);
  bool libc = false;
  int count = 1;
  while (Module32Next(snapshot, &entry)) {
    ++count;
    libc = libc || std::string(entry.szModule).starts_with("libc.so");
    EXPECT_EQ(entry.szExePath[0] == '/' || std::string(entry.szModule).find("vdso") != std::string::npos, true);
  }
  EXPECT_TRUE(libc);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  // First starts over.
  ASSERT_TRUE(Module32First(snapshot, &entry));
  EXPECT_STREQ(entry.szModule, "platform_shell_tests");
  EXPECT_TRUE(CloseHandle(snapshot));
  EXPECT_EQ(CreateToolhelp32Snapshot(0x2 /* processes */, 0), INVALID_HANDLE_VALUE);
}

TEST(SystemInfo, VersionRecordsOfEitherSizeAndNoOther) {
  OSVERSIONINFOEXA ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex)));
  EXPECT_EQ(ex.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
  OSVERSIONINFOA plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  ASSERT_TRUE(GetVersionExA(&plain));
  EXPECT_EQ(plain.dwMajorVersion, ex.dwMajorVersion);
  plain.dwOSVersionInfoSize = sizeof plain + 4;
  EXPECT_FALSE(GetVersionExA(&plain));
  SYSTEM_INFO si{};
  GetSystemInfo(&si);
  EXPECT_EQ(si.dwNumberOfProcessors, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_EQ(si.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
}

}  // namespace
