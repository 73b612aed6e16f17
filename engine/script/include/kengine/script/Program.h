// The compiled script program ("Scripts.prg") in memory: names, strings,
// structs, enums, classes, the shared code and the natives table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "kengine/core/KString.h"
#include "kengine/core/Managed.h"
#include "kengine/script/Variable.h"

namespace KEngine {
class KObject;
class KTokenizer;
class KFile;
}  // namespace KEngine

namespace KEngine::Script {

class KThread;
struct KClassFactory;  // bound by the class factory, by class name

// A native takes the running thread and its owner and returns the bytes to pop.
using KNativeFunction = std::uint32_t (*)(KThread* thread, KObject* owner);

struct KFunction {
  std::uint32_t name = 0;
  std::uint32_t slot = 0;
  std::uint32_t entry = 0;
  std::uint32_t frameSize = 0;
  std::uint32_t spare = 0;
};

struct KState {
  std::uint32_t name = 0;
  std::uint32_t slot = 0;
  std::uint32_t entry = 0;
  std::uint32_t frameSize = 0;
  std::vector<KFunction> overrides;
};

struct KScriptEnum {
  std::uint32_t name = 0;
  std::vector<std::uint32_t> values;  // enumerator name indexes, in order
};

struct KScriptStruct {
  std::uint32_t name = 0;
  std::uint32_t size = 0;
  std::vector<std::unique_ptr<KVariable>> fields;
};

class KClass {
 public:
  virtual ~KClass();

  // The first class in table order with this name; null when none.
  static KClass* Find(const KString& name);
  static KClass* Find(const char* name) { return Find(KString(name)); }

  // Own variables first, then the base chain's; null when none.
  KVariable* FindVariable(const KString& name) const;
  KVariable* FindVariable(const char* name) const;
  int GetVarOffset(const char* name) const;
  int GetVarSetSize(const char* name) const;
  const KFunction* FindFunction(const char* name) const;
  int FindFunctionSlot(const char* name) const;

  bool ReadVariable(const char* name, void* data, KTokenizer& tokenizer) const;
  void CopyVariables(void* destination, const void* source) const;
  void WriteVariables(const void* data, KFile& file, const void* defaults) const;

  std::uint32_t index = 0;
  KString name;
  KClass* base = nullptr;
  std::uint32_t dataSize = 0;
  std::uint32_t initialState = 0;
  std::int32_t constructor = 0;
  std::int32_t exitFunction = 0;
  std::uint32_t functionSlots = 0;
  std::uint32_t stateSlots = 0;
  std::vector<std::unique_ptr<KVariable>> variables;
  std::vector<KFunction> functions;
  std::vector<KState> states;
  const KClassFactory* nativeFactory = nullptr;
};

// Highest native index that the engine's basic natives use.
inline constexpr std::uint32_t kHighestBasicNative = 54;

class KProgram {
 public:
  KProgram();
  ~KProgram();

  std::vector<KString> names;
  std::vector<KString> strings;
  std::vector<KScriptStruct> structs;
  std::vector<KScriptEnum> enums;
  std::vector<std::unique_ptr<KClass>> classes;
  // The instructions as stored, 19 bytes each, in the script arena; one
  // sentinel instruction follows them.
  std::byte* code = nullptr;
  std::uint32_t instructionCount = 0;
  // The interpreter's host-side form of each instruction, at the same byte
  // offsets as the code (host only: script code never sees it).
  std::vector<std::uint8_t> hostCode;
  std::vector<KNativeFunction> natives;
  bool loaded = false;
  KUnknownPtr<KThread> programThread;

  const std::byte* Instruction(std::uint32_t index) const { return code + std::size_t{index} * 19; }
  // Drops everything: only tests load more than one program per process.
  void Reset();
};

extern KProgram program;

// Loads "Scripts.prg". The application will bind natives up to `highestNative`;
// a program that declares fewer externals is refused.
bool LoadProgram(std::uint32_t highestNative = kHighestBasicNative);
// Parses and verifies a program into `p` without running anything; false
// (lastError 1 and a log line) for a truncated or inconsistent program.
bool ParseProgram(std::span<const std::uint8_t> bytes, KProgram& p, std::uint32_t highestNative = kHighestBasicNative);
// LoadProgram from bytes already read.
bool LoadProgramFromMemory(std::span<const std::uint8_t> bytes, std::uint32_t highestNative = kHighestBasicNative);

// The entry the loader puts at every index of the natives table: throws
// KThread::UnresolvedExternalFunction.
std::uint32_t UnresolvedNative(KThread* thread, KObject* owner);

// Binds a native; false (and a log line) when the index lies outside the table.
bool RegisterNative(std::uint32_t index, KNativeFunction function);
// The basic natives 1, 20 to 22 and 30 to 54.
void RegisterBasicNatives();

}  // namespace KEngine::Script
