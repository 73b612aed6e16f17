// Load-time verification of the shared code of a program.
#pragma once
#include <cstdint>
#include <span>

#include "kengine/script/Opcodes.h"
#include "kengine/script/Program.h"

namespace KEngine::Script {

// Null when the code is sound, else the log line that refuses the program.
const char* VerifyCode(const KProgram& program);

// The bases no program file may use (the verifier refuses them) carry, in the
// host-side form of the code, the instance data operands that must be bounded
// at run time: one base per width, so that the interpreter's window for it is
// the instance size minus that width.
inline constexpr OperandBase kBoundedSelf4 = BaseNone;
inline constexpr auto kBoundedSelf8 = static_cast<OperandBase>(5);
inline constexpr auto kBoundedSelf12 = static_cast<OperandBase>(6);
inline constexpr auto kBoundedSelf16 = static_cast<OperandBase>(7);
constexpr OperandBase BoundedSelfBase(std::uint32_t width) {
  return width <= 4 ? kBoundedSelf4 : width <= 8 ? kBoundedSelf8 : width <= 12 ? kBoundedSelf12 : kBoundedSelf16;
}
constexpr std::uint32_t BoundedSelfWidth(OperandBase base) {
  return base == kBoundedSelf4 ? 4 : base == kBoundedSelf8 ? 8 : base == kBoundedSelf12 ? 12 : 16;
}

// Rewrites the mode, in the host-side records (`host`, laid out as the code),
// of every instance data operand that does not fit the smallest class into
// the bounded base for its width. Run after VerifyCode.
void BoundSelfOperands(const KProgram& program, std::span<std::uint8_t> host);

}  // namespace KEngine::Script
