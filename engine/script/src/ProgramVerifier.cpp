// Every instruction is checked once here so that the interpreter can run it
// without checks: operand modes, jump targets, native indexes, string
// constants, and the bounds of global and instance data operands.
//
// An instance data operand is refused when it does not fit the class whose
// code holds it. One that fits every class is sound on any thread. One that
// does not (a global function using the program object's data: a global call
// runs it on the caller's thread) is bounded by the running thread's instance
// at run time, through the same window test that resolves every operand.
#include <algorithm>
#include <limits>
#include <vector>

#include "ProgramVerifier.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/script/Opcodes.h"

namespace KEngine::Script {

namespace {

constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();

struct Operand {
  std::uint8_t mode;
  std::uint32_t field;
};

Operand OperandOf(const std::byte* instruction, int k) {
  return {static_cast<std::uint8_t>(instruction[kModeOffset + k]),
          LoadWord<std::uint32_t>(instruction + kFieldOffset + 4 * k)};
}

// Whether an opcode writes its X location (X may then not be an immediate).
constexpr bool WritesX(Op op) {
  switch (op) {
    case Op::StringAssign:  // X holds the target holder: read, not written
    case Op::StringConcat:
    case Op::StackReserve:
    case Op::StackGrow:
    case Op::StackPop:
    case Op::LatentTimed:
    case Op::Jump:
    case Op::JumpIfTrue:
    case Op::JumpIfFalse:
    case Op::CallGlobal:
    case Op::CallOwn:
    case Op::CallNative:
    case Op::CallIndirect:
    case Op::Return:
    case Op::GotoState:
      return false;
    default:
      return true;
  }
}

// Width an address operand needs at its base: the value, or the pointer word of an indirect one.
std::uint32_t Need(const Operand& o, int width) {
  return ModeKind(o.mode) == KindIndirect ? 4u : static_cast<std::uint32_t>(width);
}

bool Fits(std::uint32_t field, std::uint32_t need, std::uint32_t size) {
  return need <= size && field <= size - need;
}

// Calls fn(operand index, operand, bytes needed at its base) for every
// instance data operand of the instruction at `in`.
template <class Fn>
void ForSelfOperands(const std::byte* in, Fn fn) {
  auto code = static_cast<std::uint8_t>(in[0]);
  if (!IsValidOpcode(code)) return;
  const OpInfo& info = Info(static_cast<Op>(code));
  for (int k = 0; k < 3; ++k) {
    if (info.width[k] < 0) continue;
    Operand o = OperandOf(in, k);
    if (ModeKind(o.mode) == KindImmediate || ModeBase(o.mode) != BaseSelf) continue;
    fn(k, o, Need(o, info.width[k]));
  }
}

bool JumpTarget(std::uint32_t at, const Operand& o, std::uint32_t count, std::uint32_t& target) {
  if (ModeKind(o.mode) != KindImmediate) return false;
  std::int64_t t = std::int64_t{at} + static_cast<std::int32_t>(o.field);
  if (t < 0 || t >= count) return false;
  target = static_cast<std::uint32_t>(t);
  return true;
}

}  // namespace

const char* VerifyCode(const KProgram& p) {
  const std::uint32_t count = p.instructionCount;
  const std::uint32_t globals = p.classes[0]->dataSize;

  // Pass 1: each instruction on its own.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::byte* in = p.Instruction(i);
    auto code = static_cast<std::uint8_t>(in[0]);
    if (!IsValidOpcode(code)) continue;  // logged and skipped when run
    Op op = static_cast<Op>(code);
    const OpInfo& info = Info(op);
    for (int k = 0; k < 3; ++k) {
      if (info.width[k] < 0) continue;
      Operand o = OperandOf(in, k);
      if (ModeKind(o.mode) == KindImmediate) {
        if (k == 0 && WritesX(op)) return "Error: Program instruction writes into an immediate operand.\n";
        continue;
      }
      OperandBase base = ModeBase(o.mode);
      if (base < BaseGlobal || base > BaseTop) return "Error: Program instruction has an illegal operand mode.\n";
      if (base == BaseGlobal && !Fits(o.field, Need(o, info.width[k]), globals))
        return "Error: Program instruction addresses outside the global data.\n";
    }
    std::uint32_t target;
    switch (op) {
      case Op::Jump:
        if (!JumpTarget(i, OperandOf(in, 0), count, target)) return "Error: Program jump target out of range.\n";
        break;
      case Op::JumpIfTrue:
      case Op::JumpIfFalse:
        if (!JumpTarget(i, OperandOf(in, 1), count, target)) return "Error: Program jump target out of range.\n";
        break;
      case Op::CallNative: {
        Operand x = OperandOf(in, 0);
        if (ModeKind(x.mode) != KindImmediate || x.field >= p.natives.size())
          return "Error: Program native index out of range.\n";
        break;
      }
      case Op::StringAssign: {
        Operand y = OperandOf(in, 1);
        if (ModeKind(y.mode) == KindImmediate && y.field >= p.strings.size())
          return "Error: Program string index out of range.\n";
        break;
      }
      default:
        break;
    }
  }

