// The lock file names its holder's window for a second copy's box: only a
// whole window line of decimal digits counts, whatever else the file holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "fennicks/app/ProcessGuard.h"
#include "fixtures/fs/ScratchFolder.h"

namespace {

std::string Read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(InstanceLock, OnlyAWholeDecimalWindowLineNamesTheHoldersWindow) {
  const fixtures::ScratchFolder scratch;
  const struct {
    const char* text;
    std::uint64_t window;
  } cases[] = {
      {"4242\nwindow 4194312\n", 4194312},
      {"4242\n", 0},                              // no window yet
      {"", 0},
      {"4242\nwindow 4194312", 0},                // cut short while written
      {"4242\nwindow \n", 0},
      {"4242\nwindow 0x400008\n", 0},
      {"4242\nwindow -5\n", 0},
      {"4242\nwindow +5\n", 0},
      {"4242\nwindow  5\n", 0},
      {"4242\nwindow 05\n", 0},
      {"4242\nwindow 0\n", 0},
      {"4242\nwindow 5x\n", 0},
      {"4242\nwindow 99999999999999999999\n", 0},  // beyond 64 bits
      {"4242\nWINDOW 5\n", 0},
      {"window 5\n", 0},                           // no holder line
      {"4242\nwindow 5\nmore\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream(scratch.Path() / "Game.lock", std::ios::binary | std::ios::trunc) << c.text;
    EXPECT_EQ(fennicks::game::InstanceWindow(".\\"), c.window);
  }
  // More than the holder ever writes is not its.
  std::ofstream(scratch.Path() / "Game.lock", std::ios::binary | std::ios::trunc)
      << "4242\nwindow 5\n" << std::string(200, '\n');
  EXPECT_EQ(fennicks::game::InstanceWindow(".\\"), 0u);
  std::filesystem::remove(scratch.Path() / "Game.lock");
  EXPECT_EQ(fennicks::game::InstanceWindow(".\\"), 0u);
}

// The holder writes its process id, then its window's id once it has one;
// a later window replaces the earlier one whole.
TEST(InstanceLock, TheHolderNamesItsWindowBesideItsProcessId) {
  const fixtures::ScratchFolder scratch;
  fennicks::game::RecordInstanceWindow(99);  // no lock held: nothing written
  ASSERT_TRUE(fennicks::game::TakeInstanceLock(".\\"));
  const std::string pid = std::to_string(::getpid());
  EXPECT_EQ(Read("Game.lock"), pid + "\n");
  EXPECT_EQ(fennicks::game::InstanceWindow(".\\"), 0u);
  fennicks::game::RecordInstanceWindow(4194312);
  EXPECT_EQ(Read("Game.lock"), pid + "\nwindow 4194312\n");
  EXPECT_EQ(fennicks::game::InstanceWindow(".\\"), 4194312u);
  fennicks::game::RecordInstanceWindow(77);
  EXPECT_EQ(Read("Game.lock"), pid + "\nwindow 77\n");
  EXPECT_EQ(fennicks::game::InstanceWindow(".\\"), 77u);
  fennicks::game::ReleaseInstanceLock();
}

}  // namespace
