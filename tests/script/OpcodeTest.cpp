/*
 * Runs single instructions through the interpreter and compares the words they leave behind. A
 * test emits code for a class "T", with a separate result slot per case so that one run covers a
 * whole table, then loads the program, runs it and reads the slots back in the order in which they
 * were written. Emitting loop and checking loop must therefore step through the offsets in the
 * same way. Where a jump is tested, a second slot records the path: 1 when execution fell through,
 * 2 when the jump was taken.
 */
#include <climits>

#include "VmTestSupport.h"

namespace script_test {
namespace {

class OpcodeTest : public VmTest {};

// Values are 32-bit words. Cases on floats pass the bit pattern of the number, and operations with
// one operand leave z at 0.
struct IntCase {
  Op op;
  std::int32_t y, z, expected;
};

// Integer, logical and bitwise operations on immediates, each writing its own slot.
TEST_F(OpcodeTest, IntegerOperations) {
  // Logical operations treat any non-zero word as true and store exactly 0 or 1: 5 xor 3 is 0
  // because both are true. 65536 * 65536 is 2 to the power of 32, of which the low 32 bits are 0.
  // Shift counts use their low five bits, so shifting by 33 shifts by 1.
  const IntCase cases[] = {
      {Op::Move, 7, 0, 7},
      {Op::IAdd, 5, -9, -4},
      {Op::IAdd, INT_MAX, 1, INT_MIN},  // wraps
      {Op::ISub, 5, 9, -4},
      {Op::IMul, -6, 7, -42},
      {Op::IMul, 65536, 65536, 0},
      {Op::IDiv, -7, 2, -3},  // toward zero
      {Op::IDiv, 7, -2, -3},
      {Op::IRem, -7, 2, -1},  // sign of Y
      {Op::IRem, 7, -2, 1},
      {Op::INeg, 5, 0, -5},
      {Op::INeg, INT_MIN, 0, INT_MIN},
      {Op::IEq, 3, 3, 1},
      {Op::IEq, 3, 4, 0},
      {Op::INe, 3, 4, 1},
      {Op::IGt, -1, -2, 1},
      {Op::IGt, 2, 2, 0},
      {Op::ILt, -2, -1, 1},
      {Op::IGe, 2, 2, 1},
      {Op::ILe, 3, 2, 0},
      {Op::LAnd, 5, -1, 1},
      {Op::LAnd, 5, 0, 0},
      {Op::LXor, 5, 3, 0},
      {Op::LXor, 0, 3, 1},
      {Op::LOr, 0, 0, 0},
      {Op::LOr, 0, 9, 1},
      {Op::LNot, 0, 0, 1},
      {Op::LNot, 9, 0, 0},
      {Op::BAnd, 0x0F0F, 0x00FF, 0x000F},
      {Op::BXor, 0x0F0F, 0x00FF, 0x0FF0},
      {Op::BOr, 0x0F00, 0x00F0, 0x0FF0},
      {Op::BNot, 0, 0, -1},
      {Op::Shr, -16, 2, -4},  // arithmetic
      {Op::Shr, 16, 33, 8},   // by 33 mod 32
      {Op::Shl, 1, 33, 2},
      {Op::Shl, 3, 4, 48},
      {Op::FToI, std::bit_cast<std::int32_t>(-2.75f), 0, -2},
      {Op::FToI, std::bit_cast<std::int32_t>(2.75f), 0, 2},
      {Op::IToF, -3, 0, std::bit_cast<std::int32_t>(-3.0f)},
  };
  AddClass("T", 4 + 4 * std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    b.code.Emit(cases[i].op, Self(static_cast<std::int32_t>(4 + 4 * i)), Imm(cases[i].y), Imm(cases[i].z));
  b.code.Return(0);
  auto t = LoadAndRun();
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(I(t, static_cast<std::uint32_t>(4 + 4 * i)), cases[i].expected)
        << Info(cases[i].op).mnemonic << " " << cases[i].y << ", " << cases[i].z;
}

// A comparison followed by a conditional jump on its result: the result is
// stored and the jump goes where the stored value says.
TEST_F(OpcodeTest, ComparisonThenConditionalJump) {
  const float nan = std::nanf("");
  struct Case {
    Op compare;
    Operand y, z;
    bool jumpIfTrue;
    std::int32_t result;
    bool taken;
  };
  // The NaN cases would catch an interpreter that joins a comparison with its jump by turning the
  // comparison round. 1.5 <= NaN is false, so a jump on false is taken; testing 1.5 > NaN instead
  // would also be false, and the jump would be lost.
  const Case cases[] = {
      {Op::ILt, Imm(1), Imm(2), true, 1, true},       {Op::ILt, Imm(2), Imm(1), true, 0, false},
      {Op::IGe, Imm(2), Imm(2), false, 1, false},     {Op::INe, Imm(5), Imm(5), false, 0, true},
      {Op::FEq, ImmF(nan), ImmF(nan), true, 0, false}, {Op::FNe, ImmF(nan), ImmF(nan), false, 1, false},
      {Op::FLe, ImmF(1.5f), ImmF(nan), false, 0, true}, {Op::FGt, ImmF(2.0f), ImmF(1.0f), true, 1, true},
  };
  // Two words for each case: the result of the comparison at the even step, the path marker 4
  // bytes after it.
  AddClass("T", 4 + 8 * std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    auto at = static_cast<std::int32_t>(4 + 8 * i);
    Label taken = b.code.NewLabel(), done = b.code.NewLabel();
    b.code.Emit(c.compare, Self(at), c.y, c.z);
    if (c.jumpIfTrue)
      b.code.JumpIfTrue(Self(at), taken);
    else
      b.code.JumpIfFalse(Self(at), taken);
    // Reached when the jump is not taken. The jump to done is needed, or the marker would be
    // overwritten with 2.
    b.code.Emit(Op::Move, Self(at + 4), Imm(1));
    b.code.Jump(done);
    b.code.Bind(taken);
    b.code.Emit(Op::Move, Self(at + 4), Imm(2));
    b.code.Bind(done);
  }
  b.code.Return(0);
  auto t = LoadAndRun();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto at = static_cast<std::uint32_t>(4 + 8 * i);
    EXPECT_EQ(I(t, at), cases[i].result) << i;
    EXPECT_EQ(I(t, at + 4), cases[i].taken ? 2 : 1) << i;
  }
}

// The same operations on frame locals, with each pair of operand kinds
// (frame/frame, frame/immediate, immediate/frame) and both conditional jumps:
// the interpreter runs these through forms of their own.
TEST_F(OpcodeTest, FrameLocalOperandKinds) {
  // The cases hold integers, so floats go in and are compared as bit patterns. The values chosen
  // have exact results, which makes comparing bits possible.
  const auto f = [](float v) { return std::bit_cast<std::int32_t>(v); };
  const IntCase cases[] = {
      {Op::IAdd, 5, -9, -4},        {Op::ISub, 5, 9, -4},         {Op::IMul, -6, 7, -42},
      {Op::FAdd, f(1.5f), f(2.0f), f(3.5f)}, {Op::FSub, f(1.5f), f(2.0f), f(-0.5f)},
      {Op::FMul, f(1.5f), f(-2.0f), f(-3.0f)}, {Op::FDiv, f(3.0f), f(-2.0f), f(-1.5f)},
      {Op::IEq, 3, 3, 1},           {Op::INe, 3, 3, 0},           {Op::IGt, -1, -2, 1},
      {Op::ILt, 2, -2, 0},          {Op::IGe, 2, 2, 1},           {Op::ILe, 3, 2, 0},
      {Op::FEq, f(1.0f), f(1.0f), 1}, {Op::FNe, f(1.0f), f(2.0f), 1}, {Op::FGt, f(1.0f), f(2.0f), 0},
      {Op::FLt, f(-1.0f), f(2.0f), 1}, {Op::FGe, f(2.0f), f(2.0f), 1}, {Op::FLe, f(3.0f), f(2.0f), 0},
      {Op::Move, 7, 0, 7},
  };
  constexpr int kKinds = 3, kJumps = 2;
  constexpr std::int32_t kY = 8, kZ = 12, kX = 16;
  // Twenty cases, three kinds and two jumps at 8 bytes each, plus the first word, give 4 + 8 * 3 *
  // 2 * 20 = 964 bytes. The frame of 20 just holds the result word at 16.
  AddClass("T", 4 + 8 * kKinds * kJumps * std::size(cases), 20);
  std::int32_t at = 4;
  for (const IntCase& c : cases) {
    for (int kind = 0; kind < kKinds; ++kind)
      for (int jump = 0; jump < kJumps; ++jump, at += 8) {
        // Both locals are loaded for each round, even when one of them is replaced by an immediate
        // below, so all rounds have the same shape.
        b.code.Emit(Op::Move, Frame(kY), Imm(c.y));
        b.code.Emit(Op::Move, Frame(kZ), Imm(c.z));
        // Kind 0 reads both from the frame, kind 1 takes z as an immediate and kind 2 takes y.
        Operand y = kind == 2 ? Imm(c.y) : Frame(kY), z = kind == 1 ? Imm(c.z) : Frame(kZ);
        b.code.Emit(c.op, Frame(kX), y, z);
        Label taken = b.code.NewLabel(), done = b.code.NewLabel();
        if (jump == 0)
          b.code.JumpIfFalse(Frame(kX), taken);
        else
          b.code.JumpIfTrue(Frame(kX), taken);
        b.code.Emit(Op::Move, Self(at + 4), Imm(1));
        b.code.Jump(done);
        b.code.Bind(taken);
        b.code.Emit(Op::Move, Self(at + 4), Imm(2));
        b.code.Bind(done);
        // The result is copied out after the jump has been decided. A copy between the operation
        // and the jump would separate the two, and their combined form would not be tested.
        b.code.Emit(Op::Move, Self(at), Frame(kX));
      }
  }
  b.code.Return(0);
  auto t = LoadAndRun();
  // Starts over at the first slot; the loops below have to keep the nesting of those above.
  at = 4;
  for (const IntCase& c : cases)
    for (int kind = 0; kind < kKinds; ++kind)
      for (int jump = 0; jump < kJumps; ++jump, at += 8) {
        auto u = static_cast<std::uint32_t>(at);
        EXPECT_EQ(I(t, u), c.expected) << Info(c.op).mnemonic << " kind " << kind;
        // The jump tests the stored word: taken on zero (jumpf) or non-zero (jumpt).
        bool taken = jump == 0 ? c.expected == 0 : c.expected != 0;
        EXPECT_EQ(I(t, u + 4), taken ? 2 : 1) << Info(c.op).mnemonic << " kind " << kind << " jump " << jump;
      }
}

TEST_F(OpcodeTest, DivisionFaultsGiveZeroAndLogOnce) {
  AddClass("T");
  // The 99 shows that the fault really writes a 0, rather than leaving alone a slot that was 0
  // before.
  b.code.Emit(Op::Move, Self(4), Imm(99));
  b.code.Emit(Op::IDiv, Self(4), Imm(5), Imm(0));
  b.code.Emit(Op::Move, Self(8), Imm(99));
  b.code.Emit(Op::IRem, Self(8), Imm(5), Imm(0));
  b.code.Emit(Op::Move, Self(12), Imm(99));
  // INT_MIN / -1 would be 2147483648, one more than an int can hold. The remainder below fails for
  // the same reason, as on x86 both come from one instruction.
  b.code.Emit(Op::IDiv, Self(12), Imm(INT_MIN), Imm(-1));
  b.code.Emit(Op::Move, Self(16), Imm(99));
  b.code.Emit(Op::IRem, Self(16), Imm(INT_MIN), Imm(-1));
  b.code.Return(0);
  auto t = LoadAndRun();
  for (std::uint32_t at : {4u, 8u, 12u, 16u}) EXPECT_EQ(I(t, at), 0) << at;
  std::string log = LogText();
  const std::string line = "KThread::RunVM(): Integer division by zero or overflow; the result is 0.\n";
  // Four faults, one line: it is logged once per process, and no other test divides by zero.
  EXPECT_NE(log.find(line), std::string::npos);
  // The first and the last place where the line is found are the same, so it occurs once.
  EXPECT_EQ(log.find(line), log.rfind(line));
}

struct FloatCase {
  Op op;
  float y, z, expected;
};

TEST_F(OpcodeTest, FloatOperations) {
  const float nan = std::nanf("");
  // Operands and results are exact in binary, 1.5 + 2.25 = 3.75 for example, so they can be
  // compared without a tolerance.
  const FloatCase cases[] = {
      {Op::FAdd, 1.5f, 2.25f, 3.75f},
      {Op::FSub, 1.5f, 2.25f, -0.75f},
      {Op::FMul, 1.5f, -2.0f, -3.0f},
      {Op::FDiv, 1.0f, 4.0f, 0.25f},
      {Op::FNeg, 2.5f, 0, -2.5f},
  };
  // With a NaN on either side just "not equal" is true. The expected 0 or 1 is held as a float
  // here, but the instruction stores an integer, which is why the check converts it.
  const FloatCase comparisons[] = {
      {Op::FEq, 1.0f, 1.0f, 1},  {Op::FEq, nan, nan, 0},    {Op::FNe, nan, nan, 1},  {Op::FNe, 1.0f, 1.0f, 0},
      {Op::FGt, 2.0f, 1.0f, 1},  {Op::FGt, nan, 1.0f, 0},   {Op::FLt, 1.0f, 2.0f, 1}, {Op::FLt, 1.0f, nan, 0},
      {Op::FGe, 2.0f, 2.0f, 1},  {Op::FGe, nan, 2.0f, 0},   {Op::FLe, 3.0f, 2.0f, 0}, {Op::FLe, 2.0f, nan, 0},
  };
  AddClass("T", 4 + 4 * (std::size(cases) + std::size(comparisons)));
  std::int32_t at = 4;
  for (const FloatCase& c : cases) {
    b.code.Emit(c.op, Self(at), ImmF(c.y), ImmF(c.z));
    at += 4;
  }
  for (const FloatCase& c : comparisons) {
    b.code.Emit(c.op, Self(at), ImmF(c.y), ImmF(c.z));
    at += 4;
  }
  b.code.Return(0);
  auto t = LoadAndRun();
  std::uint32_t off = 4;
  for (const FloatCase& c : cases) {
    EXPECT_EQ(F(t, off), c.expected) << Info(c.op).mnemonic;
    off += 4;
  }
  for (const FloatCase& c : comparisons) {
    EXPECT_EQ(I(t, off), static_cast<std::int32_t>(c.expected)) << Info(c.op).mnemonic << " " << c.y << " " << c.z;
    off += 4;
  }
}

// Each vector operation of each width, checked per component against the
// formula of its row.
TEST_F(OpcodeTest, VectorOperations) {
  // Says where the operands come from: Binary takes B and C, Neg takes B alone, ScalarRight takes
  // B and s, ScalarLeft takes s and C, and Dot gives one number instead of a vector.
  enum Form { Binary, Neg, ScalarRight, ScalarLeft, Dot };
  struct Row {
    Op ops[3];  // vec2, vec3, vec4
    Form form;
    float (*fn)(float, float);
  };
  // Plain moves use the Neg form with a function that returns its argument, since they too read B
  // alone. Dot needs no function because its sum is worked out in the check.
  const Row rows[] = {
      {{Op::V2Add, Op::V3Add, Op::V4Add}, Binary, [](float a, float b) { return a + b; }},
      {{Op::V2Sub, Op::V3Sub, Op::V4Sub}, Binary, [](float a, float b) { return a - b; }},
      {{Op::V2Mul, Op::V3Mul, Op::V4Mul}, Binary, [](float a, float b) { return a * b; }},
      {{Op::V2Div, Op::V3Div, Op::V4Div}, Binary, [](float a, float b) { return a / b; }},
      {{Op::V2Neg, Op::V3Neg, Op::V4Neg}, Neg, [](float a, float) { return -a; }},
      {{Op::V2AddS, Op::V3AddS, Op::V4AddS}, ScalarRight, [](float a, float s) { return a + s; }},
      {{Op::V2MulS, Op::V3MulS, Op::V4MulS}, ScalarRight, [](float a, float s) { return a * s; }},
      {{Op::V2SubS, Op::V3SubS, Op::V4SubS}, ScalarRight, [](float a, float s) { return a - s; }},
      {{Op::V2DivS, Op::V3DivS, Op::V4DivS}, ScalarRight, [](float a, float s) { return a / s; }},
      {{Op::V2SSub, Op::V3SSub, Op::V4SSub}, ScalarLeft, [](float s, float c) { return s - c; }},
      {{Op::V2SDiv, Op::V3SDiv, Op::V4SDiv}, ScalarLeft, [](float s, float c) { return s / c; }},
      {{Op::V2Dot, Op::V3Dot, Op::V4Dot}, Dot, nullptr},
      {{Op::V2Move, Op::V3Move, Op::V4Move}, Neg, [](float a, float) { return a; }},
  };
  // Self layout: B at 4 (16 bytes), C at 20 (16 bytes), scalar s at 36, results from 40.
  const float B[4] = {1.5f, -2.0f, 3.25f, 8.0f};
  const float C[4] = {0.5f, 4.0f, -1.0f, 2.0f};
  const float s = 2.5f;
  // 16 bytes are kept for each result whatever its width, so that a write past a narrower vector
  // lands in a word that is checked.
  AddClass("T", 40 + 16 * 3 * std::size(rows) + 16);
  for (int i = 0; i < 4; ++i) {
    b.code.Emit(Op::Move, Self(4 + 4 * i), ImmF(B[i]));
    b.code.Emit(Op::Move, Self(20 + 4 * i), ImmF(C[i]));
  }
  b.code.Emit(Op::Move, Self(36), ImmF(s));
  std::int32_t out = 40;
  for (const Row& r : rows)
    for (int w = 0; w < 3; ++w, out += 16) {
      if (r.form == ScalarLeft)
        b.code.Emit(r.ops[w], Self(out), Self(36), Self(20));
      else if (r.form == ScalarRight)
        b.code.Emit(r.ops[w], Self(out), Self(4), Self(36));
      else
        b.code.Emit(r.ops[w], Self(out), Self(4), Self(20));
    }
  b.code.Return(0);
  auto t = LoadAndRun();
  std::uint32_t at = 40;
  for (const Row& r : rows)
    for (int w = 0; w < 3; ++w, at += 16) {
      int n = w + 2;
      SCOPED_TRACE(Info(r.ops[w]).mnemonic);
      if (r.form == Dot) {
        float sum = 0;
        // Width 2 gives 0.75 - 8 = -7.25, width 3 gives -10.5 and width 4 gives 5.5, all exact.
        for (int i = 0; i < n; ++i) sum += B[i] * C[i];
        EXPECT_EQ(F(t, at), sum);
        continue;
      }
      for (int i = 0; i < n; ++i) {
        float expected = r.form == Binary        ? r.fn(B[i], C[i])
                         : r.form == Neg         ? r.fn(B[i], 0)
                         : r.form == ScalarRight ? r.fn(B[i], s)
                                                 : r.fn(s, C[i]);
        EXPECT_EQ(F(t, at + 4 * i), expected) << "component " << i;
      }
      if (n < 4) {
        // Counts on the data of a new instance starting out as zero. For width 2 the word looked
        // at is the third one, at offset 8 of the result.
        EXPECT_EQ(I(t, at + 4 * n), 0) << "nothing past the vector";
      }
    }
}

TEST_F(OpcodeTest, CrossProduct) {
  AddClass("T");
  const float y[3] = {1, 2, 3}, z[3] = {4, 5, 6};
  for (int i = 0; i < 3; ++i) {
    b.code.Emit(Op::Move, Self(4 + 4 * i), ImmF(y[i]));
    b.code.Emit(Op::Move, Self(16 + 4 * i), ImmF(z[i]));
  }
  // The operands occupy bytes 4 to 15 and 16 to 27, and the result follows at 28 without
  // overlapping either.
  b.code.Emit(Op::V3Cross, Self(28), Self(4), Self(16));
  b.code.Return(0);
  auto t = LoadAndRun();
  // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4)
  EXPECT_EQ(F(t, 28), -3.0f);
  EXPECT_EQ(F(t, 32), 6.0f);
  EXPECT_EQ(F(t, 36), -3.0f);
}

// Every base and kind: global, self, frame, top, indirect through an
// address taken with "address of", and kind 3 read as kind 1.
TEST_F(OpcodeTest, OperandModes) {
  b.Program().dataSize = 16;
  AddClass("T", 64, 32);
  b.code.Emit(Op::Move, Global(8), Imm(11));
  b.code.Emit(Op::Move, Self(4), Global(8));                                   // 11
  b.code.Emit(Op::Move, Frame(8), Imm(22));
  b.code.Emit(Op::Move, Self(8), Frame(8));                                    // 22
  // Room is reserved before the top is moved. The 8 bytes grown here are popped again below, so
  // the stack is back at its old height before the function returns.
  b.code.Emit(Op::StackReserve, Imm(8));
  b.code.Emit(Op::StackGrow, Imm(8));
  // Offsets from the top are negative for words in use, and -4 is the last one.
  b.code.Emit(Op::Move, Top(-4), Imm(33));
  b.code.Emit(Op::Move, Self(12), Top(-4));                                    // 33
  b.code.Emit(Op::StackPop, Imm(8));
  // Frame 12 now holds the address of Self 40. The next two lines write and read through it, so 44
  // must turn up in both Self 40 and Self 16.
  b.code.Emit(Op::AddressOf, Frame(12), Self(40));
  b.code.Emit(Op::Move, Ind(Frame(12)), Imm(44));                              // Self 40 := 44
  b.code.Emit(Op::Move, Self(16), Ind(Frame(12)));                             // 44
  b.code.Emit(Op::Move, Raw(MakeMode(KindAddress3, BaseSelf), 20), Imm(55));  // Self 20 := 55
  b.code.Emit(Op::AddressOf, Frame(16), Imm(66));                             // address of an immediate
  b.code.Emit(Op::Move, Self(24), Ind(Frame(16)));                             // 66
  b.code.Return(0);
  auto t = LoadAndRun();
  EXPECT_EQ(I(t, 4), 11);
  // Global data is the instance of the program thread, so the value can be checked from outside as
  // well as through the copy in Self 4.
  EXPECT_EQ(IntAt(program.programThread->instance + 8), 11);
  EXPECT_EQ(I(t, 8), 22);
  EXPECT_EQ(I(t, 12), 33);
  EXPECT_EQ(I(t, 40), 44);
  EXPECT_EQ(I(t, 16), 44);
  EXPECT_EQ(I(t, 20), 55);
  EXPECT_EQ(I(t, 24), 66);
  EXPECT_EQ(I(t, 0), static_cast<std::int32_t>(ToScript(t->instance))) << "offset 0 refers to the instance";
}

TEST_F(OpcodeTest, JumpsAndUnknownOpcodes) {
  AddClass("T");
  Label skip = b.code.NewLabel(), loop = b.code.NewLabel(), done = b.code.NewLabel();
  b.code.Emit(Op::Jump, Imm(1));  // offset 1: no operation
  b.code.Emit(Op::Move, Self(4), Imm(1));
  b.code.Jump(skip);
  b.code.Emit(Op::Move, Self(4), Imm(2));  // skipped
  b.code.Bind(skip);
  // Count 0..5 in Self 8.
  b.code.Bind(loop);
  // Leaves the loop once Self 8 has reached 5. The second test, below 0, is never true, so its
  // jump on false always goes back and exercises a backward jump.
  b.code.Emit(Op::IGe, Frame(8), Self(8), Imm(5));
  b.code.JumpIfTrue(Frame(8), done);
  b.code.Emit(Op::IAdd, Self(8), Self(8), Imm(1));
  b.code.Emit(Op::ILt, Frame(8), Self(8), Imm(0));
  b.code.JumpIfFalse(Frame(8), loop);
  b.code.Bind(done);
  Instruction unknown;
  // Such opcodes get past the load and are reported only when they are reached. Execution then
  // goes on with the next instruction, as the 3 in Self 12 shows.
  unknown.op = 0x6B;
  b.code.EmitRaw(unknown);
  // Logged as a signed byte: 0x90 is 144, and 144 - 256 = -112.
  unknown.op = 0x90;
  b.code.EmitRaw(unknown);
  b.code.Emit(Op::Nop2);
  b.code.Emit(Op::Move, Self(12), Imm(3));
  b.code.Return(0);
  auto t = LoadAndRun();
  EXPECT_EQ(I(t, 4), 1);
  EXPECT_EQ(I(t, 8), 5);
  EXPECT_EQ(I(t, 12), 3);
  std::string log = LogText();
  EXPECT_NE(log.find("KThread::RunVM(): Unknown opcode found 107.\n"), std::string::npos);
  EXPECT_NE(log.find("KThread::RunVM(): Unknown opcode found -112.\n"), std::string::npos);
}

}  // namespace
}  // namespace script_test
