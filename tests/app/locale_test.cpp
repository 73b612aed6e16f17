// Wide strings and the localisation table, loaded from loose files and paks.
#include <gtest/gtest.h>
#include "LogFile.h"
#include "fixtures/app/LocalTextWriter.h"
#include "fixtures/fs/PakWriter.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/core/Log.h"
#include "kengine/fs/Pak.h"
#include "kengine/locale/KUString.h"

using namespace KEngine;

namespace {

// Tests the localisation table and the wide string class through the calls the engine itself uses.
// The table is global state behind KUString, so the LocalTable fixture empties it around each
// test. Tests fill it with ParseLocalText from text in memory, or with InitManager from files in a
// scratch folder. Lookups then go through a helper that copies the text out for comparison, while
// refusals are read from the captured log and lastError. The string tests at the end need no table
// and run without the fixture.
std::u16string Local(const char* id) { return std::u16string(KUString::FindLocal(id).View()); }

class LocalTable : public ::testing::Test {
 protected:
  void SetUp() override { KUString::ReleaseManager(); }
  // Paks loaded by a test outlive it as well; left in place, a later InitManager could read their
  // members.
  void TearDown() override {
    KUString::ReleaseManager();
    UnloadPakFiles();
  }
};

// A line holds an id, a remark column that lookups do not return, and the text. Fewer than three
// columns define nothing, a fourth is dropped, the first definition of an id stays, a doubled
// quote gives one quote, and the stray quote ending the last line is not part of its text.
TEST_F(LocalTable, LinesColumnsQuotesAndComments) {
  LogFile log("locale-lines");
  ParseLocalText(
      u"MM_NEWGAME\tcaption of the new-game button\tNew game\r\n"
      u"TWO_COLUMNS\tno text column\n"
      u"  // a comment\tx\ty\n"
      u"  /COMMENT\tx\ty\n"
      u"SLASH\t\ta/b\n"
      u"QUOTED\t\t\"say \"\"hi\"\"\"\n"
      u"SPACED   \t\tspaced\n"
      u"EMPTY\t\t\n"
      u"EXTRA\t\tkept\tdropped\n"
      u"9LIVES\t\tx\n"
      u"HY-PHEN\t\tx\n"
      u"\u0416ID\t\tx\n"
      u"MM_NEWGAME\t\tsecond definition\n"
      u"LAST\t\tend of file\"");
  const std::pair<const char*, const char16_t*> expected[] = {
      {"MM_NEWGAME", u"New game"}, {"SLASH", u"a/b"},  {"QUOTED", u"say \"hi\""}, {"SPACED", u"spaced"},
      {"EMPTY", u""},              {"EXTRA", u"kept"}, {"LAST", u"end of file"},
  };
  for (auto [id, text] : expected) EXPECT_EQ(Local(id), text) << id;
  for (const char* missing : {"TWO_COLUMNS", "COMMENT", "9LIVES", "HY", "ID"})
    EXPECT_TRUE(KUString::FindLocal(missing).IsEmpty()) << missing;
  // Three refused ids, one line each; a non-ASCII letter no longer aliases "ID".
  const std::string bad = "KUString::ParseLocalTextFile(): invalid string id found.";
  EXPECT_EQ(log.Text(), bad + bad + bad);
  EXPECT_EQ(lastError, 1);
}

// The parser cuts a long id but the lookup does not cut its argument, so the full 300-character id
// finds nothing and a caller has to pass the first 255 characters.
TEST_F(LocalTable, LongIdsAreCutTo255) {
  const std::u16string id(300, u'A');
  ParseLocalText(id + u"\t\tlong");
  EXPECT_EQ(Local(std::string(255, 'A').c_str()), u"long");
  EXPECT_TRUE(KUString::FindLocal(std::string(300, 'A').c_str()).IsEmpty());
}

// FindLocal can be used to probe for a string: an unknown id leaves the log and lastError alone.
// GetLocal reports the same id with code 4. An empty id is logged by both.
TEST_F(LocalTable, LookupsLogAsTheySay) {
  LogFile log("locale-lookup");
  ParseLocalText(u"KNOWN\t\tyes");
  EXPECT_EQ(KUString::GetLocal("KNOWN").View(), u"yes");
  lastError = 0;
  EXPECT_TRUE(KUString::FindLocal("UNKNOWN").IsEmpty());
  EXPECT_EQ(lastError, 0);
  EXPECT_EQ(log.Text(), "");
  EXPECT_TRUE(KUString::GetLocal("UNKNOWN").IsEmpty());
  EXPECT_EQ(lastError, 4);
  EXPECT_TRUE(KUString::GetLocal("").IsEmpty());
  EXPECT_EQ(lastError, 3);
  EXPECT_TRUE(KUString::FindLocal(KString()).IsEmpty());
  EXPECT_EQ(log.Text(),
            "KUString::GetLocal(): local string with id = 'UNKNOWN' isn't found."
            "KUString::GetLocal(): empty local string id."
            "KUString::FindLocal(): empty local string id.");
}

TEST_F(LocalTable, LoadsLooseFilesThenPakMembersAndRefusesFilesWithoutTheMark) {
  fixtures::ScratchFolder folder;
  LogFile log("locale-load");
  // The extra byte leaves half a 16-bit character at the end of the file, which must not become
  // part of the text of LOOSE.
  fixtures::WriteFileBytes(folder.Path() / "Data/Locals/a.txt",
                           fixtures::LocalTextBytes(u"SHARED\t\tloose\nLOOSE\t\t\u0416\u0436") + "\x01");
  // FE FF marks big-endian UTF-16, so the whole file is refused with a log line and X stays
  // undefined.
  fixtures::WriteFileBytes(folder.Path() / "Data/Locals/big.txt", "\xFE\xFF" + fixtures::LocalTextBytes(u"X\t\tx", false));
  fixtures::WriteFileBytes(folder.Path() / "Data/Locals/only_mark.txt", fixtures::LocalTextBytes(u""));
  fixtures::WriteFileBytes(folder.Path() / "Data/Locals/notes.doc", fixtures::LocalTextBytes(u"DOC\t\tdoc"));
  // Loose files are read before pak members and the first definition stays, so SHARED keeps its
  // loose text while PAKED is still added.
  fixtures::WritePak(folder.Path() / "Data/texts.pak",
                     {{.name = "Locals\\b.txt", .data = fixtures::LocalTextBytes(u"SHARED\t\tpak\nPAKED\t\tfrom pak"),
                       .offset = {}, .size = {}}});
  // The pak has to be loaded before InitManager, which collects loose files and pak members in one
  // call.
  LoadPakFiles("Data");
  EXPECT_TRUE(KUString::InitManager());
  EXPECT_EQ(Local("SHARED"), u"loose");
  EXPECT_EQ(Local("LOOSE"), u"\u0416\u0436");
  EXPECT_EQ(Local("PAKED"), u"from pak");
  EXPECT_TRUE(KUString::FindLocal("X").IsEmpty());
  EXPECT_TRUE(KUString::FindLocal("DOC").IsEmpty());
  EXPECT_NE(log.Text().find("local text file 'Data\\Locals\\big.txt' is not wchar_t format."), std::string::npos);
  EXPECT_TRUE(KUString::ReleaseManager());
  EXPECT_TRUE(KUString::FindLocal("SHARED").IsEmpty());
}

// A refused id in a file is followed by a line naming the file and the line it
// stands on, counted over LF, CR LF and lone CR line ends, blank lines and comments.
TEST_F(LocalTable, ARefusedIdInAFileIsLocatedByFileAndLine) {
  fixtures::ScratchFolder folder;
  LogFile log("locale-refused");
  fixtures::WriteFileBytes(folder.Path() / "Data/Locals/menu.txt",
                           fixtures::LocalTextBytes(u"GOOD\t\tyes\r\n"    // 1
                                                    u"\r\n"              // 2
                                                    u"// remark\n"       // 3
                                                    u"9BAD\t\tno\r"      // 4
                                                    u"  SPACED\t\tok\n"  // 5
                                                    u"NOTE\tno text\r\n"  // 6
                                                    u"B\u0416D\t\tno\n"));  // 7
  EXPECT_TRUE(KUString::InitManager());
  EXPECT_EQ(Local("GOOD"), u"yes");
  EXPECT_EQ(Local("SPACED"), u"ok");
  const std::string bad = "KUString::ParseLocalTextFile(): invalid string id found.";
  auto at = [](int line) {
    return "\nKUString::InitManager(): the refused id is in the local text file 'Data\\Locals\\menu.txt', line " +
           std::to_string(line) + ".\n";
  };
  EXPECT_EQ(log.Text(), bad + at(4) + bad + at(7));
}

// Positions start at 0 and counts are clipped to the text: Mid from 3 with count 100 gives the two
// characters left, and a start equal to the length gives an empty string.
TEST(KUStringOps, CopiesSlicesAndEdits) {
  const KUString hello(u"hello");
  EXPECT_EQ(KUString::Mid(hello, 1, 3).View(), u"ell");
  EXPECT_EQ(KUString::Mid(hello, 3, 100).View(), u"lo");
  EXPECT_TRUE(KUString::Mid(hello, 5, 1).IsEmpty());
  EXPECT_TRUE(KUString::Mid(hello, 0, 0).IsEmpty());
  EXPECT_EQ(KUString::Right(hello, 2).View(), u"lo");
  EXPECT_EQ(KUString::Right(hello, 9).View(), u"hello");
  EXPECT_EQ(KUString::Left(hello, 4).View(), u"hell");
  EXPECT_EQ(KUString::Left(hello, 5).View(), u"hello");

  KUString s;
  EXPECT_NE(s.c_str(), nullptr);
  EXPECT_EQ(s.c_str()[0], 0);
  // A position past the end appends, so b lands in the empty string and a then goes in front of
  // it. Inserting character 0 changes nothing, which leaves "ab" for the appends.
  s.InsertChar(u'b', 7);
  s.InsertChar(u'a', 0);
  s.InsertChar(0, 1);
  s.Append(KUString(u"cd"));
  s.Append(KUString());
  EXPECT_EQ(s.View(), u"abcd");
  KUString copy = s;
  EXPECT_NE(copy.c_str(), s.c_str());  // every copy owns its text
  // Since a string owns its text, an assignment that freed the old buffer before reading the
  // source would lose the text here.
  copy = copy;
  EXPECT_EQ(copy, s);
  EXPECT_EQ(KUString(nullptr), KUString(u""));
}

TEST(KUStringOps, NarrowConversionsUseTheSystemCodePage) {
  EXPECT_TRUE(KUString::ToNarrow(KUString()).IsEmpty());
  EXPECT_TRUE(KUString::FromNarrow(KString()).IsEmpty());
  EXPECT_TRUE(KUString::FromNarrow(KString("")).IsEmpty());
  // windows-1251: 0xC6 is U+0416, 0x80 is U+0402.
  EXPECT_EQ(KUString::FromNarrow(KString("A\xC6\x80")).View(), u"A\u0416\u0402");
  EXPECT_EQ(KUString::ToNarrow(KUString(u"A\u0416\u0402")).View(), "A\xC6\x80");
  // Long texts convert whole.
  const std::u16string longText(5000, u'\u0416');
  // A character of this code page takes one byte, so 5000 in means 5000 out; a fixed conversion
  // buffer would show as a shorter result.
  EXPECT_EQ(KUString::ToNarrow(KUString(longText)).Length(), 5000u);
}

}  // namespace
