#include "VmTestSupport.h"

namespace script_test {
namespace {

class CallTest : public VmTest {};

// A function that returns a + b through the hidden result pointer, called as
// the class's own function and as a global function of the program.
TEST_F(CallTest, OwnAndGlobalCallsPassArgumentsAndResults) {
  const std::uint32_t argBytes = Assembler::ArgBytes({{Imm(0)}, {Imm(0)}}, true);  // 12
  ClassDesc t;
  t.name = "T";
  t.dataSize = 32;
  std::uint32_t run = b.code.Here();
  b.code.CallOwn(1, {{Imm(40)}, {Imm(2)}}, Self(4));
  b.code.CallGlobal(3, {{Self(4)}, {Imm(-50)}}, Self(8));
  b.code.Return(0);
  std::uint32_t add = b.code.Here();
  b.code.Emit(Op::IAdd, Assembler::Result(argBytes), Assembler::ArgFromEnd(2), Assembler::ArgFromEnd(1));
  b.code.Return(argBytes);
  t.AddFunc("Run", 0, run, 16);
  t.AddFunc("Add", 1, add, 8);
  b.Program().AddFunc("GlobalAdd", 3, add, 8);
  b.AddClass(t);
  auto thread = LoadAndRun();
  EXPECT_EQ(I(thread, 4), 42);
  EXPECT_EQ(I(thread, 8), -8);
  EXPECT_EQ(thread->stack->Top(), 0u) << "arguments and frames are all popped";
  EXPECT_EQ(thread->depth, 0u);
  EXPECT_EQ(thread->ip, nullptr);
}

// Calls from native code start on an empty stack and leave it empty, each in
// the chunk the previous one left: a function's locals start at zero however
// the one before left the same bytes, also when the frame is larger.
TEST_F(CallTest, LocalsStartZeroedInEachCallFromNativeCode) {
  ClassDesc t;
  t.name = "T";
  t.dataSize = 4 + 4 * 40;
  std::uint32_t dirty = b.code.Here();
  for (std::int32_t k = 0; k < 24; ++k) b.code.Emit(Op::Move, Frame(8 + 4 * k), Imm(1000 + k));
  b.code.Return(0);
  std::uint32_t read = b.code.Here();
  for (std::int32_t k = 0; k < 40; ++k) b.code.Emit(Op::Move, Self(4 + 4 * k), Frame(8 + 4 * k));
  b.code.Return(0);
  // A frame's first 8 bytes are its link to the caller.
  t.AddFunc("Dirty", 0, dirty, 8 + 96);
  t.AddFunc("Read", 1, read, 8 + 160);
  b.AddClass(t);
  ASSERT_TRUE(Load(b)) << LogText();
  auto thread = Spawn("T");
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(thread->CallFunction(0));
    for (std::int32_t k = 0; k < 40; ++k) StoreWord<std::int32_t>(thread->instance + 4 + 4 * k, -1);
    ASSERT_TRUE(thread->CallFunction(1));
    for (std::int32_t k = 0; k < 40; ++k) ASSERT_EQ(I(thread, 4 + 4 * k), 0) << "local " << k << ", round " << round;
    EXPECT_EQ(thread->stack->Top(), 0u);
  }
}

// A global function runs on the thread that calls it, and its instance data
// operands address that thread's instance: on the program object they reach
// its whole data, on a smaller object the access halts that thread.
TEST_F(CallTest, GlobalFunctionUsesTheProgramObjectsDataBeyondTheSmallestClass) {
  b.Program().dataSize = 64;
  // Global 0: Self(40) := 7; Self(44..59) := the four floats at Global(8).
  std::uint32_t global = b.code.Here();
  b.code.Emit(Op::Move, Self(40), Imm(7));
  b.code.Emit(Op::V4Move, Self(44), Global(8));
  b.code.Return(0);
  b.Program().AddFunc("Fill", 0, global, 8);
  // Classes of 64 and 56 bytes (the vector's last byte lies at 59), and of 8.
  struct Case {
    const char* name;
    std::uint32_t dataSize;
    bool faults;
  };
  const Case cases[] = {{"Big", 64, false}, {"Short", 56, true}, {"Small", 8, true}};
  for (const Case& c : cases) {
    ClassDesc cls;
    cls.name = c.name;
    cls.dataSize = c.dataSize;
    cls.AddState(StateDesc{"S", 1, b.code.Here(), 0, {}});
    cls.initialState = 1;
    b.code.CallGlobal(0);
    b.code.Emit(Op::Move, Self(4), Imm(1));  // reached when the call came back
    b.code.Return(0);
    b.AddClass(cls);
  }
  ASSERT_TRUE(Load(b)) << LogText();
  // The bounds live on the host side: "address of" may point into the code,
  // which stays as the file has it.
  std::vector<std::uint8_t> stored = EncodeInstructions(b.code.Code());
  EXPECT_EQ(std::memcmp(program.code, stored.data(), stored.size()), 0);
  KThread* p = program.programThread.Get();
  const float v[4] = {1.5f, -2, 3, 0.25f};
  std::memcpy(p->instance + 8, v, sizeof v);
  ASSERT_TRUE(p->CallFunction(0));
  EXPECT_EQ(I(program.programThread, 40), 7);
  EXPECT_EQ(std::memcmp(p->instance + 44, v, sizeof v), 0);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = Spawn(c.name);
    std::size_t before = LogText().size();
    KThread::Tick(t.Get(), 0.1f);
    EXPECT_EQ(t->halted, c.faults);
    EXPECT_EQ(I(t, 4), c.faults ? 0 : 1);
    EXPECT_EQ(LogText().substr(before), c.faults ? "KThread::RunVM: Instance data operand out of range.\n" : "");
    if (!c.faults) {
      EXPECT_EQ(I(t, 40), 7);
      EXPECT_EQ(std::memcmp(t->instance + 44, v, sizeof v), 0);
    }
  }
  // A class's own code is still bounded by its own class at load.
  program.Reset();
  b.Program().AddFunc("Past", 1, b.code.Here(), 8);
  b.code.Emit(Op::Move, Self(64), Imm(1));
  b.code.Return(0);
  std::size_t before = LogText().size();
  EXPECT_FALSE(LoadProgramFromMemory(b.Build()));
  EXPECT_EQ(LogText().substr(before), "Error: Program instruction addresses outside the instance data.\n");
}

