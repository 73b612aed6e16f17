// The crash report: a child program faults under the filter and the report
// it leaves is read back; the fault section's wording is checked on records
// made by hand.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "CrashReportText.h"
#include "fennicks/app/CrashReport.h"
#include "fixtures/fs/HostNames.h"

// Two routes lead to a report here. In the fixture's tests, Probe starts the crash program with a
// scratch folder as its data home, waits for its end and returns the ending signal and printed
// output; the test then reads the report file itself and searches it for expected text.
// FaultSection takes the shorter route: it has the report written in the test's own process from a
// hand-made record and keeps the part before the context. Probe calls within one test share the
// scratch folder, so a report stays there until it is deleted or replaced.
extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ProbeRun {
  // A probe that returns early, say with code 3 because its library did not load, leaves 0 here,
  // so a test that expects SIGSEGV fails on it.
  int signal = 0;  // the signal that ended the child, 0 when it exited
  std::string out;
};

// A file that cannot be opened gives an empty string, so a check for non-empty text is also a
// check that the report exists.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CrashReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep tests that run at the same time out of each
    // other's folders.
    home_ = fs::temp_directory_path() / ("fennicks-crash-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so a folder left by an earlier run that was cut short is
    // cleared first; an absent one is no error.
    fs::remove_all(home_);
    fs::create_directories(home_);
  }
  void TearDown() override { fs::remove_all(home_); }

  fs::path Report() const { return home_ / "KestrumGames" / "Fennicks" / "LastCrash.log"; }

  // `dataHome`: XDG_DATA_HOME when not the test's own folder.
  ProbeRun Probe(std::vector<std::string> args, const fs::path& dataHome = {}, const fs::path& program = CRASH_PROBE) {
    const fs::path out = home_ / "stdout.txt";
    // This list is the child's whole environment: nothing is inherited from the test, so a
    // variable the probe comes to need must be added here.
    std::vector<std::string> env = {"XDG_DATA_HOME=" + (dataHome.empty() ? home_ : dataHome).string(),
                                    "HOME=" + home_.string(),
                                    // The sanitizers must not take the faults over.
                                    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:"
                                    "detect_leaks=0:use_sigaltstack=0",
                                    "UBSAN_OPTIONS=halt_on_error=1"};
    // The program's path becomes argv[0], which puts the fault's name at argv[1], where the probe
    // looks for it. It must go in before the pointers below are taken, as the insertion moves the
    // strings.
    args.insert(args.begin(), program.string());
    // These hold bare pointers into args and env, so neither vector may change until the spawn is
    // done. Both arrays end in a null pointer, as posix_spawn requires.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncation matters when a test probes twice: the second run's output must not carry the
    // first's.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    int status = 0;
    // Once this returns the child has ended, so its output and its report can be read without a
    // race.
    waitpid(pid, &status, 0);
    ProbeRun run;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.out = ReadFile(out);
    return run;
  }

  fs::path home_;
};

// What every written report holds, whatever the fault.
void ExpectCommonSections(const std::string& r) {
  // Searching backwards from position 0 can match at the very start alone, so this asks whether
  // the report begins with these words.
  EXPECT_EQ(r.rfind("Unhandled exception at address 0x", 0), 0u) << r;
  EXPECT_NE(r.find("\nContext:\n    Edi=0x"), std::string::npos);
  EXPECT_NE(r.find(" Esi=0x"), std::string::npos);
  EXPECT_NE(r.find("\n    EFlags=0x"), std::string::npos);
  EXPECT_NE(r.find("\nModules:\n"), std::string::npos);
  EXPECT_NE(r.find("crash_probe: 0x"), std::string::npos) << "the program is the first module";
  // The expected processor count is asked of the host, which the child shares, so the test holds
  // on any machine.
  EXPECT_NE(r.find("\nSystem information:\n    Processor architecture : AMD64\n    Number of processors   : " +
                   std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + "\n"),
            std::string::npos);
  EXPECT_NE(r.find("    OS version             : Microsoft Windows XP Professional Service Pack 3\n"),
            std::string::npos);
  // No window was made: the screen size of the headless layer.
  EXPECT_NE(r.find("    Desktop resolution     : 1024 x 768\n"), std::string::npos);
  EXPECT_NE(r.find("\nCPU details:\n    VendorID : "), std::string::npos);
  EXPECT_NE(r.find("\n\nGraphics: information unavailable\n"), std::string::npos);
}

