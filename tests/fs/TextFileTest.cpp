/*
 * Checks KTextFile and the whole-file readers, which look on disk first and then among the loaded
 * archive members. Files are written with LF turned into CR LF and read back with the reverse, so
 * most tests compare the raw bytes on one side with the text on the other. Failures show in the
 * return value and often in the global lastError, which tests clear before a call whose code they
 * check. Archives must be loaded after they are written and before a member is opened.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/fs/PakWriter.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
#include "kengine/fs/Pak.h"

namespace {

using namespace KEngine;
using fixtures::ReadFileBytes;
using fixtures::WriteFileBytes;

class TextFileTest : public ::testing::Test {
 protected:
  // Loaded members are shared state and would otherwise be found by the next test.
  void TearDown() override { UnloadPakFiles(); }
  fixtures::ScratchFolder scratch_;
};

TEST_F(TextFileTest, EmptyPathFailsWithLastError1) {
  KTextFile file;
  lastError = 0;
  EXPECT_FALSE(file.OpenRead());
  EXPECT_EQ(lastError, 1);
  lastError = 0;
  EXPECT_FALSE(file.OpenWrite(0));
  EXPECT_EQ(lastError, 1);
  lastError = 0;
  EXPECT_FALSE(file.Seek(0));
  EXPECT_EQ(lastError, 1);
  char buf[4] = {'x', 'x', 'x', 'x'};
  // Without a stream, reads and writes return 0 instead of -1.
  EXPECT_EQ(file.Read(buf, 4), 0);
  EXPECT_EQ(file.Write(buf, 4), 0);
  EXPECT_EQ(file.ReadText(buf, 3), 0);
  EXPECT_EQ(buf[0], 'x');  // untouched without a stream
  EXPECT_TRUE(file.IsEOF());
  EXPECT_EQ(file.Size(), 0);
}

TEST_F(TextFileTest, OpenReadPrefersTheDiskFileOverThePakMember) {
  fixtures::WritePak("Data/a.pak", {{"Levels\\One.lvl", "from pak"}, {"Only.txt", "pak only"}});
  WriteFileBytes("Data/Levels/one.lvl", "from disk");
  LoadPakFiles("Data");
  auto readAll = [](const char* path) {
    KTextFile f{KString(path)};
    if (!f.OpenRead()) return std::string("<none>");
    std::string s(static_cast<std::size_t>(f.Size()), '\0');
    EXPECT_EQ(f.Read(s.data(), f.Size()), f.Size());
    return s;
  };
  EXPECT_EQ(readAll("Data\\Levels\\One.lvl"), "from disk");
  EXPECT_EQ(readAll("data\\only.TXT"), "pak only");
  EXPECT_EQ(readAll("Data\\Nothing.txt"), "<none>");
}

// Whole data files through the same lookup, with a missing file told apart
// from one that is there but cannot be had.
TEST_F(TextFileTest, DataFilesAreReadWholeAndMissingIsToldFromUnreadable) {
  fixtures::WritePak("Data/a.pak", {{"Levels\\One.lvl", "from pak"}, {"Only.txt", "pak only"}});
  WriteFileBytes("Data/Levels/one.lvl", "from disk");
  WriteFileBytes("Data/Empty.txt", "");
  std::filesystem::create_directories("Data/Folder.tga");
  // Larger than any data file is allowed to be; sparse, so it costs no disk.
  WriteFileBytes("Data/Huge.bin", "");
  // One byte over the limit is enough to be refused.
  std::filesystem::resize_file("Data/Huge.bin", static_cast<std::uintmax_t>(kMaxDataFileSize) + 1);
  LoadPakFiles("Data");
  const struct {
    const char* path;
    DataFileStatus status;
    const char* bytes;
  } cases[] = {
      {"Data\\Levels\\One.lvl", DataFileStatus::kFound, "from disk"},
      {"data\\only.TXT", DataFileStatus::kFound, "pak only"},
      {"Data\\Empty.txt", DataFileStatus::kFound, ""},
      {"Data\\Nothing.txt", DataFileStatus::kNotFound, ""},
      {"", DataFileStatus::kNotFound, ""},
      {"Data\\Folder.tga", DataFileStatus::kUnreadable, ""},
      {"Data\\Huge.bin", DataFileStatus::kUnreadable, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Filled beforehand, so the empty results below show that a failed read clears the vector.
    std::vector<std::uint8_t> bytes = {1, 2, 3};
    EXPECT_EQ(ReadDataFile(KString(c.path), bytes), c.status);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
    // The probe must give the same status as the full read.
    EXPECT_EQ(ProbeDataFile(KString(c.path)), c.status);
  }
}

// A file's bytes and the text that repeated ReadText calls of one size must return.
struct ReadTextCase {
  const char* bytes;  // file contents
  // Passed on its own, so the contents do not depend on a terminator.
  std::size_t length;
  std::int64_t n;     // count per call
  std::vector<std::string> calls;  // text of each call until the end
};

TEST_F(TextFileTest, ReadTextStoresAtMostNCharactersAndNothingUnread) {
  const ReadTextCase cases[] = {
      {"a\r\nb", 4, 10, {"a\nb"}},
      {"a\rb", 3, 10, {"a\nb"}},            // a lone CR becomes LF, the next byte stays
      {"ab\r", 3, 10, {"ab\n"}},            // CR as the last byte: no invented byte
      {"\r", 1, 10, {"\n"}},
      {"abcdef", 6, 4, {"abcd", "ef"}},
      {"abc\rxy", 6, 4, {"abc\n", "xy"}},   // the byte after CR does not fit: read next time
      {"abc\r\nxy", 7, 4, {"abc\n", "xy"}},
      {"ab\r\r\nc", 6, 10, {"ab\n\r\nc"}},  // CR + other byte keeps that byte as it is
      {"", 0, 10, {}},
  };
  for (const ReadTextCase& c : cases) {
    WriteFileBytes("t.txt", std::string(c.bytes, c.length));
    KTextFile file{KString("t.txt")};
    ASSERT_TRUE(file.OpenRead());
    std::vector<std::string> got;
    // At most ten calls, so a ReadText that never returned 0 would fail the comparison instead of
    // hanging the test.
    for (int guard = 0; guard < 10; ++guard) {
      // ReadText may fill n characters and a terminator, which are indexes 0 to n. The byte at n +
      // 1 must therefore still be "#"; for n = 4 that is buf[5] of 12.
      std::vector<char> buf(static_cast<std::size_t>(c.n) + 8, '#');
      const std::int64_t count = file.ReadText(buf.data(), c.n);
      EXPECT_LE(count, c.n);
      // Checked before leaving the loop, so the call that returns 0 must store a terminator as
      // well.
      EXPECT_EQ(buf[static_cast<std::size_t>(count)], '\0');
      EXPECT_EQ(buf[static_cast<std::size_t>(c.n) + 1], '#') << "stored past n + 1 bytes";
      if (count == 0) break;
      got.emplace_back(buf.data(), static_cast<std::size_t>(count));
    }
    EXPECT_EQ(got, c.calls) << std::string(c.bytes, c.length);
  }
}

TEST_F(TextFileTest, ReadTextFromAPakMemberStopsAtTheMemberEnd) {
  // The nine bytes of x.txt end in a CR, so looking for its LF must not go on into whatever
  // follows the member in the archive. CR LF and the last CR each become one LF, which leaves
  // eight characters.
  fixtures::WritePak("Data/a.pak", {{"x.txt", "one\r\ntwo\r"}, {"y.txt", "NEXT"}});
  LoadPakFiles("Data");
  KTextFile file{KString("Data\\x.txt")};
  ASSERT_TRUE(file.OpenRead());
  char buf[64];
  EXPECT_EQ(file.ReadText(buf, 63), 8);
  EXPECT_STREQ(buf, "one\ntwo\n");
}

TEST_F(TextFileTest, WriteTextUsesCrLfAndStructuredModeIndentsBraces) {
  KTextFile file{KString("out.txt")};
  ASSERT_TRUE(file.OpenWrite(0));
  file.WriteText("a\nb{\n", 0);
  // With length 2 only "c" and LF are written; a length of 0, as above, takes the text up to its
  // terminator.
  file.WriteText("c\nd", 2);  // the length bounds the text
  file.Close();
  EXPECT_EQ(ReadFileBytes("out.txt"), "a\r\nb{\r\nc\r\n");

  ASSERT_TRUE(file.OpenWrite(kFileStructured));
  file.WriteText("a {\nb;\n}\n", 0);
  // A "{" before LF indents the following lines by one more tab, and a "}" before LF takes one
  // away before its own line is written, so the closing brace lines up with its opener.
  file.WriteText("Obj \"x\" {\nv = 1;\nChild \"y\" {\nw = 2;\n}\n}\n", 3);  // length ignored
  file.WriteText("x}y{z\n", 0);  // braces not followed by LF are plain bytes
  file.Close();
  const std::string structured =
      "a {\r\n\tb;\r\n}\r\n"
      "Obj \"x\" {\r\n\tv = 1;\r\n\tChild \"y\" {\r\n\t\tw = 2;\r\n\t}\r\n}\r\n"
      "x}y{z\r\n";
  EXPECT_EQ(ReadFileBytes("out.txt"), structured);

  // Opened without the structured flag, so the new text is added with no indentation.
  ASSERT_TRUE(file.OpenWrite(kFileAppend));
  // Printf output goes through the same LF to CR LF step as WriteText.
  file.Printf("%s=%d\n", "n", 5);
  const std::string big(10000, 'q');
  file.Printf("%s", big.c_str());  // longer than any fixed buffer
  file.Close();
  EXPECT_EQ(ReadFileBytes("out.txt"), structured + "n=5\r\n" + big);
}

TEST_F(TextFileTest, SeekSucceedsOnlyWhereTheStreamLands) {
  fixtures::WritePak("Data/a.pak", {{"m.bin", "12345"}});
  LoadPakFiles("Data");
  KTextFile file{KString("Data\\m.bin")};
  ASSERT_TRUE(file.OpenRead());
  EXPECT_TRUE(file.Seek(5));
  EXPECT_TRUE(file.IsEOF());
  // The stream stops at 5 when asked for 6, and Seek reports failure because the two differ.
  EXPECT_FALSE(file.Seek(6));  // a member clamps to its size
  EXPECT_EQ(file.Tell(), 5);
}

TEST_F(TextFileTest, FolderIterationListsDiskFilesThenPakMembers) {
  WriteFileBytes("Data/Locals/b.txt", "");
  WriteFileBytes("Data/Locals/a.txt", "");
  WriteFileBytes("Data/Locals/skip.dat", "");
  // "A.TXT" repeats a loose file and "Sub\s.txt" lies deeper, so only "z.txt" is added from the
  // archive.
  fixtures::WritePak("Data/l.pak", {{"Locals\\A.TXT", "dup"}, {"Locals\\z.txt", "z"}, {"Locals\\Sub\\s.txt", "s"}});
  LoadPakFiles("Data");
  KTextFile file;
  std::vector<std::string> seen;
  ASSERT_TRUE(file.FindFirst("Data\\Locals", ".txt"));
  EXPECT_EQ(lastError, 0);
  // FindFirst already stands on the first entry, so its path is taken before FindNext moves on.
  do seen.emplace_back(file.GetPath().c_str());
  while (file.FindNext());
  // 4 marks the end of the iteration, and also a FindFirst that finds nothing.
  EXPECT_EQ(lastError, 4);
  EXPECT_EQ(seen, (std::vector<std::string>{"Data\\Locals\\a.txt", "Data\\Locals\\b.txt", "Data\\Locals\\z.txt"}));
  EXPECT_STREQ(file.GetPath().c_str(), "Data\\Locals\\z.txt");  // stays at the last entry
  // Asking again after the end keeps failing and does not start over.
  EXPECT_FALSE(file.FindNext());

  EXPECT_FALSE(file.FindFirst("Data\\Nowhere", "txt"));
  EXPECT_EQ(lastError, 4);
}

}  // namespace
