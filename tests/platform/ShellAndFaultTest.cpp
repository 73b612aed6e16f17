// The stand-in's application data folder, the program's own path and folder,
// the exception codes the fault signals become, the module snapshot and the
// system version record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crt/codepage.h"
#include "fixtures/fs/HostNames.h"
#include "fixtures/fs/PakWriter.h"
#include "fixtures/fs/ScratchFolder.h"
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
      {"XDG missing, named unverified", (root / "d/e").string(), "", CSIDL_FLAG_DONT_VERIFY, S_OK, (root / "d/e").string()},
      {"does not fit, unverified", (root / std::string(300, 'x')).string(), "", CSIDL_FLAG_DONT_VERIFY, E_FAIL, ""},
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
    if (c.result == S_OK && (c.flags & CSIDL_FLAG_DONT_VERIFY) == 0) EXPECT_TRUE(fs::is_directory(c.path));
  }
  EXPECT_FALSE(fs::exists(root / "c"));
  EXPECT_FALSE(fs::exists(root / "d")) << "a folder named unverified was made";
  char path[MAX_PATH];
  EXPECT_EQ(SHGetFolderPathA(nullptr, 0x0005 /* My Documents */, nullptr, 0, path), E_INVALIDARG);
  fs::remove_all(root);
}

// Runs `program` with `arguments` in `folder`, with only the variables given;
// its stdout, or "(failed)" when it did not exit with 0.
std::string RunProbe(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& folder,
                std::vector<std::string> environment) {
  const fs::path out = folder / "probe.out";
  std::vector<std::string> args = {program.string()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0 || chdir(folder.c_str()) != 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(failed)";
  std::ifstream in(out, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(out);
  return text;
}

// Every kind of name in the data folder's path, through XDG_DATA_HOME and
// through HOME: the folder is made where the host names it and handed over in
// the code page, which leads back to it (a namesake beside it is left alone).
// A form too long for the system is not handed over, and nothing is made for it.
TEST(ShellFolder, EveryNameIsHandedOverInTheCodePage) {
  EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
  for (const auto& [name, namesake] : fixtures::HostNamesAndOneTooLong()) {
    for (const bool throughXdg : {true, false}) {
      SCOPED_TRACE(crt::CodePageToUtf8(crt::HostToCodePage(name)) + (throughXdg ? " in XDG_DATA_HOME" : " in HOME"));
      fixtures::ScratchFolder scratch;
      const fs::path user = scratch.Path() / name;
      if (!namesake.empty()) fs::create_directories(scratch.Path() / namesake);
      xdg.Set(throughXdg ? (user / "data").string() : "");
      home.Set(throughXdg ? "/home/elsewhere" : user.string());
      const fs::path expected = throughXdg ? user / "data" : user / ".local" / "share";
      const std::string named = crt::HostToCodePage(expected.string());
      const bool fits = named.size() < MAX_PATH;
      char path[MAX_PATH] = "junk";
      EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path),
                fits ? S_OK : E_FAIL);
      EXPECT_EQ(std::string(path), fits ? named : "");
      EXPECT_EQ(win32::ShellFolderTooLong(), fits ? "" : named);
      EXPECT_EQ(fs::is_directory(expected), fits);
      EXPECT_EQ(fs::exists(user), fits);
      if (fits) EXPECT_EQ(win32::ResolveWindowsPath(path), expected.string());
      if (!namesake.empty()) EXPECT_TRUE(fs::is_empty(scratch.Path() / namesake));
    }
  }
}

// Without HOME (a service, "env -i") the data folder is under the account's
// home as the password database has it. The probe runs with a made-up
// database whose account has a home inside the test's folder, of any name.
TEST(ShellFolder, WithoutHomeTheAccountsHomeIsUsed) {
  ASSERT_TRUE(fs::exists(NSS_WRAPPER_LIBRARY)) << "libnss_wrapper.so is missing: install libnss-wrapper";
  for (const fixtures::HostName& row : fixtures::HostNames()) {
    for (const bool emptyHome : {false, true}) {
      SCOPED_TRACE(std::string(row.label) + (emptyHome ? ", HOME empty" : ", HOME unset"));
      fixtures::ScratchFolder scratch;
      const fs::path home = scratch.Path() / row.name;
      if (!row.namesake.empty()) fs::create_directories(scratch.Path() / row.namesake);
      const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
      fixtures::WriteFileBytes(scratch.Path() / "passwd", "player:x:" + uid + ":" + gid + ":Player:" + home.string() + ":/bin/sh\n");
      fixtures::WriteFileBytes(scratch.Path() / "group", "players:x:" + gid + ":\n");
      std::vector<std::string> environment = {"LD_PRELOAD=" NSS_WRAPPER_LIBRARY,
                                              "NSS_WRAPPER_PASSWD=" + (scratch.Path() / "passwd").string(),
                                              "NSS_WRAPPER_GROUP=" + (scratch.Path() / "group").string()};
      if (emptyHome) environment.push_back("HOME=");
      const fs::path expected = home / ".local" / "share";
      EXPECT_EQ(RunProbe(WIN32_PROBE, {"appdata"}, scratch.Path(), environment),
                "00000000\n" + crt::HostToCodePage(expected.string()) + "\n\n");
      EXPECT_TRUE(fs::is_directory(expected));
      if (!row.namesake.empty()) EXPECT_TRUE(fs::is_empty(scratch.Path() / row.namesake));
    }
  }
}

// The program's own path and folder, whatever their names, its namesake's
// copy beside it: started by its full path from another folder, it is told
// its path in the code page and enters its own folder.
TEST(ProgramFolder, EveryNameLeadsToTheProgramsOwnFolder) {
  for (const fixtures::HostName& row : fixtures::HostNames()) {
    SCOPED_TRACE(row.label);
    fixtures::ScratchFolder scratch;
    for (const std::string& name : {row.name, row.namesake}) {
      if (name.empty()) continue;
      fs::create_directories(scratch.Path() / name / "bin");
      fs::copy_file(WIN32_PROBE, scratch.Path() / name / "bin" / "probe");
    }
    const fs::path folder = scratch.Path() / row.name / "bin";
    const std::string named = crt::HostToCodePage(folder.string());
    fs::create_directories(scratch.Path() / "elsewhere");
    EXPECT_EQ(RunProbe(folder / "probe", {"module"}, scratch.Path() / "elsewhere", {}), named + "/probe\n" + named + "\n");
    EXPECT_EQ(win32::ResolveWindowsPath(named + "/probe"), (folder / "probe").string());
  }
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

// Modules in folders of any name: the snapshot gives each path in the code
// page, the program's as GetModuleFileNameA does and a library's alike.
TEST(ToolHelp, ModulePathsOfAnyNameAreInTheCodePage) {
  for (const fixtures::HostName& row : fixtures::HostNames()) {
    SCOPED_TRACE(row.label);
    fixtures::ScratchFolder scratch;
    const fs::path folder = scratch.Path() / row.name;
    fs::create_directories(folder);
    fs::copy_file(WIN32_PROBE, folder / "probe");
    fs::copy_file(SOME_LIBRARY, folder / "library.so");
    const std::string listed = RunProbe(folder / "probe", {"modules", (folder / "library.so").string()}, folder, {});
    const std::string named = crt::HostToCodePage(folder.string());
    EXPECT_EQ(listed.rfind(named + "/probe\n", 0), 0u) << listed;
    EXPECT_NE(listed.find("\n" + named + "/library.so\n"), std::string::npos) << listed;
  }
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