// faultText starts just after the fault's address, which can differ between builds and runs.
// Running on to "Context:" also proves that no parameter line comes between; the stack overflow's
// text stops at "1=0x", leaving that parameter's value open.
struct FaultCase {
  const char* mode;
  int signal;
  const char* faultText;
};

TEST_F(CrashReport, EachProcessorFaultWritesTheReportAndEndsTheProgram) {
  const FaultCase cases[] = {
      {"null-write", SIGSEGV,
       ": Access violation: Thread attempted to write to an inaccessible address 0x00000000.\n\nContext:\n"},
      {"int-divide", SIGFPE, ": Integer divide by zero.\n\nContext:\n"},
      {"stack-overflow", SIGSEGV, ": Stack overflow.\n    Additional parameters: 0=0x00000001 1=0x"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.mode);
    // Without this, a case whose child wrote nothing could pass on the report of the case before.
    fs::remove(Report());
    const ProbeRun run = Probe({c.mode});
    // The filter reports the fault but does not swallow it: the child must still die of the
    // original signal.
    EXPECT_EQ(run.signal, c.signal);
    const std::string r = ReadFile(Report());
    ASSERT_FALSE(r.empty());
    ExpectCommonSections(r);
    EXPECT_NE(r.find(c.faultText), std::string::npos) << r.substr(0, 300);
    EXPECT_EQ(r.find("Nested"), std::string::npos);
    EXPECT_NE(r.find("\nPlayer profile: not created yet\n\nRuntime info: not in game\n"), std::string::npos);
  }
}

// The probe gives the profile and the run different values for the fields they share, such as
// score 1500 against 1234 and lives 5 against 3, so a report that mixed the two up would fail.
// Secrets read 0/2 because the probe sets the total alone.
TEST_F(CrashReport, ProfileAndRunInProgressAreReported) {
  const ProbeRun run = Probe({"null-write", "in-game"});
  EXPECT_EQ(run.signal, SIGSEGV);
  const std::string r = ReadFile(Report());
  EXPECT_NE(r.find("\nPlayer profile:\n    Guest pass       : true\n    Cheat used       : true\n"
                   "    Fullscreen       : false\n    Resolution       : 1024 x 768\n    Color depth      : 16\n"
                   "    Brightness       : 0.25\n    Music volume     : 0.5\n    Fx volume        : 1\n"
                   "    Difficulty       : 2\n    Levels completed : 4\n    Second game      : true\n"
                   "    Saved next level : 2\n    Saved score      : 1500\n    Saved lives      : 5\n"),
            std::string::npos)
      << r;
  // Character 2 is Tamsin; 61.9 seconds are reported whole.
  EXPECT_NE(r.find("\nRuntime info:\n    Quick game : false\n    Character  : Tamsin\n    Difficulty : 1\n"
                   "    Level      : 1\n    Score      : 1234\n    Lives      : 3\n    Time       : 61 seconds\n"
                   "    Artifacts  : 1/3\n    Secrets    : 0/2\n    Enemies    : 4/9\n    Items      : 7/20\n"),
            std::string::npos)
      << r;
}

// The line of the module list that names `file`, from its name to the end.
std::string ModuleLine(const std::string& report, const std::string& file) {
  // The leading space and the ": 0x" pick out the module's name and pass over the same name at the
  // end of a quoted path. With the space at 10 and the line's end at 50, the result is the 39
  // characters from 11 to 49.
  const std::size_t at = report.find(" " + file + ": 0x");
  if (at == std::string::npos) return "";
  return report.substr(at + 1, report.find('\n', at) - at - 1);
}

