// Test fixture: builds compiled script programs ("Scripts.prg") byte for byte,
// with an assembler for the instructions and a disassembler for readable
// failures. Tests describe classes, structs and enums here and load the bytes.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kengine/script/Opcodes.h"

namespace fixture::script {

using KEngine::Script::Op;

// Type codes of variable and field records.
enum TypeCode : std::uint8_t {
  TBool = 1, TInt = 2, TFloat = 3, TString = 4, TEnum = 5, TStruct = 6, TObject = 7,
  TVec2 = 12, TVec3 = 13, TVec4 = 14,
};

struct Operand {
  std::uint8_t mode = 0;  // kind | base << 2
  std::uint32_t field = 0;
};

// Operand constructors, one per mode.
Operand Imm(std::int32_t value);
Operand ImmF(float value);
Operand Global(std::int32_t offset);
Operand Self(std::int32_t offset);
Operand Frame(std::int32_t offset);
Operand Top(std::int32_t offset);
// The word at the location holds the operand's script address.
Operand Ind(Operand location);
Operand Raw(std::uint8_t mode, std::uint32_t field);

struct Instruction {
  std::uint8_t op = 0;
  std::uint8_t pad[3] = {0, 0, 0};
  Operand x, y, z;
};

struct Label {
  int id = -1;
};

// One argument of a call sequence: the value's location and its size in bytes.
struct Arg {
  Operand value;
  std::uint32_t size = 4;
};

class Assembler {
 public:
  std::uint32_t Here() const { return static_cast<std::uint32_t>(code_.size()); }
  std::uint32_t Emit(Op op, Operand x = {}, Operand y = {}, Operand z = {});
  std::uint32_t EmitRaw(const Instruction& instruction);

  Label NewLabel();
  void Bind(Label label);
  void Jump(Label target);
  void JumpIfTrue(Operand condition, Label target);
  void JumpIfFalse(Operand condition, Label target);

  // Call sequences: reserve and grow the stack for the hidden result pointer
  // (when `result` is given) and the arguments, store them in order, then call.
  // A script callee pops them with its return; a native pops what it returns.
  void CallOwn(std::uint32_t slot, std::vector<Arg> args = {}, std::optional<Operand> result = {});
  void CallGlobal(std::uint32_t slot, std::vector<Arg> args = {}, std::optional<Operand> result = {});
  void CallNative(std::uint32_t index, std::vector<Arg> args = {}, std::optional<Operand> result = {});
  void CallIndirect(Operand object, std::uint32_t slot, std::vector<Arg> args = {},
                    std::optional<Operand> result = {});
  // Bytes a call sequence pushes for these arguments and result.
  static std::uint32_t ArgBytes(const std::vector<Arg>& args, bool hasResult);

  // Inside a function with `argBytes` bytes of arguments (result pointer
  // included): where the result goes, and where argument k from the end lies.
  static Operand Result(std::uint32_t argBytes) { return Ind(Frame(-static_cast<std::int32_t>(argBytes))); }
  static Operand ArgFromEnd(std::uint32_t k) { return Frame(-4 * static_cast<std::int32_t>(k)); }
  // A function's frame starts with the caller's instruction and frame base;
  // its locals follow. (State code runs without that header.)
  static constexpr std::uint32_t kFrameHeaderBytes = 8;
  static Operand Local(std::uint32_t offset) { return Frame(static_cast<std::int32_t>(kFrameHeaderBytes + offset)); }
  // The frame size of a function with `localBytes` bytes of locals.
  static constexpr std::uint32_t FunctionFrame(std::uint32_t localBytes) { return kFrameHeaderBytes + localBytes; }
  void Return(std::uint32_t argBytes) { Emit(Op::Return, Imm(static_cast<std::int32_t>(argBytes))); }

  // Waits and latent blocks: open a block, the body, then yield and close.
  void Wait(Operand seconds);
  void BeginLatent(std::optional<Operand> seconds);  // nullopt: untimed
  void EndLatent();

  // Element `index` of the dynamic array whose pointer lies at `array`: the
  // address is computed into `scratch` (a 4-byte location) and the element
  // is returned as an indirect operand through it.
  Operand Element(Operand array, Operand index, std::uint32_t elementSize, Operand scratch);

