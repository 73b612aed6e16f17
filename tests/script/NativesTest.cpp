/*
 * Calls native functions from small script programs and checks what they return, draw or log. Each
 * test emits the calls into one class and lets every result go to a word of its own in the
 * instance, which is read back after the run. Stack depth is checked as well, because a native has
 * to pop its own arguments. The random natives are compared with a generator written out here, so
 * they depend on the seed and on the exact order of draws.
 */
#include "crt/rand.h"

#include <cmath>

#include "VmTestSupport.h"

namespace script_test {
namespace {

class NativesTest : public VmTest {};

// A number of either kind; isFloat tells which of the other two fields counts.
struct Value {
  bool isFloat;
  float f;
  std::int32_t i;
};
Value Int(std::int32_t v) { return {false, 0, v}; }
Value Flt(float v) { return {true, v, 0}; }

struct NativeCase {
  std::uint32_t index;
  std::vector<Value> args;
  Value expected;
};

// Every basic native with a result, called from script code as the compiler
// calls it: result pointer first, arguments in order.
TEST_F(NativesTest, BasicNativesComputeTheirResults) {
  const float pi = 3.14159265358979f;
  const float nan = std::nanf("");
  // The table also fixes argument order and odd input. Native 37 takes x before y: (0, 1) gives pi
  // / 2. Native 46 accepts its two limits in either order, so -1 with 10 and 0 gives 0, and 12
  // with 0 and 10 gives 10. Natives 49 and 51 keep their first argument when the two cannot be
  // compared. Native 54 blends: 2 + (6 - 2) * 0.25 = 3.
  const std::vector<NativeCase> cases = {
      {30, {Flt(180)}, Flt(180 * 0.017453292f)},
      {31, {Flt(1)}, Flt(57.295776f)},
      {32, {Flt(0.5f)}, Flt(std::sin(0.5f))},
      {33, {Flt(0.5f)}, Flt(std::cos(0.5f))},
      {34, {Flt(0.5f)}, Flt(std::tan(0.5f))},
      {35, {Flt(0.5f)}, Flt(std::asin(0.5f))},
      {36, {Flt(0.5f)}, Flt(std::acos(0.5f))},
      {37, {Flt(0), Flt(1)}, Flt(pi / 2)},
      {37, {Flt(-1), Flt(0)}, Flt(pi)},
      {38, {Flt(2.25f)}, Flt(1.5f)},
      {39, {Flt(4)}, Flt(0.5f)},
      {44, {Int(-7)}, Int(7)},
      {45, {Flt(-2.5f)}, Flt(2.5f)},
      {46, {Int(5), Int(10), Int(0)}, Int(5)},
      {46, {Int(-1), Int(10), Int(0)}, Int(0)},
      {46, {Int(12), Int(0), Int(10)}, Int(10)},
      {47, {Flt(12), Flt(10), Flt(0)}, Flt(10)},
      {47, {Flt(0.5f), Flt(0), Flt(1)}, Flt(0.5f)},
      {48, {Int(3), Int(-3)}, Int(-3)},
      {49, {Flt(2), Flt(nan)}, Flt(2)},  // a when not comparable
      {49, {Flt(2), Flt(1)}, Flt(1)},
      {50, {Int(3), Int(-3)}, Int(3)},
      {51, {Flt(nan), Flt(1)}, Flt(nan)},
      {51, {Flt(1), Flt(4)}, Flt(4)},
      {52, {Flt(-1.5f)}, Flt(-2)},
      {53, {Flt(-1.5f)}, Flt(-1)},
      {54, {Flt(2), Flt(6), Flt(0.25f)}, Flt(3)},
  };
  // Offset 0 refers to the instance itself, so results start at 4, one word for each case.
  AddClass("T", 4 + 4 * static_cast<std::uint32_t>(cases.size()));
  for (std::size_t n = 0; n < cases.size(); ++n) {
    std::vector<Arg> args;
    for (const Value& v : cases[n].args) args.push_back({v.isFloat ? ImmF(v.f) : Imm(v.i)});
    b.code.CallNative(cases[n].index, args, Self(static_cast<std::int32_t>(4 + 4 * n)));
  }
  b.code.Return(0);
  auto t = LoadAndRun();
  EXPECT_EQ(t->stack->Top(), 0u) << "each native popped its arguments and result pointer";
  for (std::size_t n = 0; n < cases.size(); ++n) {
    SCOPED_TRACE("native " + std::to_string(cases[n].index) + " case " + std::to_string(n));
    std::uint32_t at = static_cast<std::uint32_t>(4 + 4 * n);
    if (!cases[n].expected.isFloat)
      EXPECT_EQ(I(t, at), cases[n].expected.i);
    else if (std::isnan(cases[n].expected.f))
      EXPECT_TRUE(std::isnan(F(t, at)));
    else
      EXPECT_FLOAT_EQ(F(t, at), cases[n].expected.f);
  }
}

// The runtime library's generator, written out independently.
struct Lcg {
  std::uint32_t x;
  int Next() {
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on. From seed 1234 the
    // state becomes 266623053, and bits 16 to 30 of it give 4068 as the first number.
    x = x * 214013u + 2531011u;
    return static_cast<int>((x >> 16) & 0x7FFF);
  }
};

TEST_F(NativesTest, RandomNatives) {
  const std::int32_t ns[] = {1, 3, -3, 0, 1, 1, 1, 1};
  AddClass("T", 4 + 4 * (std::size(ns) + 3));
  for (std::size_t n = 0; n < std::size(ns); ++n)
    b.code.CallNative(40, {{Imm(ns[n])}}, Self(static_cast<std::int32_t>(4 + 4 * n)));
  std::int32_t at = static_cast<std::int32_t>(4 + 4 * std::size(ns));
  b.code.CallNative(41, {}, Self(at));
  b.code.CallNative(42, {}, Self(at + 4));
  b.code.CallNative(43, {}, Self(at + 8));
  b.code.Return(0);
  ASSERT_TRUE(Load(b));
  auto t = Spawn("T");
  // Seeded right before the run, so that the first number drawn belongs to the first call of
  // native 40.
  crt::srand(1234);
  ASSERT_TRUE(t->CallFunction(0));
  Lcg lcg{1234};
  for (std::size_t n = 0; n < std::size(ns); ++n) {
    // One number is drawn for each call, even for a limit of 0 where the result can only be 0.
    // Skipping it would shift all later expectations.
    int r = lcg.Next();
    float q = static_cast<float>(r / 32767.0);
    std::int32_t expected;
    if (ns[n] > 0)
      expected = static_cast<std::int32_t>(std::floor(q * (static_cast<float>(ns[n]) + 0.99f)));
    else
      expected = static_cast<std::int32_t>(std::ceil(q * (static_cast<float>(ns[n]) - 0.99f)));
    if (ns[n] == 1) {
      EXPECT_EQ(expected, r >= 16466 ? 1 : 0);
    }
    EXPECT_EQ(I(t, static_cast<std::uint32_t>(4 + 4 * n)), expected) << "n = " << ns[n] << ", rand " << r;
  }
  std::uint32_t u = static_cast<std::uint32_t>(at);
  float q41 = static_cast<float>(lcg.Next() / 32767.0);
  EXPECT_FLOAT_EQ(F(t, u), q41);
  float q42 = static_cast<float>(lcg.Next() / 32767.0);
  EXPECT_FLOAT_EQ(F(t, u + 4), 1.0f - 2.0f * q42);
  float q43 = static_cast<float>(lcg.Next() / 32767.0);
  // Maps 0 to 0, one half to 0.5 and 1 to 1, with results denser around the middle than a straight
  // line would give.
  EXPECT_FLOAT_EQ(F(t, u + 8), std::asin(2 * q43 - 1) / 3.1415927f + 0.5f);
}

TEST_F(NativesTest, LoggingNatives) {
  std::uint32_t text = b.String("from a script");
  AddClass("T");
  // The string has to be created in its slot before it can be assigned, and it is deleted again
  // once it has been logged.
  b.code.Emit(Op::NewString, Self(4));
  b.code.Emit(Op::StringAssign, Self(4), Imm(static_cast<std::int32_t>(text)));
  b.code.CallNative(20, {{Self(4)}});
  b.code.CallNative(21, {{Imm(-12)}});
  b.code.CallNative(22, {{ImmF(0.1f)}});
  b.code.Emit(Op::DeleteString, Self(4));
  b.code.Return(0);
  auto t = LoadAndRun();
  // Floats are logged with six decimals, so 0.1f appears as 0.100000.
  EXPECT_NE(LogText().find("from a script\n-12\n0.100000\n"), std::string::npos) << LogText();
  EXPECT_EQ(t->stack->Top(), 0u);
}

}  // namespace
}  // namespace script_test
