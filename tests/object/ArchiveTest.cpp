/*
 * Writes small text levels into a scratch folder, loads them with KEngine::LoadObjectFile and
 * checks what comes out: the objects handed to the object-loaded handler, the progress values and
 * the log. The fixture's handler receives top-level objects, keeps them for teardown and notes
 * their names in order of delivery; nested objects are reached through their parents. Much of the
 * checking concerns broken text, where loading still returns true and the log tells what was lost.
 * Tests that count log lines restart the log before each load, so that the counts cover that load
 * alone.
 */
#include <algorithm>

#include "ObjectWorld.h"
#include "fixture/TextObjectWriter.h"

namespace objtest {
namespace {

using fixture::ObjectFile;
using fixture::TextObject;

class Archive : public ObjectWorld {
 protected:
  void SetUp() override {
    ObjectWorld::SetUp();
    // The vector is static and outlives a test, so values left by an earlier one must go first.
    progress.clear();
    // Keep takes the object over for teardown; the name list alone would leave nobody to destroy
    // the tree.
    KEngine::SetObjectLoadedHandler([this](KObjectPtr o) { Keep(o); loaded.push_back(o->Name().c_str()); });
  }
  void TearDown() override {
    // The handler captures this fixture, so it is removed before the fixture goes away.
    KEngine::SetObjectLoadedHandler(nullptr);
    ObjectWorld::TearDown();
  }
  // Passed as a plain function pointer, which cannot carry the fixture; hence a static method
  // filling a static vector.
  static void OnProgress(float p) { progress.push_back(p); }

