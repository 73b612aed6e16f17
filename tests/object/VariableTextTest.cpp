/*
 * Checks the text form of an object's variables in both directions. Some tests fill an object
 * through byte offsets, turn it into text with WriteText, and compare that text, or the object
 * ReadThing builds from it, with what went in. Others start from hand-written text, either a whole
 * body for ReadThing or one assignment for ReadVariable, and look at the stored values and the
 * log. Offsets and value types have to be paired by hand, since the accessors work on raw bytes.
 */
#include <cmath>
#include <functional>

#include "ObjectWorld.h"
#include "fixture/TextObjectWriter.h"

namespace objtest {
namespace {

using KEngine::LoadWord;

class VariableText : public ObjectWorld {};

// Get and Set take an object and an offset; array elements are reached through a pointer from
// Element, so they need these readers.
std::int32_t IntAt(const std::byte* p) { return LoadWord<std::int32_t>(p); }
float FloatAt(const std::byte* p) { return LoadWord<float>(p); }

// Every variable kind written by the object writer reads back equal.
TEST_F(VariableText, EveryKindRoundTrips) {
  KObjectPtr o = Make("Thing", "source");
  Set<std::int32_t>(o, thing.flag, 1);
  Set<std::int32_t>(o, thing.count, -123456);
  Set<float>(o, thing.speed, -0.1f);
  *KEngine::ToHostAs<KString>(Get<KEngine::ScriptWord>(o, thing.label)) = "two words";
  Set<std::int32_t>(o, thing.mode, 2);
  Set<std::int32_t>(o, thing.box + 0, 7);
  Set<float>(o, thing.box + 4, 1.25f);
  Set<float>(o, thing.box + 8, -2.5f);
  Set<std::int32_t>(o, thing.box + 12, 11);
  Set<std::int32_t>(o, thing.box + 16, -12);
  // The array lengths matter: sizeof gives the copies below 8, 12 and 16 bytes, one float per
  // component.
  const float pos[2] = {3.5f, -4.0f}, dir[3] = {0.5f, 0.25f, -1.0f}, color[4] = {1, 0.5f, 0.25f, 0.125f};
  std::memcpy(Data(o) + thing.pos, pos, sizeof pos);
  std::memcpy(Data(o) + thing.dir, dir, sizeof dir);
  std::memcpy(Data(o) + thing.color, color, sizeof color);
  // Stores -5, 5, 15 and 25, so the fixed array holds both signs.
  for (int i = 0; i < 4; ++i) Set<std::int32_t>(o, thing.fixed + 4 * i, i * 10 - 5);
  ASSERT_TRUE(Script::ResizeScriptArray(Data(o) + thing.dyn, 3, 4));
  for (int i = 0; i < 3; ++i) KEngine::StoreWord<std::int32_t>(Element(o, thing.dyn, i, 4), 100 + i);
  ASSERT_TRUE(Script::ResizeScriptArray(Data(o) + thing.boxes, 2, kBoxSize));
  // Only the second element gets values; the first stays as the resize left it and has to survive
  // the trip too.
  KEngine::StoreWord<std::int32_t>(Element(o, thing.boxes, 1, kBoxSize), 99);
  KEngine::StoreWord<float>(Element(o, thing.boxes, 1, kBoxSize) + 8, 0.75f);

  const std::string text = WriteText(o);
  KObjectPtr back = ReadThing(text);
  ASSERT_TRUE(back) << text;
  const Script::KClass* cls = back->Class();
  // The walk climbs to the base classes so that inherited variables are compared as well. One
  // offset serves both objects, which works only while ReadThing builds the same class as Make
  // did.
  for (const Script::KClass* c = cls; c; c = c->base) {
    for (const auto& v : c->variables) {
      EXPECT_TRUE(Script::KVariable::ValuesEqual(Data(back) + v->offset, Data(o) + v->offset, *v))
          << Script::program.names[v->name].c_str() << " in\n" << text;
    }
  }
  // Independent checks on what came back.
  EXPECT_EQ(Get<std::int32_t>(back, thing.count), -123456);
  // The text carries six decimals and -0.1 has no exact binary form, hence the tolerance. Values
  // such as 0.75 and -1 are exact in both forms and are compared with EQ.
  EXPECT_NEAR(Get<float>(back, thing.speed), -0.1f, 1e-6f);
  EXPECT_EQ(Label(back), "two words");
  EXPECT_EQ(Get<std::int32_t>(back, thing.box + 16), -12);
  EXPECT_EQ(Get<float>(back, thing.dir + 8), -1.0f);
  EXPECT_EQ(Count(back, thing.dyn), 3u);
  EXPECT_EQ(IntAt(Element(back, thing.dyn, 2, 4)), 102);
  EXPECT_EQ(Count(back, thing.boxes), 2u);
  EXPECT_EQ(FloatAt(Element(back, thing.boxes, 1, kBoxSize) + 8), 0.75f);
}

TEST_F(VariableText, WrittenForms) {
  KObjectPtr o = Make("Thing", "o");
  Set<std::int32_t>(o, thing.mode, 7);  // no such enumerator: written as a number
  Set<float>(o, thing.speed, 0.1f);
  ASSERT_TRUE(Script::ResizeScriptArray(Data(o) + thing.dyn, 3, 4));
  for (int i = 0; i < 3; ++i) KEngine::StoreWord<std::int32_t>(Element(o, thing.dyn, i, 4), i + 1);
  const std::string text = WriteText(o);
  // Each piece is searched for on its own, so the order of the pieces is not checked. Two of them
  // run on into the next name, Pos and Part, to show that the closing brace of a struct or array
  // is followed by a line break and no semicolon.
  const char* expected[] = {
      "Flag = false;\r\n",
      "Speed = 0.100000;\r\n",
      "Label = \"\";\r\n",
      "Mode = 7;\r\n",
      "Box = {\r\nWidth = 0;\r\nSize = ( 0.000000 ; 0.000000 );\r\nTags[2] = {\r\n0,\r\n0}\r\n}\r\nPos",
      "Dir = ( 0.000000 ; 0.000000 ; 0.000000 );\r\n",
      "Color = ( 0.000000 ; 0.000000 ; 0.000000 ; 0.000000 );\r\n",
      "Fixed[4] = {\r\n0,\r\n0,\r\n0,\r\n0}\r\n",
      "Dyn[3] = {\r\n1,\r\n2,\r\n3}\r\nPart",
  };
  for (const char* e : expected) EXPECT_NE(text.find(e), std::string::npos) << e << " in\n" << text;
  // Object references and empty dynamic arrays leave no trace.
  EXPECT_EQ(text.find("Target ="), std::string::npos) << text;
  EXPECT_EQ(text.find("Boxes"), std::string::npos) << text;
}

TEST_F(VariableText, OnlyValuesThatDifferFromTheDefaultsAreWritten) {
  KObjectPtr base = Make("Thing", "base");
  KObjectPtr o = Make("Thing", "o");
  Set<float>(base, thing.speed, 0.1f);
  Set<float>(o, thing.speed, 0.1000004f);  // within 1e-6
  Set<std::int32_t>(o, thing.count, 5);
  // The whole text is compared, so Speed and the variables left alone in both objects must be
  // absent.
  EXPECT_EQ(WriteText(o, base), "Count = 5;\r\n");
}

// One row of ReadRules: ReadThing parses body into an object, and check looks at the values it
// ended up with.
struct ReadCase {
  const char* name;
  std::string body;
  std::function<void(const KObjectPtr&)> check;
  // Null means that the log is not looked at, not that it has to be empty.
  const char* logged = nullptr;
};

TEST_F(VariableText, ReadRules) {
  const std::vector<ReadCase> cases = {
      {"minus as its own token", "Count = - 5;", [](auto& o) { EXPECT_EQ(Get<std::int32_t>(o, thing.count), -5); }},
      {"bool words without regard to case", "Flag = TRUE; Count = 1;",
       [](auto& o) { EXPECT_EQ(Get<std::int32_t>(o, thing.flag), 1); }},
      {"another bool word leaves the value", "Flag = true; Flag = yes;",
       [](auto& o) { EXPECT_EQ(Get<std::int32_t>(o, thing.flag), 1); }},
      {"unknown enumerator gives the count", "Mode = Walk;",
       [](auto& o) { EXPECT_EQ(Get<std::int32_t>(o, thing.mode), 3); }},
      {"enumerator by name", "Mode = Run;", [](auto& o) { EXPECT_EQ(Get<std::int32_t>(o, thing.mode), 1); }},
      {"fixed array with a smaller subscript", "Fixed[2] = { 5, 6 };",
       [](auto& o) {
         // Subscript 2 fills the first two of the four elements; the third keeps its 0.
         EXPECT_EQ(Get<std::int32_t>(o, thing.fixed), 5);
         EXPECT_EQ(Get<std::int32_t>(o, thing.fixed + 4), 6);
         EXPECT_EQ(Get<std::int32_t>(o, thing.fixed + 8), 0);
       }},
      {"fixed array subscript too big", "Fixed[5] = { 1, 2, 3, 4, 5 }; Count = 2;",
       [](auto& o) {
         // The oversized list is dropped as a whole, not cut to four values: the first element
         // stays 0 and reading resumes at Count.
         EXPECT_EQ(Get<std::int32_t>(o, thing.fixed), 0);
         EXPECT_EQ(Get<std::int32_t>(o, thing.count), 2);
       },
       "KVariable::Read(): Specified array size too big.\r\n "},
      {"subscript on a single value", "Count[2] = { 1, 2 }; Speed = 1;",
       [](auto& o) { EXPECT_EQ(Get<float>(o, thing.speed), 1.0f); },
       "KVariable::Read(): Unexpected array subscript found.\r\n "},
      {"struct value has no semicolon", "Box = { Width = 4; Size = ( 1 ; - 2 ); Tags[2] = { 8, 9 } } Count = 9;",
       [](auto& o) {
         // Width sits at 0, the two Size floats at 4 and 8, and the Tags at 12 and 16, so offset
         // 16 holds the second tag, 9.
         EXPECT_EQ(Get<std::int32_t>(o, thing.box), 4);
         EXPECT_EQ(Get<float>(o, thing.box + 8), -2.0f);
         EXPECT_EQ(Get<std::int32_t>(o, thing.box + 16), 9);
         EXPECT_EQ(Get<std::int32_t>(o, thing.count), 9);
       }},
      {"a reference takes its value token as the separator", "Target = 5; Count = 3; Speed = 2;",
       [](auto& o) {
         EXPECT_EQ(Get<std::int32_t>(o, thing.target), 0);
         EXPECT_EQ(Get<std::int32_t>(o, thing.count), 0);  // lost to the recovery from ';'
         EXPECT_EQ(Get<float>(o, thing.speed), 2.0f);
       }},
      {"dynamic array grows through the program", "Dyn[4] = { 1, 2, 3, 4 };",
       [](auto& o) {
         ASSERT_EQ(Count(o, thing.dyn), 4u);
         EXPECT_EQ(IntAt(Element(o, thing.dyn, 3, 4)), 4);
       }},
      {"an array written without subscript reads nothing", "Fixed = { 1, 2 };",
       [](auto& o) { EXPECT_EQ(Get<std::int32_t>(o, thing.fixed), 0); }},
      {"missing equals sign", "Count 5; Speed = 3;", [](auto& o) { EXPECT_EQ(Get<float>(o, thing.speed), 3.0f); },
       "KVariable::Read(): '=' expected.\r\n "},
      {"unknown variable", "Nothing = 1; Count = 4;", [](auto& o) { EXPECT_EQ(Get<std::int32_t>(o, thing.count), 4); },
       "KClass::ReadVariable(): class 'Thing' have no variable named 'Nothing'.\r\n"},
  };
  for (const ReadCase& c : cases) {
    // Puts the row's name into failure messages. A failed ASSERT below ends the whole test, so the
    // later rows would not run.
    SCOPED_TRACE(c.name);
    KObjectPtr o = ReadThing(c.body);
    ASSERT_TRUE(o);
    c.check(o);
    if (c.logged) EXPECT_NE(LogText().find(c.logged), std::string::npos) << LogText();
  }
}

// Reads one assignment straight through the variable's reader.
bool ReadVariable(const KObjectPtr& o, const char* name, const std::string& text) {
  KEngine::KMemoryFile file;
  file.OpenWrite(0);
  file.Write(text.data(), static_cast<std::int64_t>(text.size()));
  // Writing left the position at the end; the tokenizer has to load from the first byte.
  file.Seek(0);
  KEngine::KTokenizer tokenizer;
  tokenizer.Load(file);
  // The name is passed separately, so text begins after it, with the equals sign or a subscript.
  return o->Class()->ReadVariable(name, ObjectWorld::Data(o), tokenizer);
}

TEST_F(VariableText, StructAndVectorSyntaxErrorsAreFailures) {
  KObjectPtr o = Make("Thing", "o");
  EXPECT_FALSE(ReadVariable(o, "Pos", "= 1 ;"));
  EXPECT_NE(LogText().find("KVecVar::ReadSingleValue(): '(' expected.\r\n "), std::string::npos);
  // Width is stored before Size fails for want of a parenthesis, and the failed read does not undo
  // it, hence the 4 below.
  EXPECT_FALSE(ReadVariable(o, "Box", "= { Width = 4; Size = 5; }"));
  EXPECT_EQ(Get<std::int32_t>(o, thing.box), 4);
  EXPECT_FALSE(ReadVariable(o, "Box", "= { Height = 1; }"));
  EXPECT_NE(LogText().find("KStructVar::ReadSingleValue(): Field name expected.\r\n"), std::string::npos);
  EXPECT_FALSE(ReadVariable(o, "Box", "= 3;"));
  EXPECT_FALSE(ReadVariable(o, "Dir", "= ( 1 ; 2"));
  EXPECT_TRUE(ReadVariable(o, "Dir", "= ( 1 ; - 2 ; 3 );"));
  EXPECT_EQ(Get<float>(o, thing.dir + 4), -2.0f);
}

TEST_F(VariableText, ElementsStayInsideAnArrayTheResizeLeftShort) {
  KObjectPtr o = Make("Thing", "o");
  ASSERT_TRUE(Script::ResizeScriptArray(Data(o) + thing.shortArr, 2, 4));
  // "Short" resizes through a function that keeps the size; the text wants 5.
  KObjectPtr back = ReadThing("Short[5] = { 1, 2, 3, 4, 5 } Count = 8;");
  ASSERT_TRUE(back);
  // The five values have to be consumed even with no element to store them in; otherwise the
  // reader would not get to Count.
  EXPECT_EQ(Get<std::int32_t>(back, thing.count), 8);
  // A fresh object has no array at all: nothing is written, nothing is lost after.
  EXPECT_EQ(Count(back, thing.shortArr), 0u);
  // Five values meet two elements: 1 and 2 are stored, 3 to 5 are read past, and the read still
  // counts as a success.
  EXPECT_TRUE(ReadVariable(o, "Short", "[5] = { 1, 2, 3, 4, 5 };"));
  ASSERT_EQ(Count(o, thing.shortArr), 2u);
  EXPECT_EQ(IntAt(Element(o, thing.shortArr, 0, 4)), 1);
  EXPECT_EQ(IntAt(Element(o, thing.shortArr, 1, 4)), 2);
}

TEST_F(VariableText, ArrayListsThatStopEarlyOrRunOutEndCleanly) {
  KObjectPtr o = Make("Thing", "o");
  // Fewer values than the subscript promises are accepted as long as the closing brace is there.
  // Without it, as in the next read, the text runs out and the read fails.
  EXPECT_TRUE(ReadVariable(o, "Fixed", "[4] = { 1, 2 } ;"));
  EXPECT_EQ(Get<std::int32_t>(o, thing.fixed + 4), 2);
  EXPECT_FALSE(ReadVariable(o, "Fixed", "[4] = { 1, 2"));
  // A huge subscript on a short text reads what is there and stops.
  EXPECT_FALSE(ReadVariable(o, "Short", "[2000000000] = { 1, 2"));
  // One the program refuses to allocate fails the read with a log line.
  EXPECT_FALSE(ReadVariable(o, "Dyn", "[2000000000] = { 1 }"));
  EXPECT_NE(LogText().find("KVariable::Read(): KThread::RunVM: Array resize refused.\r\n"), std::string::npos)
      << LogText();
  // The refused resize leaves the array with no elements.
  EXPECT_EQ(Count(o, thing.dyn), 0u);
}

}  // namespace
}  // namespace objtest
