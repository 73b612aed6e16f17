/*
 * Builds script programs in memory and writes them in the binary program format, and turns encoded
 * instructions back into readable text. The Assembler appends instructions and remembers every
 * jump as a fixup against a label, so a jump may be emitted before its target is known. The
 * descriptions of structs, enums and classes pile up in ProgramBuilder, with function entries
 * given as instruction indices. Build then interns the names, has the Assembler resolve the jumps,
 * and writes header, tables and instructions in one pass. Variables and slots must be added before
 * a class is handed to AddClass or used as a base, because both take the sizes as they stand.
 */
#include "support/script/ProgramBuilder.h"

#include <bit>
#include <cstdio>
#include <stdexcept>

namespace fixture::script {

using namespace KEngine::Script;

namespace {

// The field is kept as raw 32 bits, so a negative offset survives as two's complement: -4 is
// stored as 0xFFFFFFFC and reads back as -4 once cast to signed.
Operand Make(OperandKind kind, OperandBase base, std::int32_t field) {
  return Operand{MakeMode(kind, base), static_cast<std::uint32_t>(field)};
}

// Appends integers low byte first whatever the host's byte order, so U16(0x1234) gives the bytes
// 34 12.
class Writer {
 public:
  void U8(std::uint8_t v) { bytes.push_back(v); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  // Length byte counting the terminator, the text, the terminator; 0 for empty.
  void Text(const std::string& text) {
    // The length byte holds size + 1, so 254 characters give 255, the largest value it can carry.
    // One more would wrap to 0, which stands for an empty text.
    if (text.size() > 254) throw std::length_error("name too long for the program format");
    if (text.empty()) {
      U8(0);
      return;
    }
    U8(static_cast<std::uint8_t>(text.size() + 1));
    bytes.insert(bytes.end(), text.begin(), text.end());
    U8(0);
  }
  std::vector<std::uint8_t> bytes;
};

// A type not listed takes one 4-byte word. Struct elements do not get their size here; AddVar uses
// the size its caller passes.
std::uint32_t TypeSize(std::uint8_t type) {
  switch (type) {
    case TVec2: return 8;
    case TVec3: return 12;
    case TVec4: return 16;
    default: return 4;
  }
}

}  // namespace

Operand Imm(std::int32_t value) { return Make(KindImmediate, BaseNone, value); }
// Keeps the bits of the float instead of converting its value: 1.0f is stored as 0x3F800000, while
// Imm(1) stores 1.
Operand ImmF(float value) { return Operand{0, std::bit_cast<std::uint32_t>(value)}; }
Operand Global(std::int32_t offset) { return Make(KindAddress, BaseGlobal, offset); }
Operand Self(std::int32_t offset) { return Make(KindAddress, BaseSelf, offset); }
Operand Frame(std::int32_t offset) { return Make(KindAddress, BaseFrame, offset); }
Operand Top(std::int32_t offset) { return Make(KindAddress, BaseTop, offset); }
// The low two bits of the mode hold the operand kind. Only they are replaced, so base and offset
// stay, and since the operand is passed by value the caller's own is not changed.
Operand Ind(Operand location) {
  location.mode = static_cast<std::uint8_t>((location.mode & ~3u) | KindIndirect);
  return location;
}
Operand Raw(std::uint8_t mode, std::uint32_t field) { return Operand{mode, field}; }

// --- Assembler ---------------------------------------------------------------

std::uint32_t Assembler::Emit(Op op, Operand x, Operand y, Operand z) {
  Instruction instruction;
  instruction.op = static_cast<std::uint8_t>(op);
  instruction.x = x;
  instruction.y = y;
  instruction.z = z;
  return EmitRaw(instruction);
}

// Returns the index of the instruction just added, which the jump methods keep as the place to
// patch.
std::uint32_t Assembler::EmitRaw(const Instruction& instruction) {
  code_.push_back(instruction);
  return Here() - 1;
}

// A label starts at -1, meaning not bound yet. Code() throws if a jump still refers to such a
// label.
Label Assembler::NewLabel() {
  labels_.push_back(-1);
  return Label{static_cast<int>(labels_.size() - 1)};
}

// Records the index of the next instruction to be emitted. Fixups read this table only in Code(),
// so binding a label again moves every jump that names it, including those emitted earlier.
void Assembler::Bind(Label label) { labels_.at(static_cast<std::size_t>(label.id)) = Here(); }

// Emitted without an offset, which Code() fills in through the fixup.
void Assembler::Jump(Label target) {
  fixups_.emplace_back(Emit(Op::Jump), target.id);
}
void Assembler::JumpIfTrue(Operand condition, Label target) {
  fixups_.emplace_back(Emit(Op::JumpIfTrue, condition), target.id);
}
void Assembler::JumpIfFalse(Operand condition, Label target) {
  fixups_.emplace_back(Emit(Op::JumpIfFalse, condition), target.id);
}

// Patches a copy and leaves code_ as emitted, so more code can be added and Code() called again.
// The returned reference points at that copy, and the next call overwrites it.
const std::vector<Instruction>& Assembler::Code() const {
  resolved_ = code_;
  for (auto [at, label] : fixups_) {
    std::int64_t target = labels_.at(static_cast<std::size_t>(label));
    if (target < 0) throw std::logic_error("jump to an unbound label");
    // The distance counts instructions from the jump itself, not from the one after it: a jump at
    // 5 to a label at 2 gets -3.
    Operand offset = Imm(static_cast<std::int32_t>(target - at));
    // A plain jump has its offset in x. In the conditional jumps x already holds the condition, so
    // the offset goes into y.
    if (resolved_[at].op == static_cast<std::uint8_t>(Op::Jump))
      resolved_[at].x = offset;
    else
      resolved_[at].y = offset;
  }
  return resolved_;
}

// A result costs 4 bytes whatever its type, because the callee is handed the address to store it
// at, not room for the value.
std::uint32_t Assembler::ArgBytes(const std::vector<Arg>& args, bool hasResult) {
  std::uint32_t total = hasResult ? 4 : 0;
  for (const Arg& arg : args) total += arg.size;
  return total;
}

// Grows the stack by the whole argument block first, then fills it upwards from its low end. With
// a result, a vec2 and an int the block is 16 bytes: the result address goes to top-16, the vec2
// to top-12 and the int to top-4. No instruction is emitted after the call to give the space back.
// An argument stated relative to the top is read after the growth, so its offset has to allow for
// the block.
void Assembler::CallSequence(Op op, Operand x, Operand y, std::vector<Arg> args,
                             std::optional<Operand> result) {
  std::uint32_t total = ArgBytes(args, result.has_value());
  if (total > 0) {
    Emit(Op::StackReserve, Imm(static_cast<std::int32_t>(total)));
    Emit(Op::StackGrow, Imm(static_cast<std::int32_t>(total)));
  }
  std::int32_t at = -static_cast<std::int32_t>(total);
  if (result) {
    Emit(Op::AddressOf, Top(at), *result);
    at += 4;
  }
  for (const Arg& arg : args) {
    // The move must match the width of the argument, since a plain Move would carry just the first
    // word of a vector.
    Op move = arg.size == 16 ? Op::V4Move : arg.size == 12 ? Op::V3Move : arg.size == 8 ? Op::V2Move : Op::Move;
    Emit(move, Top(at), arg.value);
    at += static_cast<std::int32_t>(arg.size);
  }
  Emit(op, x, y);
}

void Assembler::CallOwn(std::uint32_t slot, std::vector<Arg> args, std::optional<Operand> result) {
  CallSequence(Op::CallOwn, Imm(static_cast<std::int32_t>(slot)), {}, std::move(args), result);
}
void Assembler::CallGlobal(std::uint32_t slot, std::vector<Arg> args, std::optional<Operand> result) {
  CallSequence(Op::CallGlobal, Imm(static_cast<std::int32_t>(slot)), {}, std::move(args), result);
}
void Assembler::CallNative(std::uint32_t index, std::vector<Arg> args, std::optional<Operand> result) {
  CallSequence(Op::CallNative, Imm(static_cast<std::int32_t>(index)), {}, std::move(args), result);
}
// The object takes x here, so the slot moves to y; the other calls carry their slot or index in x.
void Assembler::CallIndirect(Operand object, std::uint32_t slot, std::vector<Arg> args,
                             std::optional<Operand> result) {
  CallSequence(Op::CallIndirect, object, Imm(static_cast<std::int32_t>(slot)), std::move(args), result);
}

// A latent section with no instructions of its own between its start and its end.
void Assembler::Wait(Operand seconds) {
  BeginLatent(seconds);
  EndLatent();
}

// Must be paired with EndLatent. Instructions emitted between the two calls lie inside the
// section, after the opening instruction and before the yield.
void Assembler::BeginLatent(std::optional<Operand> seconds) {
  if (seconds)
    Emit(Op::LatentTimed, *seconds);
  else
    Emit(Op::LatentUntimed);
}

void Assembler::EndLatent() {
  Emit(Op::LatentYield);
  Emit(Op::LatentClose);
}

// Emits code that works out array + index * elementSize in scratch, and returns an operand that
// reaches the element through it. With 28-byte elements, index 3 lands 84 bytes past the start.
// The operand is good only until scratch is written again, and array must not be scratch itself,
// which the first instruction overwrites.
Operand Assembler::Element(Operand array, Operand index, std::uint32_t elementSize, Operand scratch) {
  Emit(Op::IMul, scratch, index, Imm(static_cast<std::int32_t>(elementSize)));
  Emit(Op::IAdd, scratch, scratch, array);
  return Ind(scratch);
}

// --- Program description -------------------------------------------------------

std::uint32_t ClassDesc::AddVar(VarDesc var, std::uint32_t elementSize) {
  // Only a struct needs the caller's element size; for other types it is replaced by the size of
  // the type.
  if (var.type != TStruct) elementSize = TypeSize(var.type);
  var.offset = dataSize;
  // A count of 0 marks a resizable array, which takes one word in the object however large its
  // elements are. Three vec2 take 24 bytes, a resizable array of them takes 4.
  dataSize += var.count == 0 ? 4 : elementSize * var.count;
  vars.push_back(var);
  return var.offset;
}

// functionSlots stays one above the highest slot in use, so adding slot 5 makes it at least 6, and
// a lower slot later leaves it alone. Slots may be added in any order and with gaps.
std::uint32_t ClassDesc::AddFunc(const std::string& name, std::uint32_t slot, std::uint32_t entry,
                                 std::uint32_t frameSize) {
  funcs.push_back(FuncDesc{name, slot, entry, frameSize, 0});
  if (slot >= functionSlots) functionSlots = slot + 1;
  return slot;
}

void ClassDesc::AddState(StateDesc state) {
  if (state.slot >= stateSlots) stateSlots = state.slot + 1;
  // A state may override a slot that no function of the class itself fills, so the overrides widen
  // the function table too. They are read before the state is moved away below.
  for (const FuncDesc& f : state.overrides)
    if (f.slot >= functionSlots) functionSlots = f.slot + 1;
  states.push_back(std::move(state));
}

// Puts the Program class at index 0, so classes added later start at 1.
ProgramBuilder::ProgramBuilder() {
  ClassDesc program;
  program.name = "Program";
  program.dataSize = 4;  // the word that holds the time step of the latest tick
  classes.push_back(program);
}

// Each distinct name is stored once and keeps its index, as entries are only appended. Build
// depends on this: its second round of calls must find the indices made by the first.
std::uint32_t ProgramBuilder::Name(const std::string& name) {
  auto it = nameIndex_.find(name);
  if (it != nameIndex_.end()) return it->second;
  names_.push_back(name);
  auto index = static_cast<std::uint32_t>(names_.size() - 1);
  nameIndex_.emplace(name, index);
  return index;
}

// Unlike Name, this does not look for an equal text: adding the same string twice gives two
// indices.
std::uint32_t ProgramBuilder::String(const std::string& text) {
  strings_.push_back(text);
  return static_cast<std::uint32_t>(strings_.size() - 1);
}

// Starts the new class where its base ends, so that its variables follow the inherited ones and
// its slot counts cover the inherited slots. The values are copied, so additions made to the base
// afterwards do not reach it. An unknown base index throws.
ClassDesc ProgramBuilder::Derived(std::uint32_t base, const char* name) const {
  ClassDesc c;
  c.name = name;
  c.base = base;
  c.dataSize = classes.at(base).dataSize;
  c.functionSlots = classes.at(base).functionSlots;
  c.stateSlots = classes.at(base).stateSlots;
  return c;
}

// The returned index is what a derived class stores as its base. The vector may reallocate here,
// so references to earlier classes should not be kept across this call.
std::uint32_t ProgramBuilder::AddClass(ClassDesc desc) {
  classes.push_back(std::move(desc));
  return static_cast<std::uint32_t>(classes.size() - 1);
}

std::uint32_t ProgramBuilder::AddStruct(StructDesc desc) {
  structs.push_back(std::move(desc));
  return static_cast<std::uint32_t>(structs.size() - 1);
}

std::uint32_t ProgramBuilder::AddEnum(EnumDesc desc) {
  enums.push_back(std::move(desc));
  return static_cast<std::uint32_t>(enums.size() - 1);
}

// A name missing from the interning loops below would get its index only after the name count and
// table were written, so a new description that carries a name must be added there as well.
// Building twice without changes gives the same bytes, since the second run finds all its names.
std::vector<std::uint8_t> ProgramBuilder::Build() {
  // Intern every name first so that the name table is complete.
  Name("");
  for (const StructDesc& s : structs) {
    Name(s.name);
    for (const FieldDesc& f : s.fields) Name(f.name);
  }
  for (const EnumDesc& e : enums) {
    Name(e.name);
    for (const std::string& v : e.values) Name(v);
  }
  for (const ClassDesc& c : classes) {
    Name(c.name);
    for (const VarDesc& v : c.vars) Name(v.name);
    for (const FuncDesc& f : c.funcs) Name(f.name);
    for (const StateDesc& s : c.states) {
      Name(s.name);
      for (const FuncDesc& f : s.overrides) Name(f.name);
    }
  }
  // Resolved before the first byte is written, so an unbound label throws here. The reference
  // stays good as long as Code() is not called again.
  const std::vector<Instruction>& instructions = code.Code();

  Writer w;
  w.U8(static_cast<std::uint8_t>(magic[0]));
  w.U8(static_cast<std::uint8_t>(magic[1]));
  w.U16(version);
  // The header gives the counts of all the tables ahead of their contents, in the order in which
  // the tables follow.
  w.U32(static_cast<std::uint32_t>(names_.size()));
  w.U32(static_cast<std::uint32_t>(strings_.size()));
  w.U32(static_cast<std::uint32_t>(structs.size()));
  w.U32(static_cast<std::uint32_t>(enums.size()));
  w.U32(static_cast<std::uint32_t>(classes.size()));
  w.U32(static_cast<std::uint32_t>(instructions.size()));
  w.U32(externals);
  w.U32(0);

  for (const std::string& n : names_) w.Text(n);
  for (const std::string& s : strings_) w.Text(s);

  for (const StructDesc& s : structs) {
    w.U32(Name(s.name));
    w.U32(static_cast<std::uint32_t>(s.fields.size()));
    for (const FieldDesc& f : s.fields) {
      w.U32(Name(f.name));
      w.U8(f.type);
      w.U32(f.typeIndex);
      w.U32(f.count);
      w.I32(f.resizeSlot);
      w.U32(f.offset);
    }
  }
  for (const EnumDesc& e : enums) {
    w.U32(Name(e.name));
    w.U32(static_cast<std::uint32_t>(e.values.size()));
    for (const std::string& v : e.values) w.U32(Name(v));
  }
  // Class functions and state overrides share this record of five words, with the spare word
  // between slot and entry.
  auto function = [&w, this](const FuncDesc& f) {
    w.U32(Name(f.name));
    w.U32(f.slot);
    w.U32(f.spare);
    w.U32(f.entry);
    w.U32(f.frameSize);
  };
  for (const ClassDesc& c : classes) {
    w.U32(Name(c.name));
    w.U32(c.base);
    w.U32(c.dataSize);
    // The three counts stand before the variables, functions and states, which follow the fixed
    // part in this same order.
    w.U32(static_cast<std::uint32_t>(c.vars.size()));
    w.U32(static_cast<std::uint32_t>(c.funcs.size()));
    w.U32(static_cast<std::uint32_t>(c.states.size()));
    w.U32(c.functionSlots);
    w.U32(c.stateSlots);
    w.U32(c.initialState);
    w.I32(c.constructor);
    w.I32(c.exitFunction);
    for (const VarDesc& v : c.vars) {
      w.U32(Name(v.name));
      w.U8(v.saved ? 1 : 0);
      w.U32(v.textIndex);
      w.U8(v.type);
      w.U32(v.typeIndex);
      w.U32(v.count);
      w.I32(v.resizeSlot);
      w.U32(v.offset);
    }
    for (const FuncDesc& f : c.funcs) function(f);
    for (const StateDesc& s : c.states) {
      w.U32(Name(s.name));
      w.U32(s.slot);
      w.U32(static_cast<std::uint32_t>(s.overrides.size()));
      w.U32(s.entry);
      w.U32(s.frameSize);
      for (const FuncDesc& f : s.overrides) function(f);
    }
  }
  // No length is written in front of the code: the instruction count in the header and the fixed
  // instruction size determine it.
  std::vector<std::uint8_t> code_bytes = EncodeInstructions(instructions);
  w.bytes.insert(w.bytes.end(), code_bytes.begin(), code_bytes.end());
  return w.bytes;
}

// --- Instructions --------------------------------------------------------------

std::vector<std::uint8_t> EncodeInstructions(const std::vector<Instruction>& code) {
  Writer w;
  for (const Instruction& i : code) {
    w.U8(i.op);
    for (std::uint8_t p : i.pad) w.U8(p);
    // The three modes sit together ahead of the three fields, so an instruction takes 19 bytes:
    // opcode, three pad bytes, three modes and three 4-byte fields.
    w.U8(i.x.mode);
    w.U8(i.y.mode);
    w.U8(i.z.mode);
    w.U32(i.x.field);
    w.U32(i.y.field);
    w.U32(i.z.field);
  }
  return w.bytes;
}

std::vector<Instruction> DecodeInstructions(std::span<const std::uint8_t> bytes) {
  // Puts the word together from single bytes, because the fields start at odd offsets such as 7
  // and are stored low byte first.
  auto u32 = [&bytes](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  };
  std::vector<Instruction> code;
  // An incomplete instruction at the end is dropped. The subtraction cannot wrap, as at grows only
  // after a whole instruction was seen to fit.
  for (std::size_t at = 0; bytes.size() - at >= kInstructionSize; at += kInstructionSize) {
    Instruction i;
    i.op = bytes[at];
    i.pad[0] = bytes[at + 1];
    i.pad[1] = bytes[at + 2];
    i.pad[2] = bytes[at + 3];
    i.x = {bytes[at + 4], u32(at + 7)};
    i.y = {bytes[at + 5], u32(at + 11)};
    i.z = {bytes[at + 6], u32(at + 15)};
    code.push_back(i);
  }
  return code;
}

namespace {

// Writes an immediate as #5, a variable as G+8 and a value reached through a pointer as [F-4]. The
// field is printed as a signed integer, so an immediate holding the bits of 1.0f appears as
// #1065353216.
std::string FormatOperand(const Operand& o) {
  static const char* const kBase[] = {"?", "G", "S", "F", "T", "?5", "?6", "?7"};
  char buffer[48];
  auto field = static_cast<std::int32_t>(o.field);
  OperandKind kind = ModeKind(o.mode);
  if (kind == KindImmediate) {
    std::snprintf(buffer, sizeof buffer, "#%d", field);
  } else {
    std::snprintf(buffer, sizeof buffer, "%s%s%+d%s", kind == KindIndirect ? "[" : "", kBase[ModeBase(o.mode)],
                  field, kind == KindIndirect ? "]" : "");
  }
  return buffer;
}

}  // namespace

std::string Disassemble(const std::vector<Instruction>& code) {
  std::string out;
  char line[160];
  for (std::size_t n = 0; n < code.size(); ++n) {
    const Instruction& i = code[n];
    // An unknown opcode must not be used as an index into kOpInfo, so it is shown as a raw byte
    // and the listing goes on.
    if (!IsValidOpcode(i.op)) {
      std::snprintf(line, sizeof line, "%04zu  .byte 0x%02X\n", n, i.op);
      out += line;
      continue;
    }
    const OpInfo& info = kOpInfo[i.op];
    std::string operands;
    const Operand* ops[3] = {&i.x, &i.y, &i.z};
    for (int k = 0; k < 3; ++k) {
      // A negative width marks an operand that the opcode does not use.
      if (info.width[k] < 0) continue;
      if (!operands.empty()) operands += ", ";
      operands += FormatOperand(*ops[k]);
    }
    std::snprintf(line, sizeof line, "%04zu  %-11s %s\n", n, std::string(info.mnemonic).c_str(), operands.c_str());
    out += line;
  }
  return out;
}

std::string Disassemble(std::span<const std::uint8_t> bytes) { return Disassemble(DecodeInstructions(bytes)); }

}  // namespace fixture::script
