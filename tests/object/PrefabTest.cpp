/*
 * Writes prefab files, loads them with KObject::LoadPrefabs and checks the resulting prefabs, the
 * log and the objects built from them. Definitions are parsed from all the files first and turned
 * into objects afterwards, which is why a base may stand later or in another file. A bad
 * definition costs itself and what derives from it, while LoadPrefabs still returns true, so
 * failures are read from the log and from the final count. FreePrefabs empties the set between the
 * cases of a table.
 */
#include "ObjectWorld.h"
#include "fixture/TextObjectWriter.h"

namespace objtest {
namespace {

using fixture::PrefabFile;
using fixture::TextObject;

class Prefabs : public ObjectWorld {
 protected:
  KObjectPtr Find(const char* name) { return KObject::FindPrefab(name); }
};

TEST_F(Prefabs, DerivedPrefabsResolveTheirBasesAcrossFiles) {
  // "a" is listed first and derives from a base that only "b" defines.
  WriteFile("Data\\Prefabs\\a.pfb",
            PrefabFile({{{}, TextObject::FromPrefab("Base", "Derived").Set("Count", "2").Add(
                                 TextObject::OfClass("Part", "extra"))}}));
  WriteFile("Data\\Prefabs\\b.pfb",
            PrefabFile({{{"notplaceable"}, TextObject::OfClass("Thing", "Base")
                                               .Set("Count", "1")
                                               .Set("Speed", "0.5")
                                               .Set("Label", "\"a b\"")
                                               .Add(TextObject::OfClass("Part", "wheel"))},
                        {{"other"}, TextObject::FromPrefab("Derived", "Grandchild")}}));
  ASSERT_TRUE(KObject::LoadPrefabs());
  // The count covers both files: "Derived" from the first, "Base" and "Grandchild" from the
  // second.
  EXPECT_NE(LogText().find("KObject::LoadPrefabs(): 3 prefabs parsed succefully.\r\n"), std::string::npos)
      << LogText();
  KObjectPtr base = Find("Base");
  KObjectPtr derived = Find("Derived");
  KObjectPtr grand = Find("Grandchild");
  ASSERT_TRUE(base && derived && grand);
  // The "notplaceable" mark shows up as 1. It is not passed on to derived prefabs, and the word
  // "other" leaves 0.
  EXPECT_EQ(base->UserInt(), 1);
  EXPECT_EQ(derived->UserInt(), 0);
  EXPECT_EQ(grand->UserInt(), 0);
  EXPECT_STREQ(base->PrefabFile().c_str(), "Data\\Prefabs\\b.pfb");
  EXPECT_STREQ(derived->PrefabFile().c_str(), "Data\\Prefabs\\a.pfb");
  // "Derived" sets its own Count, 2 in place of 1, and takes Speed and Label from "Base".
  EXPECT_EQ(Get<std::int32_t>(derived, thing.count), 2);
  EXPECT_EQ(Get<float>(derived, thing.speed), 0.5f);
  EXPECT_EQ(Label(derived), "a b");
  // "wheel" comes from the base and "extra" is its own. "Grandchild" adds nothing and has the same
  // two.
  EXPECT_EQ(derived->ChildCount(), 2u);
  EXPECT_STREQ(derived->BasePrefab().c_str(), "Base");
  EXPECT_STREQ(grand->BasePrefab().c_str(), "Derived");
  EXPECT_EQ(grand->ChildCount(), 2u);
}

TEST_F(Prefabs, LevelObjectsFromPrefabsWriteOnlyWhatDiffers) {
  WriteFile("Data\\Prefabs\\p.pfb",
            PrefabFile({{{}, TextObject::OfClass("Thing", "Crate").Set("Count", "3").Set("Speed", "1.5")}}));
  // Has to come before the level is loaded, which looks "Crate" up by name.
  ASSERT_TRUE(KObject::LoadPrefabs());
  std::vector<KObjectPtr> loaded;
  KEngine::SetObjectLoadedHandler([&](KObjectPtr o) { loaded.push_back(Keep(o)); });
  WriteFile("Data\\Levels\\L.lvl",
            fixture::ObjectFile({TextObject::FromPrefab("Crate", "crate1").Set("Speed", "2.5")}));
  ASSERT_TRUE(KEngine::LoadObjectFile("Data\\Levels\\L.lvl", nullptr));
  // The handler refers to the local vector, so it must not stay set once this test returns.
  KEngine::SetObjectLoadedHandler(nullptr);
  ASSERT_EQ(loaded.size(), 1u);
  KObjectPtr crate = loaded[0];
  EXPECT_STREQ(crate->Name().c_str(), "crate1");
  EXPECT_STREQ(crate->BasePrefab().c_str(), "Crate");
  // An object made from a prefab remembers the prefab's name but not the file that defined it.
  EXPECT_TRUE(crate->PrefabFile().IsEmpty());
  EXPECT_EQ(Get<std::int32_t>(crate, thing.count), 3);
  KEngine::KMemoryFile file;
  file.OpenWrite(0);
  KEngine::KArchive archive(file);
  crate->Write(archive);
  std::string text(static_cast<std::size_t>(file.Size()), '\0');
  // Writing left the position at the end; reading has to start from the beginning.
  file.Seek(0);
  file.Read(text.data(), file.Size());
  // Count is 3 in both the prefab and the object and is left out; Speed is 2.5 against 1.5 and is
  // written.
  EXPECT_EQ(text, "Speed = 2.500000;\r\n");
}

TEST_F(Prefabs, CyclesAreReportedWithBothNames) {
  // The first argument is the base and the second the name: "A" is built on "B" and "B" on "A".
  WriteFile("Data\\Prefabs\\c.pfb",
            PrefabFile({{{}, TextObject::FromPrefab("B", "A")},
                        {{}, TextObject::FromPrefab("A", "B")},
                        {{}, TextObject::OfClass("Thing", "Fine")}}));
  ASSERT_TRUE(KObject::LoadPrefabs());
  const std::string log = LogText();
  EXPECT_NE(log.find("KObject::LoadPrefabs(): Prefabs 'A' and 'B' include each other.\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("KObject::LoadPrefabs(): 1 prefabs parsed succefully.\r\n"), std::string::npos) << log;
  EXPECT_FALSE(Find("A"));
  // The loop takes down its own two prefabs and no others, so the count is 1.
  EXPECT_TRUE(Find("Fine"));
}

TEST_F(Prefabs, SyntaxErrorsEndTheFileAndAreReportedWithTheLine) {
  struct Case {
    const char* text;
    const char* logged;
    int prefabs;
  };
  // The number in brackets is the line where parsing stopped. "oops" has two line ends before it,
  // hence 3. Prefabs finished before the error are kept, so the first case still counts one.
  const Case cases[] = {
      {"Thing \"Ok\" { }\n\n\"oops\"", "'Data\\Prefabs\\s.pfb'(3): Prefab class expected.\r\n", 1},
      {"prefab \"x\"", "'Data\\Prefabs\\s.pfb'(1): '(' expected.\r\n", 0},
      {"prefab ( x )", "'Data\\Prefabs\\s.pfb'(1): Base prefab name expected.\r\n", 0},
      {"prefab ( \"x\" \"y\"", "'Data\\Prefabs\\s.pfb'(1): ')' expected.\r\n", 0},
      {"Thing Name { }", "'Data\\Prefabs\\s.pfb'(1): Prefab name expected.\r\n", 0},
      // A record cut short after its first line still makes an object without a body.
      {"Thing \"Head\" ;", "'Data\\Prefabs\\s.pfb'(1): '{' expected.\r\n", 1},
      {"Thing \"T\" {\n Count = 1;\n", "'Data\\Prefabs\\s.pfb'(3): Unexpected end of file.\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KObject::FreePrefabs();
    WriteFile("Data\\Prefabs\\s.pfb", c.text);
    ASSERT_TRUE(KObject::LoadPrefabs());
    const std::string log = LogText();
    // The log grows over the cases, but each expects a different message, so an earlier case
    // cannot satisfy this check.
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    const std::string count = "KObject::LoadPrefabs(): " + std::to_string(c.prefabs) + " prefabs parsed succefully.\r\n";
    EXPECT_NE(log.rfind(count), std::string::npos) << log;
    // The last count line must also end the log, which shows that it belongs to this load and that
    // nothing was reported after it.
    EXPECT_EQ(log.rfind(count) + count.size(), log.size()) << log;
  }
}

// A definition cut short is read from its copy in memory; the reader's line
// names the prefab file and the line the text ends on, as the parser's does.
TEST_F(Prefabs, ADefinitionCutShortIsReportedByItsFileAndLine) {
  struct Case {
    const char* text;
    int line;
  };
  const Case cases[] = {
      {"Thing \"T\" {\n Count = 1;\n", 3},
      {"Thing \"A\" { }\n\nThing \"B\" {\n  Thing \"kid\" {\n", 5},
      {"Thing \"Base\" { }\nprefab ( \"Base\" ) \"D\" {\n Count = 2;", 3},
      {"Thing \"Head\" ;", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KObject::FreePrefabs();
    KEngine::StartLog((folder.Path() / "test.log").c_str());
    WriteFile("Data\\Prefabs\\cut.pfb", c.text);
    ASSERT_TRUE(KObject::LoadPrefabs());
    const std::string log = LogText();
    const std::string expected = "KArchive::ReadObject(): the file 'Data\\Prefabs\\cut.pfb' ends inside an object (line " +
                                 std::to_string(c.line) + ").\r\n";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    // The name of the copy in memory would tell a reader of the log nothing.
    EXPECT_EQ(log.find("(memory)"), std::string::npos) << log;
  }
}

// A prefab's text is read from a one-line copy: what is skipped is located by
// its file alone.
TEST_F(Prefabs, WhatIsSkippedInADefinitionNamesItsFile) {
  WriteFile("Data\\Prefabs\\odd.pfb", "Thing \"Odd\" {\n  Count = 1;\n  Nothing = 2;\n}\n");
  ASSERT_TRUE(KObject::LoadPrefabs());
  const std::string log = LogText();
  const std::size_t nameless = log.find("KClass::ReadVariable(): class 'Thing' have no variable named 'Nothing'.\r\n");
  ASSERT_NE(nameless, std::string::npos) << log;
  EXPECT_NE(log.find("KArchive::ReadObject(): an assignment in the file 'Data\\Prefabs\\odd.pfb' is skipped.\r\n",
                     nameless),
            std::string::npos)
      << log;
  // One bad assignment does not cost the prefab.
  EXPECT_TRUE(Find("Odd"));
}

TEST_F(Prefabs, AThrowingConstructorCostsOnlyItsPrefabs) {
  // "Derived" stands first but needs "Bad", whose constructor fails, so both are lost.
  WriteFile("Data\\Prefabs\\f.pfb", PrefabFile({{{}, TextObject::FromPrefab("Bad", "Derived")},
                                                {{}, TextObject::OfClass("Faulty", "Bad")},
                                                {{}, TextObject::OfClass("Thing", "Good")}}));
  // Unlike LoadObjectFile, which lets the exception through, this call takes it and goes on to
  // "Good".
  ASSERT_TRUE(KObject::LoadPrefabs());
  const std::string log = LogText();
  EXPECT_NE(log.find("KThread::RunVM: Unresolved external function 300.\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("KObject::LoadPrefabs(): 1 prefabs parsed succefully.\r\n"), std::string::npos) << log;
  EXPECT_TRUE(Find("Good"));
  EXPECT_FALSE(Find("Bad"));
  EXPECT_FALSE(Find("Derived"));
}

TEST_F(Prefabs, MissingPrefabIsLoggedAndNewestDefinitionWins) {
  EXPECT_FALSE(Find("Nope"));
  EXPECT_NE(LogText().find("KObject::FindPrefab(): Could not found 'Nope' prefab.\r\n"), std::string::npos);
  WriteFile("Data\\Prefabs\\d.pfb", PrefabFile({{{}, TextObject::OfClass("Thing", "Twin").Set("Count", "1")},
                                                {{}, TextObject::OfClass("Thing", "Twin").Set("Count", "2")}}));
  ASSERT_TRUE(KObject::LoadPrefabs());
  // Both definitions are accepted under one name, and the lookup returns the later one.
  EXPECT_EQ(Get<std::int32_t>(Find("Twin"), thing.count), 2);
  KObject::FreePrefabs();
  EXPECT_FALSE(Find("Twin"));
  // Two exits: the older "Twin" was a real object as well, though the lookup did not return it.
  EXPECT_EQ(Global(kExitCount), 2);
}

}  // namespace
}  // namespace objtest