// Add(a, b) called with the caller's locals at 8 and 196 and a result in its
// instance, from frames that leave the 256-byte first chunk with 8, 12 and 56
// free bytes: the 12 argument bytes open a new chunk, or they fit and the
// callee's frame opens one, or everything fits. The same again with a jump
// into the middle of the call sequence, after a reserve and grow of its own.
TEST_F(CallTest, CallSequencesAcrossChunkBoundaries) {
  const std::uint32_t argBytes = 12;  // result pointer, a, b
  const std::uint32_t frames[] = {248, 244, 200};
  ClassDesc t;
  t.name = "T";
  t.dataSize = 16;
  std::uint32_t add = b.code.Here();
  b.code.Emit(Op::IAdd, Assembler::Result(argBytes), Assembler::ArgFromEnd(2), Assembler::ArgFromEnd(1));
  b.code.Return(argBytes);
  t.AddFunc("Add", 3, add, 8);
  for (std::uint32_t slot = 0; slot < 3; ++slot) {
    std::uint32_t run = b.code.Here();
    b.code.Emit(Op::Move, Frame(8), Imm(40));
    b.code.Emit(Op::Move, Frame(196), Imm(2));
    b.code.CallOwn(3, {{Frame(8)}, {Frame(196)}}, Self(4));
    // Self 8 := 5 - 40 through the same sequence, entered at its first argument store.
    Label store = b.code.NewLabel(), skip = b.code.NewLabel();
    b.code.Emit(Op::ISub, Frame(12), Imm(0), Frame(8));
    b.code.Emit(Op::StackReserve, Imm(argBytes));
    b.code.Emit(Op::StackGrow, Imm(argBytes));
    b.code.Jump(store);
    b.code.Bind(skip);
    b.code.Emit(Op::Move, Self(8), Frame(16));
    b.code.Return(0);
    b.code.Emit(Op::StackReserve, Imm(argBytes));
    b.code.Emit(Op::StackGrow, Imm(argBytes));
    b.code.Bind(store);
    b.code.Emit(Op::AddressOf, Top(-12), Frame(16));
    b.code.Emit(Op::Move, Top(-8), Imm(5));
    b.code.Emit(Op::Move, Top(-4), Frame(12));
    b.code.Emit(Op::CallOwn, Imm(3));
    b.code.Jump(skip);
    t.AddFunc("Run", slot, run, frames[slot]);
  }
  b.AddClass(t);
  ASSERT_TRUE(Load(b)) << LogText();
  for (std::uint32_t slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(frames[slot]);
    auto thread = Spawn("T");
    ASSERT_TRUE(thread->CallFunction(static_cast<std::int32_t>(slot)));
    EXPECT_EQ(I(thread, 4), 42);
    EXPECT_EQ(I(thread, 8), -35);
    EXPECT_EQ(thread->stack->Top(), 0u);
    EXPECT_EQ(thread->depth, 0u);
  }
}

// fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2), recursively through own calls.
TEST_F(CallTest, RecursionAcrossStackChunks) {
  const std::uint32_t argBytes = 8;  // result pointer, n
  ClassDesc t;
  t.name = "T";
  t.dataSize = 16;
  std::uint32_t run = b.code.Here();
  b.code.CallOwn(1, {{Imm(20)}}, Self(4));
  b.code.Return(0);
  std::uint32_t fib = b.code.Here();
  Label recurse = b.code.NewLabel();
  b.code.Emit(Op::ILt, Frame(8), Assembler::ArgFromEnd(1), Imm(2));
  b.code.JumpIfFalse(Frame(8), recurse);
  b.code.Emit(Op::Move, Assembler::Result(argBytes), Assembler::ArgFromEnd(1));
  b.code.Return(argBytes);
  b.code.Bind(recurse);
  b.code.Emit(Op::ISub, Frame(8), Assembler::ArgFromEnd(1), Imm(1));
  b.code.CallOwn(1, {{Frame(8)}}, Frame(12));
  b.code.Emit(Op::ISub, Frame(8), Assembler::ArgFromEnd(1), Imm(2));
  b.code.CallOwn(1, {{Frame(8)}}, Frame(16));
  b.code.Emit(Op::IAdd, Assembler::Result(argBytes), Frame(12), Frame(16));
  b.code.Return(argBytes);
  t.AddFunc("Run", 0, run, 8);
  t.AddFunc("Fib", 1, fib, 20);
  b.AddClass(t);
  auto thread = LoadAndRun();
  EXPECT_EQ(I(thread, 4), 6765);
  EXPECT_EQ(thread->stack->Top(), 0u);
}

// sum(n) = n == 0 ? 0 : n + sum(n - 1), 1000 levels deep: chunks grow to
// their largest size and calls and returns cross many chunk boundaries.
TEST_F(CallTest, DeepRecursionThroughGrowingChunks) {
  const std::uint32_t argBytes = 8;  // result pointer, n
  ClassDesc t;
  t.name = "T";
  t.dataSize = 16;
  std::uint32_t run = b.code.Here();
  b.code.CallOwn(1, {{Imm(1000)}}, Self(4));
  b.code.Return(0);
  std::uint32_t sum = b.code.Here();
  Label recurse = b.code.NewLabel();
  b.code.JumpIfTrue(Assembler::ArgFromEnd(1), recurse);
  b.code.Emit(Op::Move, Assembler::Result(argBytes), Imm(0));
  b.code.Return(argBytes);
  b.code.Bind(recurse);
  b.code.Emit(Op::ISub, Frame(8), Assembler::ArgFromEnd(1), Imm(1));
  b.code.CallOwn(1, {{Frame(8)}}, Frame(12));
  b.code.Emit(Op::IAdd, Assembler::Result(argBytes), Frame(12), Assembler::ArgFromEnd(1));
  b.code.Return(argBytes);
  t.AddFunc("Run", 0, run, 8);
  t.AddFunc("Sum", 1, sum, 16);
  b.AddClass(t);
  auto thread = LoadAndRun();
  EXPECT_EQ(I(thread, 4), 500500);
  EXPECT_EQ(thread->stack->Top(), 0u);
  EXPECT_EQ(thread->depth, 0u);
}