// The system names modules in its code page; the report is read on this host,
// where a module's path is spelt as the host has it, in UTF-8: the program and
// a library it loaded, in folders of every kind of name. A byte that is no
// UTF-8 shows as U+FFFD (EF BF BD).
TEST_F(CrashReport, ModulePathsOfAnyNameAreWrittenAsTheHostSpellsThem) {
  for (const fixtures::HostName& row : fixtures::HostNames()) {
    if (!row.namesake.empty()) continue;  // the names alone matter here
    SCOPED_TRACE(row.label);
    const fs::path folder = home_ / row.label / row.name;
    fs::create_directories(folder);
    // The copies keep plain file names, so ModuleLine can find them and the folder alone carries
    // the unusual name.
    fs::copy_file(CRASH_PROBE, folder / "crash_probe");
    fs::copy_file(SOME_LIBRARY, folder / "library.so");
    fs::remove(Report());
    const ProbeRun run = Probe({"null-write", "load=" + (folder / "library.so").string()}, {}, folder / "crash_probe");
    EXPECT_EQ(run.signal, SIGSEGV);
    std::string shown = folder.string();
    // One byte becomes three here, so the expected path is two bytes longer than the real one.
    if (std::string_view(row.label) == "not_utf8") shown.replace(shown.find('\xE4'), 1, "\xEF\xBF\xBD");
    const std::string r = ReadFile(Report());
    const std::string program = ModuleLine(r, "crash_probe"), library = ModuleLine(r, "library.so");
    ASSERT_FALSE(program.empty()) << r;
    ASSERT_FALSE(library.empty()) << r;
    // What stands before the quoted path includes an address that can change from run to run, so
    // the comparison starts at the quote.
    EXPECT_EQ(program.substr(program.find(" '")), " '" + shown + "/crash_probe'");
    EXPECT_EQ(library.substr(library.find(" '")), " '" + shown + "/library.so'");
  }
}

TEST_F(CrashReport, ABreakpointWritesNothingAndIsPassedOn) {
  const ProbeRun run = Probe({"breakpoint", "chained"});
  EXPECT_EQ(run.signal, SIGTRAP);
  EXPECT_FALSE(fs::exists(Report()));
  // The whole output is compared: although the probe installs the crash filter twice, the earlier
  // filter must be called once, not twice.
  EXPECT_EQ(run.out, "previous filter: 0x80000003\n");
}

TEST_F(CrashReport, AReportedFaultIsPassedToThePreviousFilterTooAndASecondCrashReplacesTheFirst) {
  const ProbeRun first = Probe({"null-write", "chained"});
  EXPECT_EQ(first.out, "previous filter: 0xc0000005\n");
  ASSERT_TRUE(fs::exists(Report()));
  const ProbeRun second = Probe({"int-divide"});
  EXPECT_EQ(second.signal, SIGFPE);
  const std::string r = ReadFile(Report());
  EXPECT_NE(r.find("Integer divide by zero."), std::string::npos);
  // Both runs use the same report path, so the first fault's wording would still be found if the
  // second report were appended.
  EXPECT_EQ(r.find("Access violation"), std::string::npos);
}

// The report lands in the user folder whatever the names in its path, and
// never in a namesake's.
TEST_F(CrashReport, TheReportLandsInTheUserFolderOfAnyName) {
  for (const fixtures::HostName& row : fixtures::HostNames()) {
    SCOPED_TRACE(row.label);
    const fs::path data = home_ / row.label / row.name;
    // The namesake exists before the probe runs while the real folder does not, so a mistaken name
    // lookup would have somewhere to land and would show as a file there.
    if (!row.namesake.empty()) fs::create_directories(home_ / row.label / row.namesake);
    const ProbeRun run = Probe({"null-write"}, data);
    EXPECT_EQ(run.signal, SIGSEGV);
    const std::string r = ReadFile(data / "KestrumGames" / "Fennicks" / "LastCrash.log");
    EXPECT_EQ(r.rfind("Unhandled exception at address 0x", 0), 0u) << r.substr(0, 200);
    if (!row.namesake.empty()) EXPECT_TRUE(fs::is_empty(home_ / row.label / row.namesake));
  }
}

