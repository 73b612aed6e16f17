// Moves that must not replace: a file already there stays, also when it
// appears at the same moment, and also where the kernel offers no
// no-replace rename; a read-only file is never replaced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <barrier>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "fixtures/fs/PakWriter.h"
#include "fixtures/fs/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using fixtures::ReadFileBytes;
using fixtures::WriteFileBytes;

// Movers started together onto one free name: exactly one gets it, with its
// own bytes; the others are told the name is taken and keep their files.
TEST(MoveFileNoReplace, MoversRacingForOneNameLeaveOneWinnerAndEveryOtherFileWhole) {
  fixtures::ScratchFolder scratch;
  constexpr int kMovers = 8;
  constexpr int kRounds = 50;
  std::vector<BOOL> moved(kMovers);
  std::vector<DWORD> errors(kMovers);
  std::barrier start(kMovers);
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kMovers; ++i) WriteFileBytes("src" + std::to_string(i), "mover " + std::to_string(i));
    std::vector<std::thread> movers;
    for (int i = 0; i < kMovers; ++i)
      movers.emplace_back([&, i] {
        const std::string from = "src" + std::to_string(i);
        start.arrive_and_wait();
        moved[i] = MoveFileExA(from.c_str(), "Taken.xml.damaged", 0);
        errors[i] = GetLastError();
      });
    for (std::thread& t : movers) t.join();

    int winners = 0;
    for (int i = 0; i < kMovers; ++i) {
      const std::string from = "src" + std::to_string(i);
      if (moved[i]) {
        ++winners;
        EXPECT_EQ(ReadFileBytes("Taken.xml.damaged"), "mover " + std::to_string(i)) << "round " << round;
        EXPECT_FALSE(fs::exists(from));
      } else {
        EXPECT_EQ(errors[i], ERROR_ALREADY_EXISTS) << "round " << round << ", mover " << i;
        EXPECT_EQ(ReadFileBytes(from), "mover " + std::to_string(i)) << "round " << round;
        fs::remove(from);
      }
    }
    ASSERT_EQ(winners, 1) << "round " << round;
    fs::remove("Taken.xml.damaged");
  }
}

// Makes renameat2 fail as on a file system that lacks RENAME_NOREPLACE.
bool RefuseRenameat2() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The checks of the fallback, run in a child whose renameat2 is refused; the
// first one that fails names itself, an empty text is success.
std::string FallbackFailure() {
  if (::renameat2(AT_FDCWD, "a", AT_FDCWD, "b", RENAME_NOREPLACE) == 0 || errno != EINVAL)
    return "renameat2 was not refused";
  WriteFileBytes("Data/old.xml", "old");
  WriteFileBytes("Data/new.xml", "new");
  if (MoveFileExA("data\\NEW.xml", "Data\\old.xml", 0) || GetLastError() != ERROR_ALREADY_EXISTS)
    return "a move onto an existing name was not refused as taken";
  if (ReadFileBytes("Data/old.xml") != "old" || ReadFileBytes("Data/new.xml") != "new")
    return "a refused move changed a file";
  if (!MoveFileExA("Data\\new.xml", "Data\\new.xml.damaged", 0)) return "a move to a free name failed";
  if (fs::exists("Data/new.xml") || ReadFileBytes("Data/new.xml.damaged") != "new")
    return "a move to a free name left the old name or lost the bytes";
  if (fs::hard_link_count("Data/new.xml.damaged") != 1) return "the moved file has a second name";
  if (MoveFileExA("Data\\gone.xml", "Data\\x.xml", 0) || GetLastError() != ERROR_FILE_NOT_FOUND)
    return "a missing file was not reported";
  return {};
}

TEST(MoveFileNoReplace, WithoutTheKernelsNoReplaceRenameAnExistingNameIsStillRefused) {
  fixtures::ScratchFolder scratch;
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    if (!RefuseRenameat2()) ::_exit(77);
    const std::string failure = FallbackFailure();
    if (!failure.empty() && ::write(report[1], failure.data(), failure.size()) < 0) ::_exit(2);
    ::_exit(failure.empty() ? 0 : 1);
  }
  ::close(report[1]);
  std::string failure;
  char buffer[256];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) failure.append(buffer, std::size_t(got));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no seccomp filter can be set here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << failure;
}

// Windows refuses to replace a read-only file (one GetFileAttributesA reports
// with FILE_ATTRIBUTE_READONLY): access denied, both files kept as they were.
// The owner's write bit decides, also for root, whom the kernel would let
// replace anything.
TEST(MoveFileReplace, AReadOnlyTargetIsRefusedAndKeptWhole) {
  fixtures::ScratchFolder scratch;
  const struct {
    fs::perms mode;
    bool readOnly;
  } cases[] = {
      {fs::perms(0444), true},  {fs::perms(0400), true}, {fs::perms(0555), true}, {fs::perms(0466), true},
      {fs::perms(0644), false}, {fs::perms(0200), false}, {fs::perms(0600), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode 0" << std::oct << static_cast<unsigned>(c.mode));
    WriteFileBytes("Profiles/Ann.xml", "old");
    WriteFileBytes("Profiles/Ann.xml.tmp", "new");
    fs::permissions("Profiles/Ann.xml", c.mode);
    const DWORD attributes = GetFileAttributesA("Profiles\\Ann.xml");
    EXPECT_EQ((attributes & FILE_ATTRIBUTE_READONLY) != 0, c.readOnly);

    const BOOL moved = MoveFileExA("Profiles\\Ann.xml.tmp", "Profiles\\ann.XML", MOVEFILE_REPLACE_EXISTING);
    if (c.readOnly) {
      EXPECT_FALSE(moved);
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
      EXPECT_EQ(ReadFileBytes("Profiles/Ann.xml"), "old");
      EXPECT_EQ(fs::status("Profiles/Ann.xml").permissions(), c.mode);
      EXPECT_EQ(ReadFileBytes("Profiles/Ann.xml.tmp"), "new");
    } else {
      EXPECT_TRUE(moved);
      EXPECT_EQ(ReadFileBytes("Profiles/Ann.xml"), "new");
      EXPECT_FALSE(fs::exists("Profiles/Ann.xml.tmp"));
    }
    fs::permissions("Profiles/Ann.xml", fs::perms(0644));
    fs::remove_all("Profiles");
  }
  // A read-only file moved away is no replacement: its name is free after.
  WriteFileBytes("Kept.xml", "kept");
  fs::permissions("Kept.xml", fs::perms(0444));
  EXPECT_TRUE(MoveFileExA("Kept.xml", "Kept.xml.damaged", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadFileBytes("Kept.xml.damaged"), "kept");
}

}  // namespace