std::uint32_t nativeCalls = 0;
std::int32_t nativeSeen[3];

// Native 60: (int a, float b, int c) -> int a * 100 + c, records what it read.
std::uint32_t TestNative(KThread* t, KObject*) {
  ++nativeCalls;
  nativeSeen[0] = ArgInt(t->NativeArg(3));
  nativeSeen[1] = static_cast<std::int32_t>(ArgFloat(t->NativeArg(2)));
  nativeSeen[2] = ArgInt(t->NativeArg(1));
  SetResultInt(t->NativeArg(4), nativeSeen[0] * 100 + nativeSeen[2]);
  return 16;
}

TEST_F(CallTest, NativeCallsReadArgumentsAndPopWhatTheyReturn) {
  AddClass("T", 32, 16);
  b.code.CallNative(60, {{Imm(7)}, {ImmF(2.5f)}, {Imm(9)}}, Self(4));
  b.code.CallNative(1, {{Imm(5)}});  // native 1 pops nothing: its argument stays
  b.code.Emit(Op::Move, Self(8), Top(-4));
  b.code.Emit(Op::StackPop, Imm(4));
  b.code.Return(0);
  ASSERT_TRUE(Load(b));
  ASSERT_TRUE(RegisterNative(60, TestNative));
  nativeCalls = 0;
  auto t = Spawn("T");
  ASSERT_TRUE(t->CallFunction(0));
  EXPECT_EQ(nativeCalls, 1u);
  EXPECT_EQ(nativeSeen[0], 7);
  EXPECT_EQ(nativeSeen[1], 2);
  EXPECT_EQ(nativeSeen[2], 9);
  EXPECT_EQ(I(t, 4), 709);
  EXPECT_EQ(I(t, 8), 5);
  EXPECT_EQ(t->stack->Top(), 0u);
}

// A state that calls an unbound native: the tick logs the exception and
// halts that thread only.
TEST_F(CallTest, UnresolvedNativeHaltsOnlyItsThread) {
  ClassDesc bad;
  bad.name = "Bad";
  bad.AddState(StateDesc{"S", 1, b.code.Here(), 8, {}});
  bad.initialState = 1;
  b.code.CallNative(57);
  b.code.Return(0);
  b.AddClass(bad);
  ClassDesc good;
  good.name = "Good";
  good.dataSize = 8;
  good.AddState(StateDesc{"S", 1, b.code.Here(), 0, {}});
  good.initialState = 1;
  b.code.Emit(Op::IAdd, Self(4), Self(4), Imm(1));
  b.code.Wait(ImmF(0));
  b.code.Return(0);
  b.AddClass(good);
  ASSERT_TRUE(Load(b));
  auto badThread = Spawn("Bad");
  auto goodThread = Spawn("Good");
  KThread::Tick(badThread.Get(), 0.1f);
  KThread::Tick(goodThread.Get(), 0.1f);
  EXPECT_TRUE(badThread->halted);
  EXPECT_FALSE(goodThread->halted);
  EXPECT_EQ(I(goodThread, 4), 1);
  EXPECT_NE(LogText().find("KThread::RunVM: Unresolved external function 57.\n"), std::string::npos);
  // A halted thread is never ticked again; nothing changes, not even the program's time word.
  StoreWord(program.programThread->instance, 0.0f);
  KThread::Tick(badThread.Get(), 0.5f);
  EXPECT_EQ(FloatAt(program.programThread->instance), 0.0f);
  KThread::Tick(goodThread.Get(), 0.25f);
  EXPECT_EQ(FloatAt(program.programThread->instance), 0.25f);
}