// The fault section for records the processor tests cannot make.
std::string FaultSection(EXCEPTION_RECORD& record) {
  CONTEXT context{};
  context.Eip = 0x401000;
  EXCEPTION_POINTERS pointers{&record, &context};
  const std::string text = gametest::CrashReportFor(&pointers);
  // The cut falls between the two line ends before "Context:", so the result keeps one newline, as
  // the expected texts do. Were that heading absent, the whole report would come back and the
  // comparison would fail.
  return text.substr(0, text.find("\nContext:"));
}

TEST(CrashReportText, FaultWordingFollowsTheCodeAndItsParameters) {
  // The params are in the record's own order. For an access violation the first tells the kind of
  // access, 0 for a read and 8 for the read/write wording, and the second the address. An unknown
  // code is printed in decimal: 0xE06D7363 is 3765269347.
  struct Case {
    DWORD code;
    std::vector<UINT_PTR> params;
    const char* expected;
  } cases[] = {
      {EXCEPTION_ACCESS_VIOLATION, {0, 0x1234},
       "Unhandled exception at address 0x00401000: Access violation: Thread attempted to read the data at "
       "inaccessible address 0x00001234.\n"},
      {EXCEPTION_ACCESS_VIOLATION, {8, 0xdead0},
       "Unhandled exception at address 0x00401000: Access violation: Thread attempted to do read/write operation "
       "at inaccessible address 0x000dead0.\n"},
      {EXCEPTION_IN_PAGE_ERROR, {1, 0x20, 0xC000009C},
       "Unhandled exception at address 0x00401000: In page error.\n    Additional parameters: 0=0x00000001 "
       "1=0x00000020 2=0xc000009c\n"},
      {EXCEPTION_FLT_DIVIDE_BY_ZERO, {}, "Unhandled exception at address 0x00401000: Float divide by zero.\n"},
      {0xE06D7363u, {}, "Unhandled exception at address 0x00401000: Unknown error with code '3765269347'.\n"},
  };
  for (Case& c : cases) {
    // Zeroing leaves the nested-record pointer null, so the report ends its chain at this record.
    EXCEPTION_RECORD record{};
    record.ExceptionCode = c.code;
    record.ExceptionAddress = reinterpret_cast<void*>(0x401000);
    record.NumberParameters = static_cast<DWORD>(c.params.size());
    for (std::size_t i = 0; i < c.params.size(); ++i) record.ExceptionInformation[i] = c.params[i];
    EXPECT_EQ(FaultSection(record), c.expected);
  }
}

TEST(CrashReportText, NestedRecordsFollowTheirOuterRecord) {
  EXCEPTION_RECORD inner{};
  inner.ExceptionCode = EXCEPTION_STACK_OVERFLOW;
  inner.ExceptionAddress = reinterpret_cast<void*>(0x402000);
  EXCEPTION_RECORD outer{};
  outer.ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO;
  outer.ExceptionAddress = reinterpret_cast<void*>(0x401000);
  outer.ExceptionRecord = &inner;
  EXPECT_EQ(FaultSection(outer),
            "Unhandled exception at address 0x00401000: Integer divide by zero.\n"
            "\nNested exception at address 0x00402000: Stack overflow.\n");
  // A chain that loops is cut, not followed for ever.
  inner.ExceptionRecord = &outer;
  // The two records now point at each other. A nested entry takes 57 or 65 characters here, so the
  // bound leaves room for about thirty before the chain must be cut.
  const std::string looped = FaultSection(outer);
  EXPECT_LT(looped.size(), 2000u);
}

}  // namespace