  std::vector<std::string> loaded;
  static inline std::vector<float> progress;
};

TEST_F(Archive, MissingFileFailsAndEmptyFileDeliversNothing) {
  EXPECT_FALSE(KEngine::LoadObjectFile("Data\\Levels\\None.lvl", nullptr));
  WriteFile("Data\\Levels\\Empty.lvl", "  // nothing here\n");
  // A file holding nothing but a comment counts as loaded; a missing file is what makes the call
  // return false.
  EXPECT_TRUE(KEngine::LoadObjectFile("Data\\Levels\\Empty.lvl", nullptr));
  EXPECT_TRUE(loaded.empty());
}

TEST_F(Archive, LevelWithNestedObjectsAndProgress) {
  const std::string text = ObjectFile({
      TextObject::OfClass("Thing", "first").Set("Count", "1").Add(
          TextObject::OfClass("Thing", "child").Set("Count", "2").Add(TextObject::OfClass("Part", "leaf"))),
      TextObject::OfClass("Thing", "second").Set("Speed", "0.5"),
  });
  WriteFile("Data\\Levels\\A.lvl", text);
  ASSERT_TRUE(KEngine::LoadObjectFile("Data\\Levels\\A.lvl", &OnProgress));
  // Delivery is per top-level object, in file order: "child" and "leaf" arrive inside "first".
  ASSERT_EQ(loaded, (std::vector<std::string>{"first", "second"}));
  KObjectPtr first = objects[0].object;
  EXPECT_EQ(Get<std::int32_t>(first, thing.count), 1);
  KObjectPtr child = first->FindChild(KString("child"));
  ASSERT_TRUE(child);
  EXPECT_EQ(Get<std::int32_t>(child, thing.count), 2);
  EXPECT_STREQ(child->FirstChild()->GetFullName().c_str(), "first.child.leaf");
  ASSERT_EQ(progress.size(), 2u);
  // The value is taken once the blanks behind "first" are consumed, so it is the offset where
  // "second" starts divided by the file size, not the offset just past the closing brace.
  EXPECT_FLOAT_EQ(progress[0], static_cast<float>(text.find("Thing \"second\"")) / text.size());
  // Only blanks follow the last object.
  EXPECT_EQ(progress[1], 1.0f);
}

TEST_F(Archive, RecoveryRules) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> delivered;
    const char* logged;
  };
  // In the stray brace case '}' is taken for a class name, and the skip then runs through the next
  // block, which is the body of "a"; reading is back in step at "b". The unknown class works the
  // same way with its own block, so "in" is lost with "Ghost".
  const std::vector<Case> cases = {
      {"unknown top-level class skips its body", "Ghost \"g\" { Thing \"in\" { } } Thing \"after\" { }", {"after"},
       "KArchive::ReadObject(): can not create object of class 'Ghost'.\r\n"},
      {"a class name as the last token", "Thing \"a\" { } Thing", {"a"}, nullptr},
      {"a body without a brace is still delivered", "Thing \"a\" Count = 1;", {"a"}, nullptr},
      // The rest of the body is then read as top-level objects, which loses "b".
      {"a missing prefab inside a body ends it", "Thing \"outer\" { prefab ( \"Nope\" ) \"x\" { } } Thing \"b\" { }",
       {"outer"}, "KObject::FindPrefab(): Could not found 'Nope' prefab.\r\n"},
      {"a missing prefab at the top skips the object", "prefab ( \"Nope\" ) \"x\" { Count = 1; } Thing \"b\" { }",
       {"b"}, nullptr},
      {"unterminated body", "Thing \"a\" { Count = 1; Thing \"b\" { ", {"a"}, nullptr},
      {"a stray brace skips up to the next block", "} ; Thing \"a\" { } Thing \"b\" { }", {"b"},
       "KArchive::ReadObject(): can not create object of class '}'.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loaded.clear();
    WriteFile("Data\\Levels\\R.lvl", c.text);
    EXPECT_TRUE(KEngine::LoadObjectFile("Data\\Levels\\R.lvl", nullptr));
    EXPECT_EQ(loaded, c.delivered);
    // The log is not restarted between cases and keeps growing; this check still works because no
    // two cases expect the same line.
    if (c.logged) EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
  }
}

// The level is cut after every byte. Wherever the cut falls inside an object,
// the log names the file and the line the text ends on, once; the objects
// closed before the cut are all delivered. A cut between objects logs nothing.
TEST_F(Archive, AFileCutInsideAnObjectIsReportedWithItsLine) {
  const std::vector<std::string> bodies = {
      "Thing \"first\" {\n  Count = 1;\n  Part \"leaf\" { }\n}",
      "Thing \"second\" {\n  // a remark\n  Speed = 0.5;\n  Thing \"kid\" {\n    Count = 2;\n  }\n}",
      "Part \"third\" { Count = 3; }",
  };
  std::string text;
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // [first byte, one past the closing brace)
  for (const std::string& o : bodies) {
    text += "\n/* between */\n";
    spans.emplace_back(text.size(), text.size() + o.size());
    text += o;
  }
  text += "\n";
  const std::vector<std::string> names = {"first", "second", "third"};
  const std::string marker = "ends inside an object";
  // Runs from the empty file up to the whole text, both included.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    const std::string part = text.substr(0, cut);
    SCOPED_TRACE(testing::Message() << "cut after " << cut << " bytes: ..." << part.substr(part.size() > 24 ? part.size() - 24 : 0));
    bool inside = false;
    std::size_t closed = 0;
    for (const auto& [begin, end] : spans) {
      if (cut >= end) ++closed;
      // Both comparisons are strict. The first object spans bytes 15 to 63: a cut at 15 holds
      // nothing of it, 16 holds its "T", 62 lacks the closing brace, and 63 has it closed. Cuts
      // within the remark between objects count as outside.
      if (begin < cut && cut < end) inside = true;
    }
    loaded.clear();
    // Destroys the trees delivered for the previous cut, so they do not pile up over the loop.
    objects.clear();
    KEngine::StartLog((folder.Path() / "test.log").c_str());
    WriteFile("Data\\Levels\\Cut.lvl", part);
    ASSERT_TRUE(KEngine::LoadObjectFile("Data\\Levels\\Cut.lvl", nullptr));
    // The object that was cut may be delivered too, so there can be more names than closed
    // objects. Fewer would make the iterator range below run past the end, hence an ASSERT.
    ASSERT_GE(loaded.size(), closed);
    EXPECT_EQ(std::vector<std::string>(loaded.begin(), loaded.begin() + std::ptrdiff_t(closed)),
              std::vector<std::string>(names.begin(), names.begin() + std::ptrdiff_t(closed)));
    const std::string log = LogText();
    const int line = 1 + static_cast<int>(std::count(part.begin(), part.end(), '\n'));
    const std::string expected = "KArchive::ReadObject(): the file 'Data\\Levels\\Cut.lvl' " + marker +
                                 " (line " + std::to_string(line) + ").\r\n";
    if (inside) {
      EXPECT_NE(log.find(expected), std::string::npos) << log;
      // The first and the last occurrence are at the same place only when there is a single one.
      EXPECT_EQ(log.find(marker), log.rfind(marker)) << "reported more than once:\n" << log;
    } else {
      EXPECT_EQ(log.find(marker), std::string::npos) << log;
    }
  }
}

