#include "HostCode.h"

#include <cstring>

#include "ProgramVerifier.h"
#include "kengine/core/ScriptAddress.h"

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
// A destination reached through a pointer word in the frame.
bool IsFramePointer(std::uint8_t mode) { return ModeBase(mode) == BaseFrame && ModeKind(mode) == KindIndirect; }
std::uint32_t FieldAt(const std::byte* in, int k) { return LoadWord<std::uint32_t>(in + kFieldOffset + 4 * k); }
Op OpAt(const std::byte* in) { return static_cast<Op>(in[0]); }

// Y and Z: 0 FF, 1 FI, 2 IF; -1 for any other pair.
int Variant(const std::byte* in) {
  std::uint8_t y = ModeAt(in, 1), z = ModeAt(in, 2);
  if (IsFrame(y) && IsFrame(z)) return 0;
  if (IsFrame(y) && IsImmediate(z)) return 1;
  if (IsImmediate(y) && IsFrame(z)) return 2;
  return -1;
}

// A call's argument store: X on the stack top, Y a frame local or (for a
// move) an immediate.
bool IsArgumentStore(const std::byte* in) {
  if (!IsTop(ModeAt(in, 0))) return false;
  if (OpAt(in) == Op::AddressOf) return IsFrame(ModeAt(in, 1));
  return OpAt(in) == Op::Move && (IsFrame(ModeAt(in, 1)) || IsImmediate(ModeAt(in, 1)));
}

// A call sequence from instruction i: reserve n and grow n (immediates), at
// most kMaxSequenceArguments argument stores, then an own or global call of
// an immediate slot. Its host opcode and span, or 0.
std::uint8_t CallSequence(const KProgram& p, std::uint32_t i, std::uint8_t& span) {
  const std::uint32_t count = p.instructionCount;
  if (count - i < 3) return 0;
  const std::byte* reserve = p.Instruction(i);
  const std::byte* grow = p.Instruction(i + 1);
  if (OpAt(grow) != Op::StackGrow || !IsImmediate(ModeAt(reserve, 0)) || !IsImmediate(ModeAt(grow, 0)) ||
      FieldAt(reserve, 0) != FieldAt(grow, 0))
    return 0;
  std::uint32_t j = i + 2;
  while (j < count && j - (i + 2) < kMaxSequenceArguments && IsArgumentStore(p.Instruction(j))) ++j;
  if (j >= count) return 0;
  const std::byte* call = p.Instruction(j);
  if (!IsImmediate(ModeAt(call, 0))) return 0;
  span = static_cast<std::uint8_t>(j - i + 1);
  if (OpAt(call) == Op::CallOwn) return Host_CallOwn_Sequence;
  if (OpAt(call) == Op::CallGlobal) return Host_CallGlobal_Sequence;
  return 0;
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

std::uint8_t Translate(const KProgram& p, std::uint32_t i, std::uint8_t& span) {
  const std::byte* in = p.Instruction(i);
  auto code = static_cast<std::uint8_t>(in[0]);
  // Unknown opcodes share one host opcode, clear of the host forms.
  if (!IsValidOpcode(code)) return 0xFF;
  auto op = static_cast<Op>(code);
  if (op == Op::StackReserve) {
    std::uint8_t sequence = CallSequence(p, i, span);
    return sequence != 0 ? sequence : code;
  }
  if (op == Op::Move && (IsFrame(ModeAt(in, 0)) || IsFramePointer(ModeAt(in, 0)))) {
    bool pointer = IsFramePointer(ModeAt(in, 0));
    if (IsFrame(ModeAt(in, 1))) return pointer ? Host_Move_RF : Host_Move_F;
    if (IsImmediate(ModeAt(in, 1))) return pointer ? Host_Move_RI : Host_Move_I;
    return code;
  }
  if ((op == Op::Move || op == Op::AddressOf) && IsTop(ModeAt(in, 0))) {
    if (IsFrame(ModeAt(in, 1))) return op == Op::Move ? Host_Move_TF : Host_AddressOf_TF;
    if (op == Op::Move && IsImmediate(ModeAt(in, 1))) return Host_Move_TI;
    return code;
  }
  int variant = Variant(in);
  if (variant < 0) return code;
  if (int b = BinaryIndex(op); b >= 0) {
    if (IsFrame(ModeAt(in, 0))) return static_cast<std::uint8_t>(Host_IAdd_FF + 6 * b + variant);
    if (IsFramePointer(ModeAt(in, 0))) return static_cast<std::uint8_t>(Host_IAdd_RFF + 6 * b + variant);
    return code;
  }
  if (!IsFrame(ModeAt(in, 0))) return code;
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

static_assert(Host_IEq_FF_JF == Host_IAdd_FF + 6 * kBinaryCount);
static_assert(Host_IAdd_RFF == Host_IAdd_FF + 3);

}  // namespace

void TranslateCode(KProgram& p) {
  // One record per instruction, the sentinel included, so that the
  // interpreter finds an instruction's host form at the same offset as its code.
  std::size_t bytes = (std::size_t{p.instructionCount} + 1) * kInstructionSize;
  p.hostCode.assign(bytes, 0);
  for (std::uint32_t i = 0; i < p.instructionCount; ++i) {
    std::uint8_t* host = p.hostCode.data() + std::size_t{i} * kInstructionSize;
    host[0] = Translate(p, i, host[kHostSpanOffset]);
    std::memcpy(host + kModeOffset, p.Instruction(i) + kModeOffset, 3);
  }
  p.hostCode[std::size_t{p.instructionCount} * kInstructionSize] = 0xFF;
  BoundSelfOperands(p, p.hostCode);
}

}  // namespace KEngine::Script
