// Strings, dynamic arrays and object references, and what a thread's
// destruction releases.
#include "VmTestSupport.h"

namespace script_test {
namespace {

class ValueTest : public VmTest {
 protected:
  static std::string Text(const KUnknownPtr<KThread>& t, std::uint32_t offset) {
    const KString* s = ToHostAs<KString>(LoadWord<ScriptWord>(t->instance + offset));
    return s != nullptr ? std::string(s->View()) : std::string("<null>");
  }
};

TEST_F(ValueTest, StringOperations) {
  std::uint32_t hello = b.String("hello");
  std::uint32_t world = b.String(" world");
  AddClass("T");
  for (int at : {4, 8, 12, 16}) b.code.Emit(Op::NewString, Self(at));
  b.code.Emit(Op::StringAssign, Self(4), Imm(static_cast<std::int32_t>(hello)));
  b.code.Emit(Op::StringAssign, Self(8), Imm(static_cast<std::int32_t>(world)));
  b.code.Emit(Op::StringConcat, Self(12), Self(4), Self(8));
  b.code.Emit(Op::StringAssign, Self(16), Self(12));
  b.code.Emit(Op::StringEq, Self(20), Self(12), Self(16));
  b.code.Emit(Op::StringNe, Self(24), Self(4), Self(8));
  b.code.Emit(Op::StringEq, Self(28), Self(4), Self(8));
  b.code.Emit(Op::StringConcat, Self(4), Self(4), Self(4));  // into one of its own operands
  b.code.Emit(Op::DeleteString, Self(8));
  b.code.Return(0);
  auto t = LoadAndRun();
  EXPECT_EQ(Text(t, 4), "hellohello");
  EXPECT_EQ(Text(t, 8), "<null>") << "a deleted holder's word is cleared";
  EXPECT_EQ(Text(t, 12), "hello world");
  EXPECT_EQ(Text(t, 16), "hello world");
  EXPECT_EQ(I(t, 20), 1);
  EXPECT_EQ(I(t, 24), 1);
  EXPECT_EQ(I(t, 28), 0);
  // The holders the script left behind go with the program.
  t.Reset();
  std::uint64_t live = ScriptArena::GetStats().liveBlocks;
  program.Reset();
  EXPECT_LE(ScriptArena::GetStats().liveBlocks + 3, live);
}

// Resize, length and indexed element access of a dynamic int array.
TEST_F(ValueTest, DynamicArrays) {
  AddClass("T", 64, 32);
  b.code.Emit(Op::ArrayLength, Self(8), Self(4));  // null: 0
  b.code.Emit(Op::ArrayResize, Self(4), Imm(3), Imm(4));
  b.code.Emit(Op::ArrayLength, Self(12), Self(4));
  Operand e2 = b.code.Element(Self(4), Imm(2), 4, Frame(8));
  b.code.Emit(Op::Move, e2, Imm(42));
  b.code.Emit(Op::ArrayResize, Self(4), Imm(5), Imm(4));  // keeps the elements
  Operand e2again = b.code.Element(Self(4), Imm(2), 4, Frame(12));
  b.code.Emit(Op::Move, Self(16), e2again);
  Operand e4 = b.code.Element(Self(4), Imm(4), 4, Frame(16));
  b.code.Emit(Op::Move, Self(20), e4);
  b.code.Emit(Op::ArrayLength, Self(24), Self(4));
  b.code.Emit(Op::ArrayResize, Self(28), Imm(2), Imm(4));
  b.code.Emit(Op::ArrayResize, Self(28), Imm(0), Imm(4));  // frees, null
  b.code.Return(0);
  auto t = LoadAndRun();
  EXPECT_EQ(I(t, 8), 0);
  EXPECT_EQ(I(t, 12), 3);
  EXPECT_EQ(I(t, 16), 42);
  EXPECT_EQ(I(t, 20), 0);
  EXPECT_EQ(I(t, 24), 5);
  EXPECT_EQ(I(t, 28), 0);
  EXPECT_EQ(ScriptArrayCount(t->instance + 4), 5u);
  ResizeScriptArray(t->instance + 4, 0, 4);
}

// References count on the target's thread; assigning one to itself keeps it.
TEST_F(ValueTest, ReferenceCounting) {
  ClassDesc c;
  c.name = "T";
  c.dataSize = 32;
  std::uint32_t run = b.code.Here();
  b.code.Emit(Op::AssignRef, Self(8), Self(4));   // count + 1
  b.code.Emit(Op::AssignRef, Self(12), Self(8));  // count + 1
  b.code.Emit(Op::AssignRef, Self(12), Self(12)); // itself: unchanged
  b.code.Emit(Op::RefToBool, Self(16), Self(12));
  b.code.Emit(Op::ReleaseRef, Self(8));           // count - 1, cleared
  b.code.Emit(Op::RefToBool, Self(20), Self(8));
  b.code.Emit(Op::Move, Self(24), Imm(5));
  b.code.Emit(Op::SetNull, Self(24));
  b.code.Return(0);
  c.AddFunc("Run", 0, run, 8);
  std::uint32_t drop = b.code.Here();
  b.code.Emit(Op::ReleaseRef, Self(12));
  b.code.Return(0);
  c.AddFunc("Drop", 1, drop, 8);
  b.AddClass(c);
  ASSERT_TRUE(Load(b));
  auto target = Spawn("T");
  auto t = Spawn("T");
  StoreWord<ScriptWord>(t->instance + 4, ToScript(target->instance));  // uncounted
  std::int32_t before = target->RefCount();
  ASSERT_TRUE(t->CallFunction(0));
  EXPECT_EQ(target->RefCount(), before + 1);
  EXPECT_EQ(static_cast<ScriptWord>(I(t, 12)), ToScript(target->instance));
  EXPECT_EQ(I(t, 16), 1);
  EXPECT_EQ(I(t, 8), 0);
  EXPECT_EQ(I(t, 20), 0);
  EXPECT_EQ(I(t, 24), 0);
  StoreWord<ScriptWord>(t->instance + 4, 0);
  // The last counted reference, released by script code, frees the target.
  KThread* raw = target.Get();
  target.Reset();
  EXPECT_EQ(raw->RefCount(), 1);
  std::uint64_t live = ScriptArena::GetStats().liveBlocks;
  ASSERT_TRUE(t->CallFunction(1));
  EXPECT_LT(ScriptArena::GetStats().liveBlocks, live);
}

// A thread's destruction releases the strings, arrays and references of its
// variables, after the exit function: the arena is back where it was.
TEST_F(ValueTest, DestructionReleasesWhatTheInstanceHolds) {
  std::uint32_t name = b.String("a name");
  std::uint32_t pair = b.AddStruct({"Pair", {FieldDesc{"label", TString, 0, 1, -1, 0},
                                            FieldDesc{"who", TObject, 0, 1, -1, 4}}});
  ClassDesc c;
  c.name = "T";
  c.AddVar({"text", TString});                // 4
  c.AddVar({"list", TInt, 0, 0});             // 8: dynamic
  c.AddVar({"other", TObject});               // 12
  c.AddVar({"pairs", TStruct, pair, 2}, 8);   // 16: two pairs
  c.AddVar({"names", TString, 0, 0});         // 32: dynamic array of strings
  std::uint32_t ctor = b.code.Here();
  b.code.Emit(Op::NewString, Self(4));
  b.code.Emit(Op::StringAssign, Self(4), Imm(static_cast<std::int32_t>(name)));
  b.code.Emit(Op::ArrayResize, Self(8), Imm(10), Imm(4));
  b.code.Emit(Op::AssignRef, Self(12), Global(4));
  b.code.Emit(Op::NewString, Self(16));
  b.code.Emit(Op::AssignRef, Self(20), Global(4));
  b.code.Emit(Op::NewString, Self(24));
  b.code.Emit(Op::ArrayResize, Self(32), Imm(2), Imm(4));
  Operand first = b.code.Element(Self(32), Imm(0), 4, Frame(8));
  b.code.Emit(Op::NewString, first);
  b.code.Return(0);
  c.AddFunc("Init", 1, ctor, 12);
  c.constructor = 1;
  b.AddClass(c);
  ClassDesc target;
  target.name = "Target";
  b.AddClass(target);
  b.Program().dataSize = 8;
  ASSERT_TRUE(Load(b));
  auto other = Spawn("Target");
  StoreWord<ScriptWord>(program.programThread->instance + 4, ToScript(other->instance));
  std::int32_t otherCount = other->RefCount();
  std::uint64_t live = ScriptArena::GetStats().liveBlocks;
  {
    auto t = Spawn("T");
    EXPECT_EQ(other->RefCount(), otherCount + 2);
    EXPECT_EQ(Text(t, 4), "a name");
    t->RunExitAndSuspend();
  }
  EXPECT_EQ(other->RefCount(), otherCount);
  EXPECT_EQ(ScriptArena::GetStats().liveBlocks, live);
  StoreWord<ScriptWord>(program.programThread->instance + 4, 0);
}


// A struct with no fields takes no bytes, so an array of them may count up to
// the format's limit: releasing, copying and comparing such a variable walk no
// elements (each walk would otherwise run billions of empty steps).
TEST_F(ValueTest, ArraysOfEmptyStructsCostNothing) {
  std::uint32_t empty = b.AddStruct({"Nothing", {}});
  ClassDesc c;
  c.name = "T";
  c.AddVar({"fixed", TStruct, empty, 0xFFFFFFFFu}, 0);
  c.AddVar({"grown", TStruct, empty, 0});
  std::uint32_t ctor = b.code.Here();
  b.code.Emit(Op::ArrayResize, Self(4), Imm(0x7FFFFFFF), Imm(0));
  b.code.Return(0);
  c.AddFunc("Init", 1, ctor, 8);
  c.constructor = 1;
  b.AddClass(c);
  ASSERT_TRUE(Load(b));
  const KClass* cls = KClass::Find("T");
  ASSERT_NE(cls, nullptr);
  std::uint64_t live = ScriptArena::GetStats().liveBlocks;
  {
    auto t = Spawn("T");
    auto u = Spawn("T");
    for (const char* name : {"fixed", "grown"}) {
      SCOPED_TRACE(name);
      const KVariable* v = cls->FindVariable(name);
      ASSERT_NE(v, nullptr);
      std::byte* at = t->instance + v->offset;
      std::byte* other = u->instance + v->offset;
      KVariable::CopyValue(other, at, *v);
      EXPECT_TRUE(KVariable::ValuesEqual(other, at, *v));
    }
    t->RunExitAndSuspend();
    u->RunExitAndSuspend();
  }
  EXPECT_EQ(ScriptArena::GetStats().liveBlocks, live);
}

}  // namespace
}  // namespace script_test
