/*
 * Pins down KString's value semantics: copies share one counted text block until a write, and null
 * and empty strings compare equal. Many checks compare TextAddress, since an equal address proves
 * that a block was shared or kept where equal text would not. Others fix exact capacities, and
 * pass a string its own text as an argument, where the source could vanish while the result is
 * built. The last tests cover formatting and path splitting.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "kengine/core/KString.h"
#include "kengine/core/ScriptArena.h"

using namespace KEngine;

namespace {

TEST(KString, HashMatchesTheDocumentedExamples) {
  // The short value follows from multiplying by 65 and adding each character: 97, then 97 * 65 +
  // 98 = 6403, then 6403 * 65 + 99 = 416294. Those steps alone would give 1758848751 for the
  // longer text, so both examples are needed to pin the function.
  EXPECT_EQ(KString("abc").Hash(), 416294u);
  EXPECT_EQ(KString("abcde").Hash(), 2101082886u);
  // One byte above 127 counts negative: 65 * 0 + (-1).
  EXPECT_EQ(KString("\xFF").Hash(), 0xFFFFFFFFu);
  EXPECT_EQ(KString().Hash(), 0u);
}

TEST(KString, EmptyAndNullAreAlike) {
  KString null;
  KString empty("");
  EXPECT_TRUE(empty.IsNull());
  EXPECT_EQ(null, empty);
  EXPECT_EQ(KString::Compare(null, KString("a")), -1);
  EXPECT_EQ(KString::Compare(KString("a"), null), 1);
  EXPECT_TRUE(null.EqualsCString(""));
  EXPECT_TRUE(null.EqualsCString(nullptr));
  EXPECT_FALSE(KString("a").EqualsCString(""));
}

TEST(KString, AssigningEmptyToAnUnsharedStringKeepsItsBuffer) {
  KString s("hello");
  ScriptWord block = s.TextAddress();
  // The block is kept for later use: its address and capacity of 5 survive while the length drops
  // to 0. Such a string still has to equal a null one.
  s.Assign(KString());
  EXPECT_EQ(s.TextAddress(), block);
  EXPECT_EQ(s.Length(), 0u);
  EXPECT_EQ(s.Capacity(), 5u);
  EXPECT_EQ(s, KString());
}

TEST(KString, CopiesShareUntilWritten) {
  KString a("shared");
  KString b = a;
  EXPECT_EQ(a.TextAddress(), b.TextAddress());
  EXPECT_EQ(a.RefCount(), 2);
  // Must come before writing through Data(), since the block is shared with a at this point. It
  // gives b its own block, which brings a's count back to 1.
  b.MakeWritable();
  b.Data()[0] = 'S';
  EXPECT_STREQ(a.c_str(), "shared");
  EXPECT_STREQ(b.c_str(), "Shared");
  EXPECT_EQ(a.RefCount(), 1);
  b.Append("!");
  EXPECT_STREQ(b.c_str(), "Shared!");
  EXPECT_STREQ(a.c_str(), "shared");
}

TEST(KString, CompareIsUnsignedAndHashSigned) {
  // 0xE0 is 224 as an unsigned byte and sorts after 'z' (122); read as signed it would be -32 and
  // sort before.
  EXPECT_EQ(KString::Compare(KString("\xE0"), KString("z")), 1);
  EXPECT_EQ(KString::Compare(KString("abc"), KString("abd")), -1);
  EXPECT_EQ(KString::Compare(KString("ab"), KString("abc")), -1);
  EXPECT_TRUE(KString::Equals(KString("same"), KString("same")));
  EXPECT_TRUE(KString::NotEquals(KString("same"), KString("Same")));
}

TEST(KString, ConcatenationSharesAnEmptyOperandsPartner) {
  KString a("left");
  // With nothing to add, the result shares the other operand's block. Both results stay alive in
  // this test, so the count climbs to 2 and then 3.
  KString r = KString::Concat(a, KString());
  EXPECT_EQ(r.TextAddress(), a.TextAddress());
  EXPECT_EQ(a.RefCount(), 2);
  KString r2 = KString::Concat(KString(), a);
  EXPECT_EQ(a.RefCount(), 3);
  KString both = KString::Concat(a, KString("right"));
  EXPECT_STREQ(both.c_str(), "leftright");
  EXPECT_EQ(both.Capacity(), 9u);
  EXPECT_STREQ(KString::Concat(a, "+").c_str(), "left+");
  EXPECT_STREQ(KString::ConcatCStr("+", a).c_str(), "+left");
  EXPECT_EQ(KString::ConcatCStr("", a).TextAddress(), a.TextAddress());
}

TEST(KString, AppendGrowsExactlyAndHandlesItself) {
  KString s("ab");
  s.Append("cd");
  EXPECT_STREQ(s.c_str(), "abcd");
  EXPECT_EQ(s.Capacity(), 4u);
  // The source is the string's own buffer, which has to grow from 4 to 8 characters during the
  // call. The next append passes a pointer to the final "cd" inside that buffer.
  s.Append(s);
  EXPECT_STREQ(s.c_str(), "abcdabcd");
  s.Append(s.c_str() + 6);
  EXPECT_STREQ(s.c_str(), "abcdabcdcd");
  KString n;
  n.Append(s);
  EXPECT_EQ(n.TextAddress(), s.TextAddress());
}

TEST(KString, ReserveResizeAndAllocate) {
  KString s;
  s.Allocate(0);
  EXPECT_TRUE(s.IsNull());
  s.Allocate(10);
  EXPECT_EQ(s.Capacity(), 10u);
  EXPECT_EQ(s.Length(), 0u);
  s.AssignCStr("abcdef");
  ScriptWord block = s.TextAddress();
  // Unshared, and shorter than the capacity, so it is cut in place and the address stays the same.
  s.Resize(3);
  EXPECT_STREQ(s.c_str(), "abc");
  EXPECT_EQ(s.TextAddress(), block);
  s.AssignCStr(s.c_str() + 1);  // from its own text
  EXPECT_STREQ(s.c_str(), "bc");
}

TEST(KString, ResizingASharedStringCopiesOnlyWhatFits) {
  KString a("abcdef");
  KString b = a;
  // The block is shared, so b gets a new one with room for just two characters, and a keeps its
  // text. Growing to 4 afterwards must zero the added characters; the five compared bytes include
  // the terminator.
  b.Resize(2);
  EXPECT_STREQ(b.c_str(), "ab");
  EXPECT_EQ(b.Capacity(), 2u);
  EXPECT_STREQ(a.c_str(), "abcdef");
  b.Resize(4);
  EXPECT_EQ(b.Length(), 4u);
  EXPECT_EQ(std::string(b.Text(), 5), std::string("ab\0\0\0", 5));
}

TEST(KString, RunningOutOfScriptMemoryThrows) {
  KString small("still fine");
  // Capping the arena at its present use makes a megabyte request fail. The failed Append must
  // leave the old text intact. The cap is shared state, so it has to be restored before other
  // tests allocate.
  auto previous = ScriptArena::SetLimit(ScriptArena::GetStats().usedBytes);
  EXPECT_THROW(KString(std::string(1 << 20, 'x')), std::bad_alloc);
  EXPECT_THROW(small.Append(std::string(1 << 20, 'y').c_str()), std::bad_alloc);
  EXPECT_STREQ(small.c_str(), "still fine");
  ScriptArena::SetLimit(previous);
}

TEST(KString, FormatKeepsLongTextWhole) {
  KString s;
  EXPECT_STREQ(s.Format("%d-%s", 42, "x").c_str(), "42-x");
  std::string longText(10000, 'q');
  s.Format("<%s>", longText.c_str());
  EXPECT_EQ(s.Length(), 10002u);
  EXPECT_EQ(std::string(s.c_str()), "<" + longText + ">");
  // The text being replaced is also an argument, so it must stay readable until formatting is
  // done: 10002 characters plus "!" give 10003.
  s.Format("%s%s", s.c_str(), "!");  // an argument from the string itself
  EXPECT_EQ(s.Length(), 10003u);
}

TEST(KString, FormatWideCutsToTheBuffer) {
  char16_t buffer[8];
  EXPECT_EQ(KString::FormatWide(buffer, u"%i:%02i", 3, 7), 4u);
  EXPECT_EQ(std::u16string(buffer), u"3:07");
  // Eight units hold seven characters and the terminator, so "abcdef-ghi" is cut after the dash.
  // The return value is the length written, not the length that was wanted.
  EXPECT_EQ(KString::FormatWide(buffer, u"%s-%s", u"abcdef", u"ghi"), 7u);
  EXPECT_EQ(std::u16string(buffer), u"abcdef-");
}

TEST(KString, PathHelpers) {
  struct Case {
    const char* path;
    const char* directory;
    const char* extension;
  };
  // The directory ends before the last separator of either kind, so a trailing slash just drops
  // off. The extension is what follows the dot even when the dot lies in a directory name, which
  // is why "Data.v2\readme" yields "v2\readme".
  const Case cases[] = {
      {"file.txt", "", "txt"},
      {"Data\\Levels\\one.lvl", "Data\\Levels", "lvl"},
      {"Data/Levels/", "Data/Levels", ""},
      {"Data.v2\\readme", "Data.v2", "v2\\readme"},
      {"", "", ""},
      {"noext", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_STREQ(KString::GetDirectory(c.path).c_str(), c.directory);
    EXPECT_STREQ(KString::GetFileExtension(c.path).c_str(), c.extension);
  }
}

}  // namespace
