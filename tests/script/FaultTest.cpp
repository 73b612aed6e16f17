// Faults found while a thread runs end its tick: the thread halts for good and
// the message is logged with a full stop; nothing else is harmed.
#include <functional>

#include "VmTestSupport.h"

namespace script_test {
namespace {

class FaultTest : public VmTest {};

TEST_F(FaultTest, RuntimeFaultsHaltTheThread) {
  struct Case {
    const char* name;
    std::function<void(ProgramBuilder&)> code;  // the state's code, frame of 16 bytes
    const char* message;
    int ticks = 1;  // the tick that meets the fault
  };
  const Case cases[] = {
      {"indirect through null",
       [](ProgramBuilder& b) { b.code.Emit(Op::Move, Self(4), Ind(Frame(0))); },
       "KThread::RunVM: Access through a null address.\n"},
      {"indirect outside the arena",
       [](ProgramBuilder& b) {
         b.code.Emit(Op::Move, Frame(0), Imm(-16));
         b.code.Emit(Op::Move, Self(4), Ind(Frame(0)));
       },
       "KThread::RunVM: Access outside script memory.\n"},
      {"indirect at an array's count word",
       [](ProgramBuilder& b) {
         b.code.Emit(Op::ArrayResize, Self(4), Imm(2), Imm(4));
         b.code.Emit(Op::ISub, Frame(0), Self(4), Imm(4));
         b.code.Emit(Op::Move, Ind(Frame(0)), Imm(1000000));
       },
       "KThread::RunVM: Access outside script memory.\n"},
      {"indirect into a released array",
       [](ProgramBuilder& b) {
         b.code.Emit(Op::ArrayResize, Self(4), Imm(2), Imm(4));
         b.code.Emit(Op::Move, Frame(0), Self(4));
         b.code.Emit(Op::ArrayResize, Self(4), Imm(0), Imm(4));
         b.code.Emit(Op::Move, Self(8), Ind(Frame(0)));
       },
       "KThread::RunVM: Access outside script memory.\n"},
      {"vector reaching past an array's last element",
       [](ProgramBuilder& b) {
         b.code.Emit(Op::ArrayResize, Self(4), Imm(3), Imm(4));
         b.code.Emit(Op::IAdd, Frame(0), Self(4), Imm(4));
         b.code.Emit(Op::V2Move, Frame(4), Ind(Frame(0)));  // elements 1 and 2: fine
         b.code.Emit(Op::V3Move, Frame(4), Ind(Frame(0)));  // one past the last
       },
       "KThread::RunVM: Access outside script memory.\n"},
      {"result through null",
       [](ProgramBuilder& b) { b.code.Emit(Op::IAdd, Ind(Frame(0)), Frame(4), Imm(1)); },
       "KThread::RunVM: Access through a null address.\n"},
      {"write into the code",
       [](ProgramBuilder& b) {
         b.code.Emit(Op::AddressOf, Frame(0), Imm(5));
         b.code.Emit(Op::Move, Ind(Frame(0)), Imm(6));
       },
       "KThread::RunVM: Write into the code.\n"},
      {"frame operand past the stack",
       [](ProgramBuilder& b) { b.code.Emit(Op::Move, Self(4), Frame(4096)); },
       "KThread::RunVM: Stack operand out of range.\n"},
      {"string assign to a null holder",
       [](ProgramBuilder& b) { b.code.Emit(Op::StringAssign, Self(4), Imm(static_cast<std::int32_t>(b.String("x")))); },
       "KThread::RunVM: String operation on a null string.\n"},
      {"string operand that is no holder",
       [](ProgramBuilder& b) {
         b.code.Emit(Op::AddressOf, Self(4), Self(8));
         b.code.Emit(Op::StringEq, Self(8), Self(4), Self(4));
       },
       "KThread::RunVM: Invalid string.\n"},
      {"huge array", [](ProgramBuilder& b) { b.code.Emit(Op::ArrayResize, Self(4), Imm(0x7FFFFFFF), Imm(16)); },
       "KThread::RunVM: Array resize refused.\n"},
      {"reference that is no object",
       [](ProgramBuilder& b) {
         b.code.Emit(Op::AddressOf, Self(4), Self(8));
         b.code.Emit(Op::AssignRef, Self(12), Self(4));
       },
       "KThread::RunVM: Invalid object reference.\n"},
      {"undefined function slot", [](ProgramBuilder& b) { b.code.CallOwn(7); },
       "KThread::RunVM: Call of an undefined function slot.\n"},
      {"undefined state", [](ProgramBuilder& b) { b.code.Emit(Op::GotoState, Imm(9)); },
       "KThread::GotoState: Undefined state slot.\n", 2},
      {"endless recursion", [](ProgramBuilder& b) { b.code.CallOwn(0); },
       "KScriptStack::Reserve: Stack overflow.\n"},
      {"native result through null",
       [](ProgramBuilder& b) {
         b.code.Emit(Op::StackReserve, Imm(8));
         b.code.Emit(Op::StackGrow, Imm(8));
         b.code.Emit(Op::Move, Top(-4), Imm(3));  // the result pointer at Top(-8) stays 0
         b.code.Emit(Op::CallNative, Imm(40));
       },
       "KThread::RunVM: Access through a null address.\n"},
      {"unresolved native", [](ProgramBuilder& b) { b.code.CallNative(57); },
       "KThread::RunVM: Unresolved external function 57.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    program.Reset();
    b = ProgramBuilder();
    AddStateClass("T", 16, 16);
    c.code(b);
    b.code.Return(0);  // a state that got past the fault ends without halting
    // Function 0 recurses for ever.
    b.classes.back().AddFunc("Forever", 0, b.code.Here(), 64);
    b.code.CallOwn(0);
    b.code.Return(0);
    ASSERT_TRUE(Load(b)) << Disassemble(b.code.Code());
    auto t = Spawn("T");
    std::size_t before = LogText().size();
    for (int tick = 0; tick < c.ticks; ++tick) KThread::Tick(t.Get(), 0.1f);
    EXPECT_TRUE(t->halted);
    EXPECT_EQ(LogText().substr(before), c.message);
    KThread::Tick(t.Get(), 0.1f);  // never ticked again
    EXPECT_EQ(LogText().substr(before), c.message);
  }
}

#if KSCRIPT_STEP_BUDGET
// Fuzzing builds bound every input by a step budget. Zeroing a large frame is
// work a single call step does not pay for: calls between functions with
// megabyte frames must run out of budget after a few dozen calls, not after
// half the budget's count of steps.
TEST_F(FaultTest, LargeFramesSpendTheStepBudget) {
  constexpr std::int64_t kBudget = 1000;
  constexpr std::uint32_t kMiB = 1u << 20;
  struct Case {
    const char* name;
    std::uint32_t calleeFrame;
    std::int32_t mostCalls;  // each call pays 1 step plus 1 per 64 KiB it zeroes
  };
  const Case cases[] = {
      {"1 MiB frames", kMiB, static_cast<std::int32_t>(kBudget / (1 + 16))},
      {"4 MiB less the caller", 4 * kMiB - 4096, static_cast<std::int32_t>(kBudget / (1 + 63))},
      // Small frames still cost only the call: the loop runs about budget / 2 times.
      {"small frames", 64, static_cast<std::int32_t>(kBudget / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b = ProgramBuilder();
    ClassDesc t;
    t.name = "T";
    t.dataSize = 16;
    // Spin calls Big for ever; Big counts its entries in the instance.
    t.AddFunc("Spin", 0, b.code.Here(), 64);
    Label top = b.code.NewLabel();
    b.code.Bind(top);
    b.code.CallOwn(1);
    b.code.Jump(top);
    t.AddFunc("Big", 1, b.code.Here(), c.calleeFrame);
    b.code.Emit(Op::IAdd, Self(4), Self(4), Imm(1));
    b.code.Return(0);
    b.AddClass(t);
    ASSERT_TRUE(Load(b)) << LogText() << Disassemble(b.code.Code());
    auto thread = Spawn("T");
    ASSERT_TRUE(thread);
    const std::int64_t saved = stepBudget;
    stepBudget = kBudget;
    try {
      thread->CallFunction(0);
      ADD_FAILURE() << "the endless loop returned";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.GetMessage().c_str(), "KThread::RunVM: Step budget spent");
    }
    stepBudget = saved;
    const std::int32_t calls = I(thread, 4);
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, c.mostCalls);
    if (c.calleeFrame < 65536) EXPECT_GE(calls, c.mostCalls - 2);
    thread = {};
    ShutdownScripts();
    program.Reset();
  }
}
#endif

}  // namespace
}  // namespace script_test