  // Pass 2: an instance data operand must fit the class whose records reach
  // it. Code reached from a class's entries runs on that class or a derived
  // one, which is at least as large; class 0 is never a base, so its own code
  // runs on the program object.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;  // (instance size, entry)
  for (const auto& c : p.classes) {
    for (const KFunction& f : c->functions) entries.emplace_back(c->dataSize, f.entry);
    for (const KState& s : c->states) {
      entries.emplace_back(c->dataSize, s.entry);
      for (const KFunction& f : s.overrides) entries.emplace_back(c->dataSize, f.entry);
    }
  }
  // Smallest sizes first: each instruction is walked once, with the smallest
  // instance it can run on.
  std::sort(entries.begin(), entries.end());
  std::vector<std::uint32_t> limit(count, kUnreached);
  std::vector<std::uint32_t> work;
  for (auto [size, entry] : entries) {
    work.push_back(entry);
    while (!work.empty()) {
      std::uint32_t i = work.back();
      work.pop_back();
      if (i >= count || limit[i] != kUnreached) continue;
      limit[i] = size;
      const std::byte* in = p.Instruction(i);
      auto code = static_cast<std::uint8_t>(in[0]);
      std::uint32_t target;
      if (!IsValidOpcode(code)) {
        work.push_back(i + 1);
        continue;
      }
      switch (static_cast<Op>(code)) {
        case Op::Jump:
          if (JumpTarget(i, OperandOf(in, 0), count, target)) work.push_back(target);
          break;
        case Op::JumpIfTrue:
        case Op::JumpIfFalse:
          if (JumpTarget(i, OperandOf(in, 1), count, target)) work.push_back(target);
          work.push_back(i + 1);
          break;
        case Op::Return:
          break;
        default:
          work.push_back(i + 1);
          break;
      }
    }
  }
  bool outside = false;
  for (std::uint32_t i = 0; i < count && !outside; ++i) {
    if (limit[i] == kUnreached) continue;
    ForSelfOperands(p.Instruction(i), [&](int, const Operand& o, std::uint32_t need) {
      outside = outside || !Fits(o.field, need, limit[i]);
    });
  }
  return outside ? "Error: Program instruction addresses outside the instance data.\n" : nullptr;
}

void BoundSelfOperands(const KProgram& p, std::span<std::uint8_t> host) {
  std::uint32_t smallest = std::numeric_limits<std::uint32_t>::max();
  for (const auto& c : p.classes) smallest = std::min(smallest, c->dataSize);
  for (std::uint32_t i = 0; i < p.instructionCount; ++i) {
    std::uint8_t* modes = host.subspan(std::size_t{i} * kInstructionSize + kModeOffset, 3).data();
    ForSelfOperands(p.Instruction(i), [&](int k, const Operand& o, std::uint32_t need) {
      // A direct operand of width 0 only has its address taken: nothing is accessed there.
      if (need == 0 || Fits(o.field, need, smallest)) return;
      modes[k] = MakeMode(ModeKind(o.mode), BoundedSelfBase(need));
    });
  }
}

}  // namespace KEngine::Script
