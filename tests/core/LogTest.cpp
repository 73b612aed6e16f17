#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kengine/core/Log.h"

using namespace KEngine;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("fennicks-log-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    path = dir / "Game.log";
  }
  void TearDown() override {
    StartLog("");
    fs::remove_all(dir);
  }
  fs::path dir, path;
};

TEST_F(LogTest, StartEmptiesTheFileAndMessagesUseCrLf) {
  std::ofstream(path) << "old run";
  StartLog(path.c_str());
  EXPECT_FALSE(fs::exists(path));
  Log("a\nb");
  Log("%s %d\n", "no line end before", 5);
  EXPECT_EQ(ReadAll(path), "a\r\nbno line end before 5\r\n");
}

TEST_F(LogTest, EmptyFormatDoesNothingAndNoPathDropsWithError1) {
  StartLog(path.c_str());
  lastError = 7;
  // Through a plain pointer: the compiler would reject empty formats outright.
  void (*log)(const char*, ...) = &Log;
  log("");
  log(nullptr);
  EXPECT_EQ(lastError, 7);
  EXPECT_FALSE(fs::exists(path));
  StartLog("");
  Log("dropped\n");
  EXPECT_EQ(lastError, 1);
}

TEST_F(LogTest, LogErrorSetsTheWordAndReturnsSuccessOfTheCode) {
  StartLog(path.c_str());
  EXPECT_TRUE(LogError(0, "fine\n"));
  EXPECT_EQ(lastError, 0);
  EXPECT_FALSE(LogError(4, "none %s\n", "found"));
  EXPECT_EQ(lastError, 4);
  StartLog("");
  EXPECT_TRUE(LogError(0, "x"));  // the result follows the code, not the drop
  EXPECT_EQ(lastError, 1);
}

TEST_F(LogTest, LongMessagesAreWrittenWhole) {
  StartLog(path.c_str());
  std::string text(10000, 'z');
  Log("%s\n", text.c_str());
  EXPECT_EQ(ReadAll(path), text + "\r\n");
}

// Messages carry code-page text (a profile's name, a path with host names in
// their lossless form); the file is read on this host and holds UTF-8.
TEST_F(LogTest, CodePageTextIsWrittenAsUtf8) {
  StartLog(path.c_str());
  const struct {
    const char* argument;
    const char* written;
  } cases[] = {
      // "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80": Cyrillic Pe, io, te, er in UTF-8.
      {"\xCF\xB8\xF2\xF0", "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80"},
      // An escaped host byte pair is the host's own UTF-8 letter (u with diaeresis).
      {"/tmp/M\x98" "c3\x98" "bcnchen", "/tmp/M\xC3\xBCnchen"},
      // Windows-1251 punctuation: the euro sign and the numero sign.
      {"\x88 \xB9", "\xE2\x82\xAC \xE2\x84\x96"},
  };
  std::string expected;
  for (const auto& c : cases) {
    Log("Profile '%s': brightness 7 is out of range\n", c.argument);
    expected += std::string("Profile '") + c.written + "': brightness 7 is out of range\r\n";
  }
  EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(LogTest, PathIsResolvedWithoutRegardToCase) {
  fs::create_directories(dir / "Logs");
  std::string windowsPath = (dir / "LOGS").string() + "\\game.LOG";
  StartLog(windowsPath.c_str());
  Log("x");
  EXPECT_EQ(ReadAll(dir / "Logs" / "game.LOG"), "x");
}

}  // namespace
