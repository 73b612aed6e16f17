#include "HostCode.h"

#include <cstring>

namespace KEngine::Script {

namespace {

std::uint8_t ModeAt(const std::byte* in, int k) { return static_cast<std::uint8_t>(in[kModeOffset + k]); }

bool IsFrame(std::uint8_t mode) {
  return ModeBase(mode) == BaseFrame && (ModeKind(mode) == KindAddress || ModeKind(mode) == KindAddress3);
}
bool IsTop(std::uint8_t mode) {
  return ModeBase(mode) == BaseTop && (ModeKind(mode) == KindAddress || ModeKind(mode) == KindAddress3);
}
bool IsImmediate(std::uint8_t mode) { return ModeKind(mode) == KindImmediate; }

// 0 FF, 1 FI, 2 IF; -1 for any other pair (X must be a frame local).
int Variant(const std::byte* in) {
  if (!IsFrame(ModeAt(in, 0))) return -1;
  std::uint8_t y = ModeAt(in, 1), z = ModeAt(in, 2);
  if (IsFrame(y) && IsFrame(z)) return 0;
  if (IsFrame(y) && IsImmediate(z)) return 1;
  if (IsImmediate(y) && IsFrame(z)) return 2;
  return -1;
}

int BinaryIndex(Op op) {
  int i = 0;
#define KSCRIPT_HOST_INDEX(name) \
  if (op == Op::name) return i;  \
  ++i;
  KSCRIPT_HOST_BINARY(KSCRIPT_HOST_INDEX)
  return -1;
}
int CompareIndex(Op op) {
  int i = 0;
  KSCRIPT_HOST_COMPARE(KSCRIPT_HOST_INDEX)
#undef KSCRIPT_HOST_INDEX
  return -1;
}

constexpr int kBinaryCount = 0
#define KSCRIPT_HOST_COUNT(name) +1
    KSCRIPT_HOST_BINARY(KSCRIPT_HOST_COUNT);
#undef KSCRIPT_HOST_COUNT

std::uint8_t Translate(const KProgram& p, std::uint32_t i) {
  const std::byte* in = p.Instruction(i);
  auto code = static_cast<std::uint8_t>(in[0]);
  // Unknown opcodes share one host opcode, clear of the host forms.
  if (!IsValidOpcode(code)) return 0xFF;
  auto op = static_cast<Op>(code);
  if (op == Op::Move && IsFrame(ModeAt(in, 0))) {
    if (IsFrame(ModeAt(in, 1))) return Host_Move_F;
    if (IsImmediate(ModeAt(in, 1))) return Host_Move_I;
    return code;
  }
  if ((op == Op::Move || op == Op::AddressOf) && IsTop(ModeAt(in, 0))) {
    if (IsFrame(ModeAt(in, 1))) return op == Op::Move ? Host_Move_TF : Host_AddressOf_TF;
    if (op == Op::Move && IsImmediate(ModeAt(in, 1))) return Host_Move_TI;
    return code;
  }
  int variant = Variant(in);
  if (variant < 0) return code;
  if (int b = BinaryIndex(op); b >= 0) return static_cast<std::uint8_t>(Host_IAdd_FF + 3 * b + variant);
  int c = CompareIndex(op);
  if (c < 0 || i + 1 >= p.instructionCount) return code;
  // Fused only with a jump that tests the same location (same mode and field).
  const std::byte* next = p.Instruction(i + 1);
  auto nextOp = static_cast<Op>(next[0]);
  if (nextOp != Op::JumpIfFalse && nextOp != Op::JumpIfTrue) return code;
  if (next[kModeOffset] != in[kModeOffset] || std::memcmp(next + kFieldOffset, in + kFieldOffset, 4) != 0) return code;
  int jumpTrue = nextOp == Op::JumpIfTrue ? 3 : 0;
  return static_cast<std::uint8_t>(Host_IEq_FF_JF + 6 * c + jumpTrue + variant);
}

static_assert(Host_IEq_FF_JF == Host_IAdd_FF + 3 * kBinaryCount);

}  // namespace

void TranslateCode(KProgram& p) {
  // One byte per code byte, the sentinel included, so that the interpreter
  // finds an instruction's host opcode at the same offset as its code.
  std::size_t bytes = (std::size_t{p.instructionCount} + 1) * kInstructionSize;
  p.hostOps.assign(bytes, 0);
  for (std::uint32_t i = 0; i < p.instructionCount; ++i) p.hostOps[std::size_t{i} * kInstructionSize] = Translate(p, i);
  p.hostOps[std::size_t{p.instructionCount} * kInstructionSize] = 0xFF;
}

}  // namespace KEngine::Script
