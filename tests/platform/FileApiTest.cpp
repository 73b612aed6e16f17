#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <windows.h>

#include "crt/codepage.h"
#include "fixtures/fs/HostNames.h"
#include "fixtures/fs/PakWriter.h"
#include "fixtures/fs/ReadThrough.h"
#include "fixtures/fs/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

using fixtures::ReadThrough;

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

// The code-page form with its letters in capitals; escapes stay as they are.
std::string Capitals(const std::string& codePage) {
  std::string out;
  for (std::size_t i = 0; i < codePage.size(); ++i) {
    const auto c = static_cast<unsigned char>(codePage[i]);
    if (c == crt::kHostByteEscape && i + 2 < codePage.size()) {
      out += codePage.substr(i, 3);
      i += 2;
    } else if (c >= 'a' && c <= 'z') {
      out += static_cast<char>(c - 32);
    } else if (c >= 0xE0) {
      out += static_cast<char>(c - 32);  // Cyrillic а-я
    } else if (c == 0xB8) {
      out += '\xA8';  // ё
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Each name is what a lossy conversion would make of it: one '?' a letter.
std::string Lossy(const std::string& host) {
  std::string out;
  for (std::size_t i = 0; i < host.size(); ++i) {
    const auto c = static_cast<unsigned char>(host[i]);
    if (c < 0x80) out += host[i];
    else if (c >= 0xC0 || (c >= 0x80 && (i == 0 || static_cast<unsigned char>(host[i - 1]) < 0x80))) out += '?';
  }
  return out;
}

// Every kind of host name, and its namesake beside it: the name the system is
// handed reaches its own file, in any case of the letters the code page has;
// a lossy spelling reaches none of them.
TEST(HostNames, EachNameInTheCodePageReachesItsOwnFile) {
  for (const fixtures::HostName& row : fixtures::HostNames()) {
    SCOPED_TRACE(row.label);
    fixtures::ScratchFolder scratch;
    fixtures::WriteFileBytes("Names/" + row.name, "own");
    if (!row.namesake.empty()) fixtures::WriteFileBytes("Names/" + row.namesake, "namesake");
    const std::string folder = scratch.Path().string() + "\\names\\";
    const std::string named = crt::HostToCodePage(row.name);
    EXPECT_EQ(win32::ResolveWindowsPath(folder + named), (scratch.Path() / "Names" / row.name).string());
    EXPECT_EQ(ReadThrough(folder + named), "own");
    EXPECT_EQ(ReadThrough(folder + Capitals(named)), "own") << Capitals(named);
    if (!row.namesake.empty()) EXPECT_EQ(ReadThrough(folder + crt::HostToCodePage(row.namesake)), "namesake");
    if (Lossy(row.name) != row.name) EXPECT_EQ(ReadThrough(folder + Lossy(row.name)), "(none)") << Lossy(row.name);
    // A folder of that name, and a file made in it through the system.
    fs::create_directories(scratch.Path() / "Folders" / row.name);
    const std::string made = scratch.Path().string() + "\\folders\\" + Capitals(named) + "\\made.txt";
    HANDLE f = CreateFileA(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
    EXPECT_TRUE(fs::exists(scratch.Path() / "Folders" / row.name / "made.txt"));
  }
}

// An entry spelt exactly is taken before one that matches only without regard
// to case, escapes included.
TEST(HostNames, TheExactNameComesFirst) {
  fixtures::ScratchFolder scratch;
  for (const char* name : {"anna", "ANNA", "j\xC3\xB6rg", "J\xC3\xB6rg", "J\xC3\xB6RG"}) fixtures::WriteFileBytes(name, name);
  for (const char* name : {"anna", "ANNA", "j\xC3\xB6rg", "J\xC3\xB6rg", "J\xC3\xB6RG"})
    EXPECT_EQ(ReadThrough(crt::HostToCodePage(name)), name) << name;
  // Without an exact entry a case-folded one is taken, never one whose escaped
  // bytes differ: U+00D6 is no capital of U+00F6 to the system.
  const std::string either = ReadThrough("anNA");
  EXPECT_TRUE(either == "anna" || either == "ANNA") << either;
  fs::remove("ANNA");
  EXPECT_EQ(ReadThrough("anNA"), "anna");
  EXPECT_EQ(ReadThrough(crt::HostToCodePage("J\xC3\x96RG")), "(none)");
}

// Escapes can spell bytes no entry name holds: such a name reaches nothing,
// neither a file further down nor the folder itself nor its parent.
TEST(HostNames, AnEscapeNeverLeadsToAnotherFile) {
  fixtures::ScratchFolder scratch;
  fixtures::WriteFileBytes("Sub/file", "deep");
  fixtures::WriteFileBytes("Sub/x", "x");
  fixtures::WriteFileBytes("top", "top");
  const std::string escape(1, static_cast<char>(crt::kHostByteEscape));
  const std::string cases[] = {
      "Sub" + escape + "2ffile",            // '/'
      "Sub\\x" + escape + "00",             // NUL: "Sub/x" to a C string
      "Sub\\" + escape + "2e" + escape + "2e\\top",  // ".."
      "Sub\\" + escape + "2e\\x",           // "."
  };
  for (const std::string& name : cases) {
    SCOPED_TRACE(crt::CodePageToUtf8(name));
    EXPECT_EQ(ReadThrough(name), "(none)");
    EXPECT_EQ(GetFileAttributesA(name.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

// The current folder and full paths are handed over in the code page and
// lead back to the same folder, its namesake beside it.
TEST(HostNames, TheCurrentFolderComesBackToItself) {
  for (const fixtures::HostName& row : fixtures::HostNames()) {
    SCOPED_TRACE(row.label);
    fixtures::ScratchFolder scratch;
    fs::create_directories(row.name);
    if (!row.namesake.empty()) fs::create_directories(row.namesake);
    fs::current_path(row.name);
    const std::string expected = crt::HostToCodePage((scratch.Path() / row.name).string());
    char folder[MAX_PATH];
    ASSERT_EQ(GetCurrentDirectoryA(MAX_PATH, folder), expected.size());
    EXPECT_EQ(std::string(folder), expected);
    char full[MAX_PATH];
    LPSTR filePart = nullptr;
    ASSERT_EQ(GetFullPathNameA("Game.log", MAX_PATH, full, &filePart), expected.size() + 9);
    EXPECT_EQ(std::string(full), expected + "/Game.log");
    EXPECT_STREQ(filePart, "Game.log");
    EXPECT_EQ(win32::HostPathToShow(".\\Game.log"), expected + "/Game.log");
    fs::current_path(scratch.Path());
    ASSERT_TRUE(SetCurrentDirectoryA(folder));
    EXPECT_EQ(fs::current_path(), scratch.Path() / row.name);
  }
}

}  // namespace
