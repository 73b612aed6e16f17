// Reads "Scripts.prg". The file comes from outside: every count, index and
// offset is checked here, once, so that nothing later reads out of bounds.
#include <cstring>
#include <vector>

#include "HostCode.h"
#include "ProgramVerifier.h"
#include "ScriptMemory.h"
#include "kengine/core/ByteReader.h"
#include "kengine/core/Log.h"
#include "kengine/core/ScriptArena.h"
#include "kengine/script/Opcodes.h"
#include "kengine/script/Thread.h"

namespace KEngine::Script {

KProgram program;

namespace {

// A table larger than this is a corrupt header, not a program.
constexpr std::uint32_t kMaxExternals = 1u << 16;

constexpr std::size_t kHeaderSize = 36;
constexpr std::size_t kStructRecord = 8, kFieldRecord = 21, kEnumRecord = 8, kClassRecord = 44;
constexpr std::size_t kVariableRecord = 26, kFunctionRecord = 20, kStateRecord = 20;

struct Fail {
  const char* message;
};

// Counts read from the file must fit in what is left of it before anything is sized.
void CheckCount(const ByteReader& in, std::uint64_t count, std::size_t recordSize) {
  if (count > in.Remaining() / recordSize) throw Fail{"Error: Program truncated.\n"};
}

void Need(const ByteReader& in) {
  if (in.Failed()) throw Fail{"Error: Program truncated.\n"};
}

void ReadTexts(ByteReader& in, std::vector<KString>& out) {
  for (KString& text : out) {
    std::uint8_t length = in.U8();
    if (length == 0) continue;
    std::string_view bytes = in.String(length);
    Need(in);
    // The stored bytes end in a zero that the length counts; the text is what precedes the first zero.
    text = KString(std::string_view(bytes.data(), strnlen(bytes.data(), bytes.size())));
  }
  Need(in);
}

std::uint32_t NameIndex(ByteReader& in, const KProgram& p) {
  std::uint32_t index = in.U32();
  Need(in);
  if (index >= p.names.size()) throw Fail{"Error: Program name index out of range.\n"};
  return index;
}

// A variable or field record after its name (and the saved flag and text of
// a variable). Null for a type code the engine has no variable for.
std::unique_ptr<KVariable> ReadVariable(ByteReader& in, const KProgram& p, std::uint32_t structLimit) {
  std::uint8_t type = in.U8();
  std::uint32_t typeIndex = in.U32();
  std::uint32_t count = in.U32();
  std::int32_t resizeSlot = in.I32();
  std::uint32_t offset = in.U32();
  Need(in);
  const KScriptStruct* structType = nullptr;
  const KScriptEnum* enumType = nullptr;
  if (type == VarStruct) {
    // A struct field may only use a struct defined before it: no cycles, and every size is known.
    if (typeIndex >= structLimit) throw Fail{"Error: Program struct index out of range.\n"};
    structType = &p.structs[typeIndex];
  } else if (type == VarEnum) {
    if (typeIndex >= p.enums.size()) throw Fail{"Error: Program enum index out of range.\n"};
    enumType = &p.enums[typeIndex];
  }
  std::unique_ptr<KVariable> variable = KVariable::Create(type, structType, enumType);
  if (!variable) return variable;
  variable->count = count;
  variable->resizeSlot = resizeSlot;
  variable->offset = offset;
  if (std::uint64_t{variable->elementSize} * count > 0xFFFFFFFFu)
    throw Fail{"Error: Program variable too large.\n"};
  return variable;
}

void CheckPlacement(const KVariable& variable, std::uint32_t size) {
  if (variable.StorageSize() > size || variable.offset > size - variable.StorageSize())
    throw Fail{"Error: Program variable lies outside its data.\n"};
}

KFunction ReadFunction(ByteReader& in, const KProgram& p, std::uint32_t instructionCount) {
  KFunction f;
  f.name = NameIndex(in, p);
  f.slot = in.U32();
  f.spare = in.U32();
  f.entry = in.U32();
  f.frameSize = in.U32();
  Need(in);
  if (f.entry >= instructionCount) throw Fail{"Error: Program function entry out of range.\n"};
  // A function's frame starts with the 8-byte header.
  if (f.frameSize < 8 || f.frameSize > KScriptStack::kLimit) throw Fail{"Error: Program function frame size out of range.\n"};
  return f;
}

void Parse(std::span<const std::uint8_t> bytes, KProgram& p, std::uint32_t highestNative) {
  ByteReader in(bytes);
  if (bytes.size() < kHeaderSize) throw Fail{"Error: Program truncated.\n"};
  std::uint8_t magic0 = in.U8(), magic1 = in.U8();
  if (magic0 != 'K' || magic1 != 'S') throw Fail{"Error: Illegal program identifier.\n"};
  if (in.U16() != 0x80) throw Fail{"Error: Illegal program version.\n"};
  std::uint32_t nameCount = in.U32();
  std::uint32_t stringCount = in.U32();
  std::uint32_t structCount = in.U32();
  std::uint32_t enumCount = in.U32();
  std::uint32_t classCount = in.U32();
  std::uint32_t instructionCount = in.U32();
  std::uint32_t externals = in.U32();
  in.U32();
  Need(in);
  if (externals >= kMaxExternals) throw Fail{"Error: Program declares too many externals.\n"};
  if (externals < highestNative)
    throw Fail{"Error: Program declares fewer externals than the natives the engine binds.\n"};
  // Class 0, the program class, always exists.
  if (classCount == 0) throw Fail{"Error: Program has no program class.\n"};
  if (std::uint64_t{instructionCount} * kInstructionSize > in.Remaining())
    throw Fail{"Error: Program truncated.\n"};

  // Every table is sized from the header before any record is read: a struct
  // field may be of an enum type, and a class may name a base that comes later.
  CheckCount(in, nameCount, 1);
  CheckCount(in, stringCount, 1);
  CheckCount(in, structCount, kStructRecord);
  CheckCount(in, enumCount, kEnumRecord);
  CheckCount(in, classCount, kClassRecord);
  p.names.resize(nameCount);
  p.strings.resize(stringCount);
  p.structs.resize(structCount);
  p.enums.resize(enumCount);
  p.classes.resize(classCount);
  for (auto& c : p.classes) c = std::make_unique<KClass>();

  ReadTexts(in, p.names);
  ReadTexts(in, p.strings);

  for (std::uint32_t s = 0; s < structCount; ++s) {
    KScriptStruct& st = p.structs[s];
    st.name = NameIndex(in, p);
    std::uint32_t fieldCount = in.U32();
    Need(in);
    CheckCount(in, fieldCount, kFieldRecord);
    std::uint64_t size = 0;
    for (std::uint32_t f = 0; f < fieldCount; ++f) {
      std::uint32_t name = NameIndex(in, p);
      std::unique_ptr<KVariable> field = ReadVariable(in, p, s);
      if (!field) continue;
      field->name = name;
      size += field->StorageSize();
      if (size > 0xFFFFFFFFu) throw Fail{"Error: Program struct too large.\n"};
      st.fields.push_back(std::move(field));
    }
    st.size = static_cast<std::uint32_t>(size);
    for (const auto& field : st.fields) CheckPlacement(*field, st.size);
  }

  for (KScriptEnum& e : p.enums) {
    e.name = NameIndex(in, p);
    std::uint32_t count = in.U32();
    Need(in);
    CheckCount(in, count, 4);
    e.values.resize(count);
    for (std::uint32_t& v : e.values) v = NameIndex(in, p);
  }

  std::vector<std::uint32_t> baseIndex(classCount);
  for (std::uint32_t ci = 0; ci < classCount; ++ci) {
    KClass& c = *p.classes[ci];
    c.index = ci;
    c.name = p.names[NameIndex(in, p)];
    baseIndex[ci] = in.U32();
    c.dataSize = in.U32();
    std::uint32_t varCount = in.U32();
    std::uint32_t funcCount = in.U32();
    std::uint32_t stateCount = in.U32();
    c.functionSlots = in.U32();
    c.stateSlots = in.U32();
    c.initialState = in.U32();
    c.constructor = in.I32();
    c.exitFunction = in.I32();
    Need(in);
    if (baseIndex[ci] >= classCount) throw Fail{"Error: Program base class index out of range.\n"};
    if (baseIndex[ci] != 0) c.base = p.classes[baseIndex[ci]].get();
    // The instance's first word refers to the instance itself.
    if (c.dataSize < 4 || c.dataSize > (64u << 20)) throw Fail{"Error: Program class data size out of range.\n"};
    // Every slot must be able to hold a record; a table has no more slots than the file has bytes.
    if (c.functionSlots > bytes.size() || c.stateSlots > bytes.size())
      throw Fail{"Error: Program slot count out of range.\n"};
    if (c.initialState >= c.stateSlots && c.initialState != 0) throw Fail{"Error: Program initial state out of range.\n"};
    if ((c.constructor > 0 && static_cast<std::uint32_t>(c.constructor) >= c.functionSlots) ||
        (c.exitFunction > 0 && static_cast<std::uint32_t>(c.exitFunction) >= c.functionSlots))
      throw Fail{"Error: Program function slot out of range.\n"};

    CheckCount(in, varCount, kVariableRecord);
    for (std::uint32_t v = 0; v < varCount; ++v) {
      std::uint32_t name = NameIndex(in, p);
      bool saved = in.U8() != 0;
      std::uint32_t text = in.U32();
      Need(in);
      std::unique_ptr<KVariable> variable = ReadVariable(in, p, structCount);
      if (!variable) continue;
      variable->name = name;
      variable->saved = saved;
      if (saved && text > 0) {
        if (text >= p.strings.size()) throw Fail{"Error: Program string index out of range.\n"};
        variable->text = p.strings[text];
      }
      CheckPlacement(*variable, c.dataSize);
      c.variables.push_back(std::move(variable));
    }
    CheckCount(in, funcCount, kFunctionRecord);
    c.functions.reserve(funcCount);
    for (std::uint32_t f = 0; f < funcCount; ++f) {
      c.functions.push_back(ReadFunction(in, p, instructionCount));
      if (c.functions.back().slot >= c.functionSlots) throw Fail{"Error: Program function slot out of range.\n"};
    }
    CheckCount(in, stateCount, kStateRecord);
    c.states.reserve(stateCount);
    for (std::uint32_t s = 0; s < stateCount; ++s) {
      KState st;
      st.name = NameIndex(in, p);
      st.slot = in.U32();
      std::uint32_t overrideCount = in.U32();
      st.entry = in.U32();
      st.frameSize = in.U32();
      Need(in);
      if (st.slot >= c.stateSlots || st.slot == 0) throw Fail{"Error: Program state slot out of range.\n"};
      if (st.entry >= instructionCount) throw Fail{"Error: Program state entry out of range.\n"};
      if (st.frameSize > KScriptStack::kLimit) throw Fail{"Error: Program state frame size out of range.\n"};
      CheckCount(in, overrideCount, kFunctionRecord);
      st.overrides.reserve(overrideCount);
      for (std::uint32_t o = 0; o < overrideCount; ++o) {
        st.overrides.push_back(ReadFunction(in, p, instructionCount));
        if (st.overrides.back().slot >= c.functionSlots) throw Fail{"Error: Program function slot out of range.\n"};
      }
      c.states.push_back(std::move(st));
    }
  }
  // Base chains end; a derived class holds its bases' data and slots.
  for (std::uint32_t ci = 0; ci < classCount; ++ci) {
    std::uint32_t steps = 0;
    for (const KClass* b = p.classes[ci]->base; b != nullptr; b = b->base)
      if (++steps > classCount) throw Fail{"Error: Program class derives from itself.\n"};
    const KClass& c = *p.classes[ci];
    if (c.base != nullptr && (c.base->dataSize > c.dataSize || c.base->functionSlots > c.functionSlots ||
                              c.base->stateSlots > c.stateSlots))
      throw Fail{"Error: Program class is smaller than its base.\n"};
  }

  std::span<const std::uint8_t> code = in.Bytes(std::size_t{instructionCount} * kInstructionSize);
  Need(in);
  // The code lives in the script arena ("address of" may point into it), with
  // one sentinel instruction after it.
  std::size_t codeBytes = code.size() + kInstructionSize;
  p.code = static_cast<std::byte*>(ScriptArena::Allocate(codeBytes));
  if (p.code == nullptr) throw Fail{"Error: Out of memory for the program code.\n"};
  std::memcpy(p.code, code.data(), code.size());
  std::memset(p.code + code.size(), 0, kInstructionSize);
  p.code[code.size()] = std::byte{0xFF};
  ScriptArena::SetScriptVisible(p.code, codeBytes);
  p.instructionCount = instructionCount;
  p.natives.assign(std::size_t{externals} + 1, nullptr);

  if (const char* error = VerifyCode(p)) throw Fail{error};
  TranslateCode(p);
}

}  // namespace

KProgram::KProgram() = default;
KProgram::~KProgram() { Reset(); }

void KProgram::Reset() {
  programThread.Reset();
  // Only the global program owns script data; a parsed copy leaves it alone.
  if (this == &program) {
    ReleaseAllStringHolders();
    ReleaseAllScriptArrays();
  }
  classes.clear();
  structs.clear();
  enums.clear();
  names.clear();
  strings.clear();
  natives.clear();
  if (code != nullptr) ScriptArena::Release(code);
  code = nullptr;
  hostCode.clear();
  instructionCount = 0;
  loaded = false;
}

std::uint32_t UnresolvedNative(KThread*, KObject*) { throw KThread::UnresolvedExternalFunction(); }

bool ParseProgram(std::span<const std::uint8_t> bytes, KProgram& p, std::uint32_t highestNative) {
  try {
    Parse(bytes, p, highestNative);
  } catch (const Fail& fail) {
    p.Reset();
    lastError = 1;
    Log("%s", fail.message);
    return false;
  }
  for (KNativeFunction& n : p.natives) n = UnresolvedNative;
  return true;
}

bool LoadProgramFromMemory(std::span<const std::uint8_t> bytes, std::uint32_t highestNative) {
  if (program.loaded) {
    lastError = 1;
    Log("Error: Program already loaded.\n");
    return false;
  }
  if (!ParseProgram(bytes, program, highestNative)) return false;
  program.loaded = true;
  // Class 0's constructor runs now, before the application binds its natives:
  // whatever it throws fails the load.
  try {
    KUnknownPtr<KThread> thread = KThread::Create(program.classes[0].get(), nullptr);
    if (!thread) {
      lastError = 1;
      Log("Error: Could not create the program thread.\n");
      return false;
    }
    program.programThread = std::move(thread);
  } catch (const Exception& e) {
    lastError = 1;
    Log("%s.\n", e.GetMessage().c_str());
    return false;
  }
  lastError = 0;
  return true;
}

bool RegisterNative(std::uint32_t index, KNativeFunction function) {
  if (index >= program.natives.size()) {
    Log("Error: Native %u lies outside the natives table of %zu entries.\n", index, program.natives.size());
    return false;
  }
  program.natives[index] = function;
  return true;
}

}  // namespace KEngine::Script
