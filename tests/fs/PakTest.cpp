/*
 * Checks the archive layer from path joining up to folder listings. Archives are built by the
 * fixtures, some damaged on purpose, and entered into one shared member table, either by
 * ReadPakDirectory for a single stream or by LoadPakFiles for a folder. Lookups and listings then
 * work on that table, whose order decides which of several equal names is found. Since the table
 * outlives a test body, it has to be emptied before other archives are loaded.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "crt/string.h"
#include "fixtures/fs/PakWriter.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
#include "kengine/fs/Pak.h"

namespace {

using namespace KEngine;
using fixtures::PakChecksum;
using fixtures::PakEntry;
using fixtures::PakOptions;
using fixtures::ReadFileBytes;
using fixtures::WriteFileBytes;
using fixtures::WritePak;

class PakTest : public ::testing::Test {
 protected:
  // The member table is shared by all tests, so it is emptied here. This runs before scratch_ is
  // destroyed, so the archives are let go before their folder.
  void TearDown() override { UnloadPakFiles(); }

  static std::string Contents(const char* path) {
    auto member = OpenPakMember(path);
    if (!member) return "<none>";
    std::string s(static_cast<std::size_t>(member->Size()), '\0');
    // An empty member is not read: a member stream answers a read of zero bytes with -1, which
    // would not equal its size.
    if (!s.empty()) EXPECT_EQ(member->Read(s.data(), member->Size()), member->Size());
    return s;
  }

  fixtures::ScratchFolder scratch_;
};

// An empty folder becomes ".\", and an empty name drops the extension too: "Data\" with "pak"
// stays "Data\".
TEST_F(PakTest, MakePathJoinsOnlyWhereNeeded) {
  const struct {
    const char *folder, *name, *ext, *path;
  } cases[] = {
      {"", "", "", ".\\"},          {"Data", "", "", "Data\\"},          {"Data\\", "", "pak", "Data\\"},
      {"Data\\", "x", "", "Data\\x"}, {"Data", "x", "pak", "Data\\x.pak"}, {"Data", "x", ".pak", "Data\\x.pak"},
      {"", "x", "txt", ".\\x.txt"},  {"Data", "*", "pak", "Data\\*.pak"},
  };
  for (const auto& c : cases) EXPECT_STREQ(MakePath(c.folder, c.name, c.ext).c_str(), c.path) << c.folder << "|" << c.name;
}

// One archive, the damage done to it, and what ReadPakDirectory must make of it.
struct DirectoryCase {
  const char* what;
  std::vector<PakEntry> entries;
  PakOptions options;
  std::size_t cut;  // bytes cut off the end of the file (the size field follows)
  // The number of members entered, or -1 when the archive is refused as a whole.
  int added;
  std::vector<std::string> names;  // the members entered, in directory order
};

TEST_F(PakTest, ReadPakDirectoryChecksHeaderRangesAndChecksums) {
  const std::string big(5000, 'z');
  // A wrong size field or a short header refuses the archive, a bad checksum or range skips just
  // that member, and an empty or cut name ends the directory. Where bytes are cut, sizeFieldDelta
  // shrinks the size field by as much, so the size check is not what fails. In the wrap case
  // 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which would look in range unless the sum is made wider
  // or avoided.
  const DirectoryCase cases[] = {
      {"good", {{"a.txt", "A"}, {"Sub\\b.txt", ""}}, {}, 0, 2, {"Data\\a.txt", "Data\\Sub\\b.txt"}},
      {"size field one too large", {{"a.txt", "A"}}, {.sizeFieldDelta = 1}, 0, -1, {}},
      {"size field one too small", {{"a.txt", "A"}}, {.sizeFieldDelta = -1}, 0, -1, {}},
      {"header cut short", {}, {.sizeFieldDelta = -4}, 4, -1, {}},
      {"directory past the end", {{"a.txt", "A"}}, {.directoryOffset = 1000}, 0, 0, {}},
      {"one bad checksum", {{"a", "1"}, {"b", "2", PakChecksum::Bad}, {"c", big}}, {}, 0, 2, {"Data\\a", "Data\\c"}},
      {"usual CRC-32 is refused", {{"a", "1", PakChecksum::Standard}}, {}, 0, 0, {}},
      {"offset past the end", {{"a", "1", PakChecksum::Stored, 0x7FFFFFF0u}, {"b", "2"}}, {}, 0, 1, {"Data\\b"}},
      {"size past the end", {{"a", "1", PakChecksum::Stored, std::nullopt, 400}, {"b", "2"}}, {}, 0, 1, {"Data\\b"}},
      {"offset and size wrap", {{"a", "1", PakChecksum::Stored, 0xFFFFFFF0u, 0x20}}, {}, 0, 0, {}},
      {"count beyond the directory", {{"a", "1"}}, {.count = 1000000}, 0, 1, {"Data\\a"}},
      {"empty name stops", {{"a", "1"}, {"", "2"}, {"c", "3"}}, {}, 0, 1, {"Data\\a"}},
      {"name cut short stops", {{"a", "1"}, {"long-name", "2"}}, {.sizeFieldDelta = -3}, 3, 1, {"Data\\a"}},
  };
  for (const DirectoryCase& c : cases) {
    std::string bytes = fixtures::BuildPak(c.entries, c.options);
    bytes.resize(bytes.size() - c.cut);
    WriteFileBytes("one.pak", bytes);
    auto stream = OpenDiskFile("one.pak", kOpenRead);
    ASSERT_TRUE(stream);
    // The 3 is an arbitrary archive number that each entered member must carry.
    EXPECT_EQ(ReadPakDirectory("Data\\", *stream, 3), c.added) << c.what;
    std::vector<std::string> names;
    for (const KPakMember& m : PakMembers()) {
      names.emplace_back(m.name.c_str());
      EXPECT_EQ(m.archive, 3u);
    }
    EXPECT_EQ(names, c.names) << c.what;
    // Without this the members of one case would still be in the table when the next case compares
    // it.
    UnloadPakFiles();
  }
}

// Only a.pak counts as loaded. An archive whose members are all refused, like c.pak, is reported
// as corrupted just like one with a wrong size field, and a folder named d.pak matches the search
// but cannot be opened.
TEST_F(PakTest, LoadPakFilesLogsEachArchiveAndSkipsBadOnes) {
  StartLog("game.log");
  WritePak("Data/a.pak", {{"one.txt", "1"}, {"two.txt", "2"}});
  WritePak("Data/b.pak", {{"three.txt", "3"}}, {.sizeFieldDelta = 7});
  WritePak("Data/c.pak", {{"four.txt", "4", PakChecksum::Bad}, {"five.txt", "5", PakChecksum::Standard}});
  std::filesystem::create_directories("Data/d.pak");
  WriteFileBytes("Data/notes.txt", "not an archive");
  LoadPakFiles("Data");
  // No call closes the log first, so the text must have reached the file by the time LoadPakFiles
  // returns.
  EXPECT_EQ(ReadFileBytes("game.log"),
            "\r\n---- Initializing file system ----\r\n\r\n"
            "  Data\\a.pak - 2 files\r\n"
            "  Data\\b.pak - corrupted\r\n"
            "  Data\\c.pak - corrupted\r\n"
            "  Data\\d.pak - can not open\r\n"
            "LoadPakFiles: \r\n1 data files loaded.\r\n\r\n");
  EXPECT_EQ(PakMembers().size(), 2u);
  EXPECT_EQ(Contents("Data\\two.txt"), "2");
  EXPECT_EQ(Contents("Data\\three.txt"), "<none>");
}

TEST_F(PakTest, WithoutArchivesOnlyLooseFilesAreFound) {
  StartLog("game.log");
  WriteFileBytes("Data/loose.txt", "x");
  LoadPakFiles("Data");
  EXPECT_EQ(ReadFileBytes("game.log"),
            "\r\n---- Initializing file system ----\r\n\r\nLoadPakFiles: No data files were found.\r\n\r\n");
  EXPECT_TRUE(PakMembers().empty());
  KTextFile file{KString("Data\\loose.txt")};
  EXPECT_TRUE(file.OpenRead());
}

TEST_F(PakTest, LookupIgnoresCaseAndTheFirstMemberInTableOrderWins) {
  WritePak("Data/a.pak", {{"Levels\\World\\Map.LVL", "upper"},
                          {"levels\\world\\map.lvl", "lower"},
                          {"Shared.txt", "from a"},
                          {"Prefabs\\Tree.pfb", "tree"}});
  WritePak("Data/b.pak", {{"Shared.txt", "from b"}, {"Extra.txt", "extra"}});
  LoadPakFiles("Data");
  ASSERT_EQ(PakMembers().size(), 6u);
  // Neighbours may be equal, because "Data\Shared.txt" is in both archives and both copies stay in
  // the table.
  for (std::size_t i = 1; i < PakMembers().size(); ++i)
    EXPECT_LE(KString::Compare(PakMembers()[i - 1].name, PakMembers()[i].name), 0);

  EXPECT_EQ(Contents("DATA\\LEVELS\\WORLD\\MAP.lvl"), "upper");  // "L" sorts before "l"
  EXPECT_EQ(Contents("data\\shared.TXT"), "from a");             // the earlier archive
  EXPECT_EQ(Contents("Data\\prefabs\\tree.PFB"), "tree");
  EXPECT_EQ(Contents("Data\\extra.txt"), "extra");
  EXPECT_EQ(Contents("Data/extra.txt"), "<none>");  // member names use backslashes
  EXPECT_EQ(Contents("Data\\extra.tx"), "<none>");
  EXPECT_EQ(Contents(""), "<none>");

  // A member stream opened before the unload keeps its archive readable.
  auto open = OpenPakMember("Data\\Extra.txt");
  // Empties the table, while the stream opened above still has to reach the archive.
  UnloadPakFiles();
  EXPECT_EQ(Contents("Data\\extra.txt"), "<none>");
  char buf[8] = {};
  ASSERT_TRUE(open);
  EXPECT_EQ(open->Read(buf, 8), 5);
  EXPECT_STREQ(buf, "extra");
}

// Compares FindPakMember with a plain scan from the front. The generator has a fixed seed, so each
// run sees the same names.
TEST_F(PakTest, IndexedLookupAgreesWithALinearSearch) {
  // Many names that differ only in case or in one character, with duplicates.
  std::mt19937 rng(7);
  // In ASCII "_" and "\" lie between the capitals and the small letters, so sorting with and
  // without regard to case puts them in different places, which is where an indexed search could
  // go astray.
  const char alphabet[] = {'a', 'A', 'b', 'B', '_', '\\'};
  std::vector<PakEntry> entries;
  std::vector<std::string> queries;
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    // One to four characters out of six give at most 6 + 36 + 216 + 1296 = 1554 names, so 3000
    // entries must contain duplicates.
    const int length = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < length; ++k) name += alphabet[rng() % sizeof alphabet];
    entries.push_back({name, std::to_string(i), rng() % 5 == 0 ? PakChecksum::Bad : PakChecksum::Stored});
    queries.push_back("Data\\" + name);
    // The same name in other case and one character longer, which may hit another entry or just
    // miss.
    queries.push_back("dAtA\\" + name + "b");
  }
  WritePak("Data/x.pak", entries);
  LoadPakFiles("Data");
  for (const std::string& q : queries) {
    const KPakMember* linear = nullptr;
    for (const KPakMember& m : PakMembers())
      if (crt::_stricmp(m.name.c_str(), q.c_str()) == 0) {
        linear = &m;
        break;
      }
    // Pointers are compared, so among equal names it must be the very same member, and null where
    // the scan finds none.
    ASSERT_EQ(FindPakMember(KString(q.c_str())), linear) << q;
  }
}

TEST_F(PakTest, ListFilesPutsLooseFilesFirstAndSkipsListedMembers) {
  WriteFileBytes("Data/Prefabs/b.txt", "");
  WriteFileBytes("Data/Prefabs/a.txt", "");
  WriteFileBytes("Data/Prefabs/c.pfb", "");
  // "B.TXT" repeats a loose file and is skipped; "Deep\f.txt" lies in a subfolder, which is not
  // searched.
  WritePak("Data/p.pak", {{"Prefabs\\B.TXT", "dup"},
                          {"Prefabs\\d.Txt", "d"},
                          {"Prefabs\\e.pfb", "e"},
                          {"Prefabs\\Deep\\f.txt", "f"},
                          {"Other\\g.txt", "g"},
                          {"h.txt", "h"}});
  LoadPakFiles("Data");
  // The old entry must be gone after the first call, as ListFiles replaces the listing.
  std::vector<KString> listing{KString("stale")};
  auto names = [&] {
    std::vector<std::string> out;
    for (const KString& s : listing) out.emplace_back(s.c_str());
    return out;
  };
  const std::vector<std::string> txt{"Data\\Prefabs\\a.txt", "Data\\Prefabs\\b.txt", "Data\\Prefabs\\d.Txt"};
  ListFiles("Data\\Prefabs", listing, "txt");
  EXPECT_EQ(names(), txt);
  ListFiles("data\\prefabs\\", listing, ".TXT");
  // Loose files take the folder as the caller spelled it, while members keep the spelling of the
  // table.
  EXPECT_EQ(names(), (std::vector<std::string>{"data\\prefabs\\a.txt", "data\\prefabs\\b.txt", "Data\\Prefabs\\d.Txt"}));
  ListFiles("Data\\Prefabs", listing, "pfb");
  EXPECT_EQ(names(), (std::vector<std::string>{"Data\\Prefabs\\c.pfb", "Data\\Prefabs\\e.pfb"}));
  ListFiles("Data\\Missing", listing, "txt");
  EXPECT_TRUE(listing.empty());
}

}  // namespace
