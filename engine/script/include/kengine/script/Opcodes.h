// The instruction set of compiled script programs: one table that expands into
// the opcode enum, the mnemonics and the operand widths.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace KEngine::Script {

// Operand widths: -1 the operand is not used, 0 only its address is taken,
// otherwise the bytes read or written at its location. Control operands
// (jump offsets, slots, native indexes, byte counts) are 4-byte words.
//   X(enum name, value, mnemonic, width of X, width of Y, width of Z)
#define KSCRIPT_OPCODES(X)                                  \
  X(Nop, 0x00, "nop", -1, -1, -1)                           \
  X(Move, 0x01, "move", 4, 4, -1)                           \
  X(IAdd, 0x02, "iadd", 4, 4, 4)                            \
  X(ISub, 0x03, "isub", 4, 4, 4)                            \
  X(IMul, 0x04, "imul", 4, 4, 4)                            \
  X(IDiv, 0x05, "idiv", 4, 4, 4)                            \
  X(IRem, 0x06, "irem", 4, 4, 4)                            \
  X(INeg, 0x07, "ineg", 4, 4, -1)                           \
  X(IEq, 0x08, "ieq", 4, 4, 4)                              \
  X(INe, 0x09, "ine", 4, 4, 4)                              \
  X(IGt, 0x0A, "igt", 4, 4, 4)                              \
  X(ILt, 0x0B, "ilt", 4, 4, 4)                              \
  X(IGe, 0x0C, "ige", 4, 4, 4)                              \
  X(ILe, 0x0D, "ile", 4, 4, 4)                              \
  X(LAnd, 0x0E, "land", 4, 4, 4)                            \
  X(LXor, 0x0F, "lxor", 4, 4, 4)                            \
  X(LOr, 0x10, "lor", 4, 4, 4)                              \
  X(LNot, 0x11, "lnot", 4, 4, -1)                           \
  X(BAnd, 0x12, "band", 4, 4, 4)                            \
  X(BXor, 0x13, "bxor", 4, 4, 4)                            \
  X(BOr, 0x14, "bor", 4, 4, 4)                              \
  X(BNot, 0x15, "bnot", 4, 4, -1)                           \
  X(Shr, 0x16, "shr", 4, 4, 4)                              \
  X(Shl, 0x17, "shl", 4, 4, 4)                              \
  X(FAdd, 0x18, "fadd", 4, 4, 4)                            \
  X(FSub, 0x19, "fsub", 4, 4, 4)                            \
  X(FMul, 0x1A, "fmul", 4, 4, 4)                            \
  X(FDiv, 0x1B, "fdiv", 4, 4, 4)                            \
  X(FNeg, 0x1C, "fneg", 4, 4, -1)                           \
  X(FEq, 0x1D, "feq", 4, 4, 4)                              \
  X(FNe, 0x1E, "fne", 4, 4, 4)                              \
  X(FGt, 0x1F, "fgt", 4, 4, 4)                              \
  X(FLt, 0x20, "flt", 4, 4, 4)                              \
  X(FGe, 0x21, "fge", 4, 4, 4)                              \
  X(FLe, 0x22, "fle", 4, 4, 4)                              \
  X(FToI, 0x23, "ftoi", 4, 4, -1)                           \
  X(IToF, 0x24, "itof", 4, 4, -1)                           \
  X(V2Move, 0x25, "v2move", 8, 8, -1)                       \
  X(V2Add, 0x26, "v2add", 8, 8, 8)                          \
  X(V2Sub, 0x27, "v2sub", 8, 8, 8)                          \
  X(V2Mul, 0x28, "v2mul", 8, 8, 8)                          \
  X(V2Div, 0x29, "v2div", 8, 8, 8)                          \
  X(V2Neg, 0x2A, "v2neg", 8, 8, -1)                         \
  X(V2AddS, 0x2B, "v2adds", 8, 8, 4)                        \
  X(V2MulS, 0x2C, "v2muls", 8, 8, 4)                        \
  X(V2SubS, 0x2D, "v2subs", 8, 8, 4)                        \
  X(V2SSub, 0x2E, "v2ssub", 8, 4, 8)                        \
  X(V2DivS, 0x2F, "v2divs", 8, 8, 4)                        \
  X(V2SDiv, 0x30, "v2sdiv", 8, 4, 8)                        \
  X(V2Dot, 0x31, "v2dot", 4, 8, 8)                          \
  X(V3Move, 0x32, "v3move", 12, 12, -1)                     \
  X(V3Add, 0x33, "v3add", 12, 12, 12)                       \
  X(V3Sub, 0x34, "v3sub", 12, 12, 12)                       \
  X(V3Mul, 0x35, "v3mul", 12, 12, 12)                       \
  X(V3Div, 0x36, "v3div", 12, 12, 12)                       \
  X(V3Neg, 0x37, "v3neg", 12, 12, -1)                       \
  X(V3AddS, 0x38, "v3adds", 12, 12, 4)                      \
  X(V3MulS, 0x39, "v3muls", 12, 12, 4)                      \
  X(V3SubS, 0x3A, "v3subs", 12, 12, 4)                      \
  X(V3SSub, 0x3B, "v3ssub", 12, 4, 12)                      \
  X(V3DivS, 0x3C, "v3divs", 12, 12, 4)                      \
  X(V3SDiv, 0x3D, "v3sdiv", 12, 4, 12)                      \
  X(V3Dot, 0x3E, "v3dot", 4, 12, 12)                        \
  X(V3Cross, 0x3F, "v3cross", 12, 12, 12)                   \
  X(V4Move, 0x40, "v4move", 16, 16, -1)                     \
  X(V4Add, 0x41, "v4add", 16, 16, 16)                       \
  X(V4Sub, 0x42, "v4sub", 16, 16, 16)                       \
  X(V4Mul, 0x43, "v4mul", 16, 16, 16)                       \
  X(V4Div, 0x44, "v4div", 16, 16, 16)                       \
  X(V4Neg, 0x45, "v4neg", 16, 16, -1)                       \
  X(V4AddS, 0x46, "v4adds", 16, 16, 4)                      \
  X(V4MulS, 0x47, "v4muls", 16, 16, 4)                      \
  X(V4SubS, 0x48, "v4subs", 16, 16, 4)                      \
  X(V4SSub, 0x49, "v4ssub", 16, 4, 16)                      \
  X(V4DivS, 0x4A, "v4divs", 16, 16, 4)                      \
  X(V4SDiv, 0x4B, "v4sdiv", 16, 4, 16)                      \
  X(V4Dot, 0x4C, "v4dot", 4, 16, 16)                        \
  X(NewString, 0x4D, "snew", 4, -1, -1)                     \
  X(DeleteString, 0x4E, "sdelete", 4, -1, -1)               \
  X(StringAssign, 0x4F, "sassign", 4, 4, -1)                \
  X(StringConcat, 0x50, "sconcat", 4, 4, 4)                 \
  X(StringEq, 0x51, "seq", 4, 4, 4)                         \
  X(StringNe, 0x52, "sne", 4, 4, 4)                         \
  X(ArrayLength, 0x53, "alen", 4, 4, -1)                    \
  X(ArrayResize, 0x54, "aresize", 4, 4, 4)                  \
  X(Nop2, 0x55, "nop2", -1, -1, -1)                         \
  X(RefToBool, 0x56, "rtob", 4, 4, -1)                      \
  X(SetNull, 0x57, "rnull", 4, -1, -1)                      \
  X(ReleaseRef, 0x58, "rrelease", 4, -1, -1)                \
  X(AssignRef, 0x59, "rassign", 4, 4, -1)                   \
  X(StackReserve, 0x5A, "sreserve", 4, -1, -1)              \
  X(StackGrow, 0x5B, "sgrow", 4, -1, -1)                    \
  X(StackPop, 0x5C, "spop", 4, -1, -1)                      \
  X(AddressOf, 0x5D, "addr", 4, 0, -1)                      \
  X(LatentTimed, 0x5E, "latent", 4, -1, -1)                 \
  X(LatentUntimed, 0x5F, "latentu", -1, -1, -1)             \
  X(LatentClose, 0x60, "latentclose", -1, -1, -1)           \
  X(LatentYield, 0x61, "yield", -1, -1, -1)                 \
  X(Jump, 0x62, "jump", 4, -1, -1)                          \
  X(JumpIfTrue, 0x63, "jumpt", 4, 4, -1)                    \
  X(JumpIfFalse, 0x64, "jumpf", 4, 4, -1)                   \
  X(CallGlobal, 0x65, "callg", 4, -1, -1)                   \
  X(CallOwn, 0x66, "call", 4, -1, -1)                       \
  X(CallNative, 0x67, "calln", 4, -1, -1)                   \
  X(CallIndirect, 0x68, "callind", 4, 4, -1)                \
  X(Return, 0x69, "ret", 4, -1, -1)                         \
  X(GotoState, 0x6A, "goto", 4, -1, -1)