// isl_callind: a function of another object runs on the caller's stack.
TEST_F(CallTest, IndirectCallRunsOnTheTargetsInstance) {
  const std::uint32_t argBytes = 8;
  ClassDesc target;
  target.name = "Target";
  target.dataSize = 16;
  std::uint32_t bump = b.code.Here();
  b.code.Emit(Op::IAdd, Self(4), Self(4), Assembler::ArgFromEnd(1));
  b.code.Emit(Op::Move, Assembler::Result(argBytes), Self(4));
  b.code.Return(argBytes);
  target.AddFunc("Bump", 2, bump);
  b.AddClass(target);
  ClassDesc caller;
  caller.name = "Caller";
  caller.dataSize = 16;
  caller.AddVar({"other", TObject});  // offset 4
  std::uint32_t run = b.code.Here();
  b.code.CallIndirect(Self(4), 2, {{Imm(5)}}, Self(8));
  b.code.CallIndirect(Self(4), 2, {{Imm(6)}}, Self(12));
  b.code.Return(0);
  caller.AddFunc("Run", 0, run, 8);
  b.AddClass(caller);
  ASSERT_TRUE(Load(b));
  auto targetThread = Spawn("Target");
  auto callerThread = Spawn("Caller");
  StoreWord<ScriptWord>(callerThread->instance + 4, ToScript(targetThread->instance));
  ASSERT_TRUE(callerThread->CallFunction(0));
  EXPECT_EQ(I(targetThread, 4), 11);
  EXPECT_EQ(I(callerThread, 8), 5);
  EXPECT_EQ(I(callerThread, 12), 11);
  EXPECT_EQ(targetThread->stack, &targetThread->ownStack);
  EXPECT_EQ(targetThread->depth, 0u);
  EXPECT_EQ(callerThread->stack->Top(), 0u);
  StoreWord<ScriptWord>(callerThread->instance + 4, 0);
}

TEST_F(CallTest, IndirectCallThroughNullOrSuspendedReferenceThrows) {
  ClassDesc target;
  target.name = "Target";
  std::uint32_t f = b.code.Here();
  b.code.Return(0);
  target.AddFunc("F", 0, f);
  b.AddClass(target);
  ClassDesc caller;
  caller.name = "Caller";
  caller.dataSize = 8;
  std::uint32_t run = b.code.Here();
  b.code.CallIndirect(Self(4), 0);
  b.code.Return(0);
  caller.AddFunc("Run", 0, run);
  b.AddClass(caller);
  ASSERT_TRUE(Load(b));
  auto callerThread = Spawn("Caller");
  try {
    callerThread->CallFunction(0);
    ADD_FAILURE() << "no exception";
  } catch (const KUnknownPtr<Managed>::NullReferenceException& e) {
    EXPECT_STREQ(e.GetMessage().c_str(),
                 "KThread::RunVM( isl_callind ): indirect call using NULL reference: Null reference");
  }
  auto targetThread = Spawn("Target");
  targetThread->RunExitAndSuspend();
  callerThread = Spawn("Caller");
  StoreWord<ScriptWord>(callerThread->instance + 4, ToScript(targetThread->instance));
  try {
    callerThread->CallFunction(0);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.GetMessage().c_str(),
                 "KThread::RunVM( isl_callind ): indirect call using reference to suspended object: Null reference");
  }
}

