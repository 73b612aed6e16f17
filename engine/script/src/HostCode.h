// The interpreter's host-side form of the loaded code, one 19-byte record per
// instruction at the instruction's own offset (the sentinel included):
//   byte 0     the host opcode: the common instructions on frame locals and
//              immediates get an opcode of their own with the operand kinds
//              folded in, a comparison that a conditional jump tests next is
//              fused with it, and a whole call sequence runs as one step;
//   byte 1     for a call sequence, the number of instructions it spans;
//   bytes 4-6  the operand modes the interpreter resolves: the stored ones,
//              except the instance data operands that must be bounded at run
//              time (BoundSelfOperands).
// The script-visible code is left byte for byte as loaded.
#pragma once
#include <cstdint>

#include "kengine/script/Opcodes.h"
#include "kengine/script/Program.h"

namespace KEngine::Script {

#define KSCRIPT_HOST_BINARY(X) X(IAdd) X(ISub) X(IMul) X(FAdd) X(FSub) X(FMul) X(FDiv)
#define KSCRIPT_HOST_COMPARE(X) \
  X(IEq) X(INe) X(IGt) X(ILt) X(IGe) X(ILe) X(FEq) X(FNe) X(FGt) X(FLt) X(FGe) X(FLe)

// Suffixes: F a direct frame operand, I an immediate (X, then Y and Z), R a
// destination reached through a pointer word in the frame (a result pointer);
// JF / JT the fused jump. Without R, X is a direct frame operand.
#define KSCRIPT_HOST_BINARY_ENUM(op) \
  Host_##op##_FF, Host_##op##_FI, Host_##op##_IF, Host_##op##_RFF, Host_##op##_RFI, Host_##op##_RIF,
#define KSCRIPT_HOST_COMPARE_ENUM(op) \
  Host_##op##_FF_JF, Host_##op##_FI_JF, Host_##op##_IF_JF, Host_##op##_FF_JT, Host_##op##_FI_JT, Host_##op##_IF_JT,
enum HostOp : std::uint8_t {
  kHostFirst = kOpCount,
  Host_Move_F = kHostFirst,
  Host_Move_I,
  Host_Move_RF,
  Host_Move_RI,
  Host_Move_TF,  // X on the stack top: a call's argument
  Host_Move_TI,
  Host_AddressOf_TF,  // a call's result address
  // reserve n, grow n, the argument stores, then a call of an own or global function
  Host_CallOwn_Sequence,
  Host_CallGlobal_Sequence,
  KSCRIPT_HOST_BINARY(KSCRIPT_HOST_BINARY_ENUM) KSCRIPT_HOST_COMPARE(KSCRIPT_HOST_COMPARE_ENUM) kHostEnd
};
#undef KSCRIPT_HOST_BINARY_ENUM
#undef KSCRIPT_HOST_COMPARE_ENUM
// 0xFF stays unknown: it marks the sentinel after the code.
static_assert(kHostEnd <= 0xFF);

inline constexpr std::size_t kHostSpanOffset = 1;
// Most argument stores a call sequence step takes.
inline constexpr unsigned kMaxSequenceArguments = 8;

// Fills program.hostCode from the verified code, then bounds the instance data
// operands that need it there.
void TranslateCode(KProgram& program);

}  // namespace KEngine::Script