// One enumerator per table row, held in a single byte like the opcode field of an instruction. A
// raw byte can be cast to this type without matching any enumerator, so check it with
// IsValidOpcode before the cast.
enum class Op : std::uint8_t {
// Keeps the name and value columns and drops the rest: the IAdd row becomes "IAdd = 0x02,". Each
// expansion undefines its macro afterwards, so none leaks into files that include this header.
#define KSCRIPT_OP_ENUM(name, value, mnemonic, wx, wy, wz) name = value,
  KSCRIPT_OPCODES(KSCRIPT_OP_ENUM)
#undef KSCRIPT_OP_ENUM
};

// What the table holds for an opcode besides its value. The value itself is not stored, so a row's
// position in kOpInfo is its only link to the opcode.
struct OpInfo {
  std::string_view mnemonic;
  // In the order X, Y, Z, signed so that -1 can mark an unused operand. V3Dot has 4, 12, 12: a
  // 4-byte result from two 12-byte vectors. A width above 127 would not compile, because the
  // braces refuse a narrowing constant.
  std::int8_t width[3];
};

// The element type and the length are deduced from the rows, so a new row lengthens the array by
// itself; kOpCount is written by hand and has to be raised with it.
inline constexpr std::array kOpInfo = {
#define KSCRIPT_OP_INFO(name, value, mnemonic, wx, wy, wz) OpInfo{mnemonic, {wx, wy, wz}},
    KSCRIPT_OPCODES(KSCRIPT_OP_INFO)
#undef KSCRIPT_OP_INFO
};

