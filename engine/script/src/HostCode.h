// The interpreter's host-side form of the loaded code: one opcode byte per
// code byte, at each instruction's start, where the common instructions on
// frame locals and immediates get an opcode of their own with the operand
// kinds folded in (and a comparison that a conditional jump tests next is
// fused with it). The script-visible code is left as loaded.
#pragma once
#include <cstdint>

#include "kengine/script/Opcodes.h"
#include "kengine/script/Program.h"

namespace KEngine::Script {

#define KSCRIPT_HOST_BINARY(X) X(IAdd) X(ISub) X(IMul) X(FAdd) X(FSub) X(FMul) X(FDiv)
#define KSCRIPT_HOST_COMPARE(X) \
  X(IEq) X(INe) X(IGt) X(ILt) X(IGe) X(ILe) X(FEq) X(FNe) X(FGt) X(FLt) X(FGe) X(FLe)

// Suffixes: F a direct frame operand, I an immediate (Y then Z); JF / JT the
// fused jump. X is always a direct frame operand.
#define KSCRIPT_HOST_BINARY_ENUM(op) Host_##op##_FF, Host_##op##_FI, Host_##op##_IF,
#define KSCRIPT_HOST_COMPARE_ENUM(op) \
  Host_##op##_FF_JF, Host_##op##_FI_JF, Host_##op##_IF_JF, Host_##op##_FF_JT, Host_##op##_FI_JT, Host_##op##_IF_JT,
enum HostOp : std::uint8_t {
  kHostFirst = kOpCount,
  Host_Move_F = kHostFirst,
  Host_Move_I,
  Host_Move_TF,  // X on the stack top: a call's argument
  Host_Move_TI,
  Host_AddressOf_TF,  // a call's result address
  KSCRIPT_HOST_BINARY(KSCRIPT_HOST_BINARY_ENUM) KSCRIPT_HOST_COMPARE(KSCRIPT_HOST_COMPARE_ENUM) kHostEnd
};
#undef KSCRIPT_HOST_BINARY_ENUM
#undef KSCRIPT_HOST_COMPARE_ENUM
// 0xFF stays unknown: it marks the sentinel after the code.
static_assert(kHostEnd <= 0xFF);

// Fills program.hostOps from the verified (and bounded) code.
void TranslateCode(KProgram& program);

}  // namespace KEngine::Script