  const std::vector<Instruction>& Code() const;

 private:
  void CallSequence(Op op, Operand x, Operand y, std::vector<Arg> args, std::optional<Operand> result);

  std::vector<Instruction> code_;
  std::vector<std::int64_t> labels_;                      // bound position, -1 while unbound
  std::vector<std::pair<std::uint32_t, int>> fixups_;     // instruction, label; offset in X or Y
  mutable std::vector<Instruction> resolved_;
};

struct VarDesc {
  std::string name;
  std::uint8_t type = TInt;
  std::uint32_t typeIndex = 0;  // enum or struct index
  std::uint32_t count = 1;      // 0 dynamic array, 1 single, n fixed array
  std::int32_t resizeSlot = -1;
  std::uint32_t offset = 0;
  bool saved = false;
  std::uint32_t textIndex = 0;  // string index kept with a saved variable
};

struct FuncDesc {
  std::string name;
  std::uint32_t slot = 0;
  std::uint32_t entry = 0;
  std::uint32_t frameSize = 8;
  std::uint32_t spare = 0;
};

struct StateDesc {
  std::string name;
  std::uint32_t slot = 0;
  std::uint32_t entry = 0;
  std::uint32_t frameSize = 0;
  std::vector<FuncDesc> overrides;
};

struct ClassDesc {
  std::string name;
  std::uint32_t base = 0;
  std::uint32_t dataSize = 4;  // the self word
  std::vector<VarDesc> vars;
  std::vector<FuncDesc> funcs;
  std::vector<StateDesc> states;
  std::uint32_t functionSlots = 0;
  std::uint32_t stateSlots = 0;
  std::uint32_t initialState = 0;
  std::int32_t constructor = 0;
  std::int32_t exitFunction = 0;

  // Appends a variable at the end of the instance data and returns its offset.
  std::uint32_t AddVar(VarDesc var, std::uint32_t elementSize = 4);
  // Adds a function record; the slot count grows to hold it.
  std::uint32_t AddFunc(const std::string& name, std::uint32_t slot, std::uint32_t entry,
                        std::uint32_t frameSize = 8);
  void AddState(StateDesc state);
};

struct FieldDesc {
  std::string name;
  std::uint8_t type = TInt;
  std::uint32_t typeIndex = 0;
  std::uint32_t count = 1;
  std::int32_t resizeSlot = -1;
  std::uint32_t offset = 0;
};

struct StructDesc {
  std::string name;
  std::vector<FieldDesc> fields;
};

struct EnumDesc {
  std::string name;
  std::vector<std::string> values;
};

class ProgramBuilder {
 public:
  ProgramBuilder();

  // Interned name and string constant indexes.
  std::uint32_t Name(const std::string& name);
  std::uint32_t String(const std::string& text);

  // Class 0 is the program class; it exists from the start.
  ClassDesc& Program() { return classes[0]; }
  std::uint32_t AddClass(ClassDesc desc);
  // A class deriving from `base`: its instance data and slots follow the
  // base's, with no variables, functions or states of its own yet.
  ClassDesc Derived(std::uint32_t base, const char* name) const;
  ClassDesc& Class(std::uint32_t index) { return classes.at(index); }
  std::uint32_t AddStruct(StructDesc desc);
  std::uint32_t AddEnum(EnumDesc desc);

  Assembler code;
  std::vector<ClassDesc> classes;
  std::vector<StructDesc> structs;
  std::vector<EnumDesc> enums;
  std::uint32_t externals = 415;
  std::uint16_t version = 0x80;
  char magic[2] = {'K', 'S'};

  std::vector<std::uint8_t> Build();

 private:
  std::vector<std::string> names_;
  std::map<std::string, std::uint32_t> nameIndex_;
  std::vector<std::string> strings_;
};

// Encodes instructions in the file's 19-byte layout.
std::vector<std::uint8_t> EncodeInstructions(const std::vector<Instruction>& code);
std::vector<Instruction> DecodeInstructions(std::span<const std::uint8_t> bytes);
// One line per instruction: "0003  iadd      F+8, F+8, #1".
std::string Disassemble(std::span<const std::uint8_t> bytes);
std::string Disassemble(const std::vector<Instruction>& code);

}  // namespace fixture::script