// Depth 40 of own calls, then an indirect call at the bottom: the callee's
// return must come back to the indirect call at any depth, and each level
// must return exactly once.
TEST_F(CallTest, FramesEnteredFromNativeCodeAreKnownAtAnyDepth) {
  ClassDesc target;
  target.name = "Target";
  target.dataSize = 8;
  std::uint32_t touch = b.code.Here();
  b.code.Emit(Op::IAdd, Self(4), Self(4), Imm(1));
  b.code.Return(0);
  target.AddFunc("Touch", 0, touch);
  b.AddClass(target);
  ClassDesc deep;
  deep.name = "Deep";
  deep.dataSize = 16;  // other at 4, levels left at 8, returns counted at 12
  std::uint32_t dive = b.code.Here();
  Label bottom = b.code.NewLabel(), out = b.code.NewLabel();
  b.code.Emit(Op::ILe, Frame(8), Self(8), Imm(0));
  b.code.JumpIfTrue(Frame(8), bottom);
  b.code.Emit(Op::ISub, Self(8), Self(8), Imm(1));
  b.code.CallOwn(0);
  b.code.Jump(out);
  b.code.Bind(bottom);
  b.code.CallIndirect(Self(4), 0);
  b.code.Bind(out);
  b.code.Emit(Op::IAdd, Self(12), Self(12), Imm(1));
  b.code.Return(0);
  deep.AddFunc("Dive", 0, dive, 12);
  b.AddClass(deep);
  ASSERT_TRUE(Load(b));
  auto targetThread = Spawn("Target");
  auto deepThread = Spawn("Deep");
  StoreWord<ScriptWord>(deepThread->instance + 4, ToScript(targetThread->instance));
  StoreWord<std::int32_t>(deepThread->instance + 8, 40);
  ASSERT_TRUE(deepThread->CallFunction(0));
  EXPECT_EQ(I(targetThread, 4), 1);
  EXPECT_EQ(I(deepThread, 12), 41);
  EXPECT_EQ(deepThread->depth, 0u);
  EXPECT_EQ(deepThread->stack->Top(), 0u);
  StoreWord<ScriptWord>(deepThread->instance + 4, 0);
}

TEST_F(CallTest, PushArgsFormats) {
  const std::uint32_t argBytes = 4 + 4 + 4 + 4 + 8 + 12 + 16;  // b i f o v2 v3 v4
  ClassDesc t;
  t.name = "T";
  t.dataSize = 64;
  std::uint32_t f = b.code.Here();
  std::int32_t at = -static_cast<std::int32_t>(argBytes);
  b.code.Emit(Op::Move, Self(4), Frame(at));
  b.code.Emit(Op::Move, Self(8), Frame(at + 4));
  b.code.Emit(Op::Move, Self(12), Frame(at + 8));
  b.code.Emit(Op::Move, Self(16), Frame(at + 12));
  b.code.Emit(Op::V2Move, Self(20), Frame(at + 16));
  b.code.Emit(Op::V3Move, Self(28), Frame(at + 24));
  b.code.Emit(Op::V4Move, Self(40), Frame(at + 36));
  b.code.Emit(Op::ReleaseRef, Frame(at + 12));
  b.code.Return(argBytes);
  t.AddFunc("Take", 0, f);
  b.AddClass(t);
  ASSERT_TRUE(Load(b));
  auto thread = Spawn("T");
  auto other = Spawn("T");
  const float v2[2] = {1, 2}, v3[3] = {3, 4, 5}, v4[4] = {6, 7, 8, 9};
  std::int32_t before = other->RefCount();
  KThread::PushArgs(thread.Get(), "%b %i%f%o%v2%v3%v4", 1, -5, 0.5, other->instance, v2, v3, v4);
  EXPECT_EQ(other->RefCount(), before + 1);
  ASSERT_TRUE(thread->CallFunction(0));
  EXPECT_EQ(other->RefCount(), before);
  EXPECT_EQ(I(thread, 4), 1);
  EXPECT_EQ(I(thread, 8), -5);
  EXPECT_EQ(F(thread, 12), 0.5f);
  EXPECT_EQ(static_cast<ScriptWord>(I(thread, 16)), ToScript(other->instance));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(F(thread, 20 + 4 * i), static_cast<float>(i + 1)) << i;
  EXPECT_EQ(thread->stack->Top(), 0u);
  // Any other character ends the list.
  KThread::PushArgs(thread.Get(), "%i x%i", 1, 2);
  EXPECT_EQ(thread->stack->Top(), 4u);
  thread->stack->Pop(4);
  StoreWord<ScriptWord>(thread->instance + 16, 0);
}

}  // namespace
}  // namespace script_test