// The factory's, the prefab list's and the variable readers' lines name no
// file: each is followed by one naming the file and the line of what is skipped.
TEST_F(Archive, WhatIsSkippedIsLocatedByFileAndLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string first;  // the line that names no file
    std::string located;
    int skipped = 1;  // every nameless line is followed by one of these
  };
  const std::string file = "in the file 'Data\\Levels\\S.lvl' ";
  const Case cases[] = {
      {"an unknown class", "Thing \"a\" { }\n\nGhost \"g\" { }\n",
       "KArchive::ReadObject(): can not create object of class 'Ghost'.\r\n",
       "KArchive::ReadObject(): an object " + file + "(line 3) is skipped.\r\n"},
      {"a missing prefab at the top", "\nprefab ( \"Nope\" ) \"x\" { }",
       "KObject::FindPrefab(): Could not found 'Nope' prefab.\r\n",
       "KArchive::ReadObject(): an object " + file + "(line 2) is skipped.\r\n"},
      {"a missing prefab inside a body", "Thing \"outer\" {\n  Count = 1;\n  prefab ( \"Nope\" ) \"x\" { }\n}",
       "KObject::FindPrefab(): Could not found 'Nope' prefab.\r\n",
       "KArchive::ReadObject(): the rest of an object " + file + "(line 3) is skipped.\r\n", 2},  // then "x"
      {"an unknown variable", "Thing \"a\" {\n  Count = 1;\n  Nothing = 2;\n}",
       "KClass::ReadVariable(): class 'Thing' have no variable named 'Nothing'.\r\n",
       "KArchive::ReadObject(): an assignment " + file + "(line 3) is skipped.\r\n"},
      {"a missing equals sign", "Thing \"a\" {\n\n  Count 5;\n}", "KVariable::Read(): '=' expected.\r\n",
       "KArchive::ReadObject(): an assignment " + file + "(line 3) is skipped.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh log per case, because the lines counted below must all come from this load.
    KEngine::StartLog((folder.Path() / "test.log").c_str());
    WriteFile("Data\\Levels\\S.lvl", c.text);
    EXPECT_TRUE(KEngine::LoadObjectFile("Data\\Levels\\S.lvl", nullptr));
    const std::string log = LogText();
    const std::size_t first = log.find(c.first);
    ASSERT_NE(first, std::string::npos) << log;
    // The search starts at the nameless line, so the locating line has to come after it.
    EXPECT_NE(log.find(c.located, first), std::string::npos) << log;
    int skipped = 0;
    for (std::size_t at = log.find("is skipped"); at != std::string::npos; at = log.find("is skipped", at + 1))
      ++skipped;
    EXPECT_EQ(skipped, c.skipped) << log;
  }
}

