/*
 * Checks the Win32 file search and move calls against files that are created with host paths and
 * then named with backslashes and often in other letter case. Most listing tests go through one
 * helper that drains a search into a vector, so order, content and count can be compared at once.
 * Failure cases call the API directly and read GetLastError straight after the call that failed.
 * The move test works on files by content, to show which of two files survived.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include "crt/codepage.h"
#include "fixtures/fs/HostNames.h"
#include "fixtures/fs/PakWriter.h"
#include "fixtures/fs/ReadThrough.h"
#include "fixtures/fs/ScratchFolder.h"

namespace {

using fixtures::ReadThrough;

std::vector<std::string> Find(const char* pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern, &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileA has already filled the record with the first entry, so it is stored before
  // FindNextFileA overwrites it.
  do names.emplace_back(data.cFileName);
  while (FindNextFileA(h, &data));
  // Checked before FindClose, which could change the last error.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(h));
  return names;
}

TEST(FindFile, WildcardsMatchWithoutRegardToCaseInNameOrder) {
  fixtures::ScratchFolder scratch;
  for (const char* name : {"b.pak", "A.PAK", "c.pak.bak", "_x.pak", "d.pa", "readme"})
    fixtures::WriteFileBytes(std::string("Data/") + name, "12345");
  // A folder matches a pattern just as a file does, so it belongs in the listings below.
  std::filesystem::create_directories("Data/Sub.pak");

  // Capitals order: "_" sorts after the letters.
  EXPECT_EQ(Find("data\\*.pak"), (std::vector<std::string>{"A.PAK", "b.pak", "Sub.pak", "_x.pak"}));
  // "?" takes exactly one character, so "_x.pak" and "Sub.pak" drop out; "*" may take none, which
  // lets "d.pa" match.
  EXPECT_EQ(Find("Data\\?.pa*"), (std::vector<std::string>{"A.PAK", "b.pak", "c.pak.bak", "d.pa"}));
  EXPECT_EQ(Find("Data\\README"), (std::vector<std::string>{"readme"}));
  // Six files, the folder and the two dot entries make nine; "*.*" also takes "readme", which has
  // no dot.
  EXPECT_EQ(Find("Data\\*.*").size(), 9u);  // "." and ".." too, as Windows lists them

  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA("Data\\b.pak", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  FindClose(h);
}

// Every kind of host name in one folder, namesakes beside each other: each
// entry is listed once, under a name of its own that opens that entry.
TEST(FindFile, EachEntryIsListedUnderANameThatOpensIt) {
  fixtures::ScratchFolder scratch;
  std::vector<std::string> hosts;
  // Empty namesakes and repeats are dropped, so the size of hosts equals the number of files
  // written.
  for (const fixtures::HostName& row : fixtures::HostNames())
    for (const std::string& name : {row.name, row.namesake})
      if (!name.empty() && std::find(hosts.begin(), hosts.end(), name + ".xml") == hosts.end())
        hosts.push_back(name + ".xml");
  // Each file holds its own host name, so the bytes read back prove which file a listed name
  // opened.
  for (const std::string& host : hosts) fixtures::WriteFileBytes("Profiles/" + host, host);

  const std::vector<std::string> listed = Find("profiles\\*.xml");
  ASSERT_EQ(listed.size(), hosts.size());
  for (const std::string& host : hosts) {
    const std::string named = crt::HostToCodePage(host);
    SCOPED_TRACE(crt::CodePageToUtf8(named));
    EXPECT_EQ(std::count(listed.begin(), listed.end(), named), 1);
    EXPECT_EQ(ReadThrough("Profiles\\" + named), host);
  }
}

// A name whose code-page form does not fit the record is left out, as it
// could not be opened by that name; one that just fits is listed.
TEST(FindFile, NamesTooLongForTheRecordAreLeftOut) {
  fixtures::ScratchFolder scratch;
  std::string fits, tooLong;
  // Each of these three-byte characters takes nine characters in code-page form. The record holds
  // 260 with the terminator, so 252 fits and 261 does not.
  for (int i = 0; i < 28; ++i) fits += "\xE6\x97\xA5";  // 28 x 9 = 252 characters
  tooLong = fits + "\xE6\x97\xA5";                      // 261
  fixtures::WriteFileBytes("Data/" + fits, "fits");
  fixtures::WriteFileBytes("Data/" + tooLong, "too long");
  fixtures::WriteFileBytes("Data/" + fixtures::NameTooLongForTheCodePage(), "too long");
  EXPECT_EQ(Find("Data\\*"), (std::vector<std::string>{".", "..", crt::HostToCodePage(fits)}));
  EXPECT_EQ(ReadThrough("Data\\" + crt::HostToCodePage(fits)), "fits");
}

TEST(FindFile, FailuresReportTheirReason) {
  fixtures::ScratchFolder scratch;
  fixtures::WriteFileBytes("Data/a.txt", "");
  WIN32_FIND_DATAA data;
  // An existing folder without a match and a missing folder give different errors.
  EXPECT_EQ(FindFirstFileA("Data\\*.pak", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA("Nowhere\\*.pak", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(FindNextFileA(INVALID_HANDLE_VALUE, &data));
  EXPECT_FALSE(FindClose(nullptr));
}

}  // namespace

namespace {

TEST(MoveFile, ReplacesOnlyWhenAskedAndResolvesCase) {
  fixtures::ScratchFolder scratch;
  fixtures::WriteFileBytes("Profiles/new.tmp", "new");
  fixtures::WriteFileBytes("Profiles/Bob.xml", "old");
  EXPECT_FALSE(MoveFileExA("profiles\\NEW.tmp", "PROFILES\\bob.XML", 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileExA("profiles\\NEW.tmp", "PROFILES\\bob.XML", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  // The replaced file keeps its spelling on disk, "Bob.xml", not the one passed to the call.
  EXPECT_EQ(fixtures::ReadFileBytes("Profiles/Bob.xml"), "new");
  EXPECT_FALSE(std::filesystem::exists("Profiles/new.tmp"));
  EXPECT_FALSE(MoveFileExA("Profiles\\gone.tmp", "Profiles\\x.xml", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
