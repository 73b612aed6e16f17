#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <windows.h>

namespace fs = std::filesystem;

namespace {

class FileApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("fennicks-fileapi-" + std::to_string(::getpid()));
    fs::create_directories(root / "Data" / "Levels");
    std::ofstream(root / "Data" / "Levels" / "One.LVL") << "level";
    // "Профиль.xml" on disk, in UTF-8.
    std::ofstream(root / "Data" / "\xD0\x9F\xD1\x80\xD0\xBE\xD1\x84\xD0\xB8\xD0\xBB\xD1\x8C.xml") << "p";
  }
  void TearDown() override { fs::remove_all(root); }
  std::string Win(const std::string& rest) { return root.string() + rest; }
  fs::path root;
};

TEST_F(FileApiTest, ResolvesEachComponentWithoutRegardToCase) {
  const struct {
    const char* windows;
    fs::path host;
  } cases[] = {
      {"\\DATA\\levels\\one.lvl", fs::path("Data") / "Levels" / "One.LVL"},
      {"/data//Levels/", fs::path("Data") / "Levels"},
      // The missing part is kept as written, so it can be created.
      {"\\data\\New\\file.txt", fs::path("Data") / "New" / "file.txt"},
      // Cyrillic in the system code page, in another case: "пРОФИЛЬ.XML".
      {"\\data\\\xEF\xD0\xCE\xD4\xC8\xCB\xDC.XML", fs::path("Data") / "\xD0\x9F\xD1\x80\xD0\xBE\xD1\x84\xD0\xB8\xD0\xBB\xD1\x8C.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windows);
    EXPECT_EQ(fs::path(win32::ResolveWindowsPath(Win(c.windows))), root / c.host);
  }
  EXPECT_EQ(win32::ResolveWindowsPath("rel\\..\\x"), "rel/../x");
}

// What the player is shown: a path to paste into a shell, whatever mix of
// separators and case the game built it from.
TEST_F(FileApiTest, PathsToShowAreAbsoluteHostPathsWithSlashes) {
  const fs::path previous = fs::current_path();
  fs::current_path(root);
  const std::string here = root.string();
  const struct {
    std::string windows;
    std::string shown;
  } cases[] = {
      {here + "/xdg\\KestrumGames\\Fennicks\\Profiles\\Alpha.xml", here + "/xdg/KestrumGames/Fennicks/Profiles/Alpha.xml"},
      {".\\", here},
      {".\\Game.log", here + "/Game.log"},
      {"data\\LEVELS\\one.lvl", here + "/Data/Levels/One.LVL"},
      {"Data\\Levels.xml", here + "/Data/Levels.xml"},
      {here + "\\\\Data//Levels\\", here + "/Data/Levels"},
      {here + "/Data\\..\\x\\.\\y", here + "/x/y"},
      {"\\", "/"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.windows);
    EXPECT_EQ(win32::HostPathToShow(c.windows), c.shown);
  }
  fs::current_path(previous);
}

TEST_F(FileApiTest, CreateReadWriteSeekAndSize) {
  HANDLE f = CreateFileA(Win("\\DATA\\out.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(f, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(GetFileSize(f, nullptr), 11u);
  EXPECT_EQ(SetFilePointer(f, -5, nullptr, FILE_END), 6u);
  char buffer[16] = {};
  EXPECT_TRUE(ReadFile(f, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(n, 5u);
  EXPECT_STREQ(buffer, "world");
  EXPECT_EQ(SetFilePointer(f, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_TRUE(CloseHandle(f));
  EXPECT_TRUE(fs::exists(root / "Data" / "out.bin"));
  EXPECT_EQ(GetFileAttributesA(Win("\\data").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(DeleteFileA(Win("\\data\\OUT.BIN").c_str()));
  EXPECT_FALSE(fs::exists(root / "Data" / "out.bin"));
}

TEST_F(FileApiTest, FailuresSetTheLastError) {
  EXPECT_EQ(CreateFileA(Win("\\missing\\x").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(CreateFileA(Win("\\data").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileA(Win("\\data\\levels\\one.lvl").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_FALSE(DeleteFileA(Win("\\data\\none").c_str()));
  EXPECT_FALSE(DeleteFileA(""));
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
  EXPECT_FALSE(CreateDirectoryA(Win("\\DATA\\levels").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(GetFileAttributesA(Win("\\nothing").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