TEST_F(Archive, MemberRules) {
  WriteFile("Data\\Levels\\M.lvl",
            "Thing \"p\" {\n"
            "  Thing \"twin\" { Count = 1; }\n"
            "  Thing \"twin\" { Count = 2; }\n"
            "  Part \"byclass\" { }\n"          // a class name wins over the variable "Part"
            "  Unknown = 5;\n"                   // skipped up to its ';'
            "  Other = { a = 1; { b } };\n"     // braces skipped; the ';' after them eats Count
            "  Count = 7;\n"
            "  Speed = 4;\n"
            "}\n");
  ASSERT_TRUE(KEngine::LoadObjectFile("Data\\Levels\\M.lvl", nullptr));
  ASSERT_EQ(loaded, std::vector<std::string>{"p"});
  KObjectPtr p = objects[0].object;
  // The first "twin" and "byclass"; the second "twin" is refused for its name.
  EXPECT_EQ(p->ChildCount(), 2u);
  EXPECT_EQ(Get<std::int32_t>(p->FindChild(KString("twin")), thing.count), 1);
  EXPECT_TRUE(p->FindChild(KString("byclass")));
  // Still zero: the text "Part" made a child and did not touch the variable of that name.
  EXPECT_EQ(Get<std::int32_t>(p, thing.part), 0);
  // Zero and not 7, because the assignment was swallowed. Speed, right behind it, shows that
  // reading is in step again.
  EXPECT_EQ(Get<std::int32_t>(p, thing.count), 0);
  EXPECT_EQ(Get<float>(p, thing.speed), 4.0f);
  const std::string log = LogText();
  EXPECT_NE(log.find("it's name matches with name of one of existing subobjects"), std::string::npos);
  EXPECT_NE(log.find("KObject::Read(): an error occured while reading variable 'Unknown' in object 'p'.\r\n"),
            std::string::npos);
}

TEST_F(Archive, WithoutAHandlerObjectsAreDestroyed) {
  KEngine::SetObjectLoadedHandler(nullptr);
  WriteFile("Data\\Levels\\N.lvl", "Thing \"a\" { Thing \"kid\" { } }");
  EXPECT_TRUE(KEngine::LoadObjectFile("Data\\Levels\\N.lvl", nullptr));
  // One exit for "a" and one for "kid": with nobody to take the tree, it is destroyed whole.
  EXPECT_EQ(Global(kExitCount), 2);
}

TEST_F(Archive, AThrowingConstructorLeavesNoPartialTreeBehind) {
  WriteFile("Data\\Levels\\F.lvl",
            "Thing \"a\" { Thing \"kid\" { Part \"p\" { } } Faulty \"f\" { } }\nThing \"b\" { }");
  // The exception passes through the loader to the caller. "a" is not delivered, as its body was
  // never finished, and "b" is not reached.
  EXPECT_THROW(KEngine::LoadObjectFile("Data\\Levels\\F.lvl", nullptr), KEngine::Exception);
  EXPECT_TRUE(loaded.empty());
  EXPECT_EQ(Global(kExitCount), 2);  // "a" and "kid" were destroyed
}

// The body that goes too deep is dropped, but its braces must still be matched. If they were not,
// "after" would not be found as a top-level object.
TEST_F(Archive, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  std::string text;
  const int depth = 20000;
  for (int i = 0; i < depth; ++i) text += "Part \"n\" { ";
  for (int i = 0; i < depth; ++i) text += "} ";
  text += "Thing \"after\" { }";
  WriteFile("Data\\Levels\\Deep.lvl", text);
  ASSERT_TRUE(KEngine::LoadObjectFile("Data\\Levels\\Deep.lvl", nullptr));
  // One "n", the outermost: the others are nested in it or were skipped.
  EXPECT_EQ(loaded, (std::vector<std::string>{"n", "after"}));
  EXPECT_NE(LogText().find("KArchive::ReadBody(): object 'n' in 'Data\\Levels\\Deep.lvl' is nested too deeply.\r\n"),
            std::string::npos)
      << LogText();
}

}  // namespace
}  // namespace objtest