// Opcodes run from 0 to this value without gaps; the table is in opcode order.
inline constexpr unsigned kOpCount = 0x6B;
// The last row is GotoState at 0x6A, or 106, so rows 0 to 106 make 107, which is 0x6B. Adding or
// removing a row without changing kOpCount stops the build here.
static_assert(kOpInfo.size() == kOpCount, "one table row per opcode");

namespace detail {
// The value column alone, as plain integers. kOpInfo leaves the values out, so the order check
// needs this second expansion of the same rows.
inline constexpr std::array kOpValues = {
#define KSCRIPT_OP_VALUE(name, value, mnemonic, wx, wy, wz) value,
    KSCRIPT_OPCODES(KSCRIPT_OP_VALUE)
#undef KSCRIPT_OP_VALUE
};
// Compares each row's value with its position. If the rows for ISub (3) and IMul (4) were swapped,
// position 3 would hold 4 and the result would be false. A duplicate or a skipped value fails in
// the same way.
constexpr bool TableInOrder() {
  for (unsigned i = 0; i < kOpValues.size(); ++i)
    if (static_cast<unsigned>(kOpValues[i]) != i) return false;
  return true;
}
}  // namespace detail
// Info depends on this, as it uses the opcode value directly as an index. The length check above
// cannot notice two swapped rows, which would give each opcode the other's mnemonic and widths.
static_assert(detail::TableInOrder(), "rows are in opcode order, without gaps");

// One comparison is enough because the values have no gaps: 0x6A passes and 0x6B does not.
constexpr bool IsValidOpcode(std::uint8_t code) { return code < kOpCount; }
// The index is not checked, so op must be one of the enumerators; a larger value would read past
// the table. The reference stays valid for the whole run, because the table is a static constant.
constexpr const OpInfo& Info(Op op) { return kOpInfo[static_cast<unsigned>(op)]; }

// Operand modes: kind in bits 0-1, base in bits 2-4.
enum OperandKind : std::uint8_t { KindImmediate = 0, KindAddress = 1, KindIndirect = 2, KindAddress3 = 3 };
// The values fit the three base bits, which can also hold 5 to 7. Those have no enumerator here,
// yet ModeBase returns them as they are when a mode byte contains them.
enum OperandBase : std::uint8_t { BaseNone = 0, BaseGlobal = 1, BaseSelf = 2, BaseFrame = 3, BaseTop = 4 };

// Packs both parts into one mode byte; ModeKind and ModeBase take them out again. KindIndirect
// with BaseFrame gives 2 | (3 << 2) = 14.
constexpr std::uint8_t MakeMode(OperandKind kind, OperandBase base) {
  return static_cast<std::uint8_t>(kind | (base << 2));
}
// Mode 14 gives 14 & 3 = 2, KindIndirect. All four values of the two bits have an enumerator, so
// any byte yields a named kind.
constexpr OperandKind ModeKind(std::uint8_t mode) { return static_cast<OperandKind>(mode & 3); }
// Mode 14 gives 14 >> 2 = 3, BaseFrame. The mask drops bits 5 to 7, so mode 46 decodes to the same
// kind and base as 14: 46 >> 2 = 11, and 11 & 7 = 3.
constexpr OperandBase ModeBase(std::uint8_t mode) { return static_cast<OperandBase>((mode >> 2) & 7); }

// Instruction layout: opcode, 3 unused bytes, three mode bytes, three 32-bit fields.
inline constexpr std::size_t kInstructionSize = 19;
// One opcode byte and the 3 unused ones come first, so the mode bytes sit at offsets 4, 5 and 6.
inline constexpr std::size_t kModeOffset = 4;
// Follows the three mode bytes: the fields start at 7, 11 and 15, and the last ends at 19, the
// instruction size. These offsets are not multiples of 4, and the odd size shifts the alignment
// from one instruction to the next, so a field should be copied out as bytes and not read through
// a 32-bit pointer.
inline constexpr std::size_t kFieldOffset = 7;

}  // namespace KEngine::Script
