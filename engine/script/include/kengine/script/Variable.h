// Type objects of script variables and struct fields: where a value lies in
// the instance data and how big it is. The text form (ReadSingleValue,
// WriteSingleValue, Read, Write) lives in VariableText.cpp.
#pragma once
#include <cstdint>
#include <memory>

#include "kengine/core/KString.h"

namespace KEngine {
class KFile;
class KTokenizer;
}  // namespace KEngine

namespace KEngine::Script {

struct KScriptEnum;
struct KScriptStruct;

enum VarType : std::uint8_t {
  VarBool = 1,
  VarInt = 2,
  VarFloat = 3,
  VarString = 4,
  VarEnum = 5,
  VarStruct = 6,
  VarObject = 7,
  VarVec2 = 12,
  VarVec3 = 13,
  VarVec4 = 14,
};

class KVariable {
 public:
  virtual ~KVariable() = default;
  virtual bool IsEmpty(const void* value) const = 0;
  virtual void Copy(void* destination, const void* source) const = 0;
  virtual bool Equals(const void* a, const void* b) const = 0;
  // Reads one value from text; false on a syntax error (lastError is set).
  virtual bool ReadSingleValue(void* value, KTokenizer& tokenizer) const = 0;
  virtual void WriteSingleValue(const void* value, KFile& file) const = 0;

  // Reads "[n]" "=" value for the variable at `value`.
  static bool Read(const KVariable& variable, void* value, KTokenizer& tokenizer);
  static void Write(KFile& file, const void* value, const KVariable& variable);
  // Copies every element; a dynamic array is resized to the source's count first.
  static void CopyValue(void* destination, const void* source, const KVariable& variable);
  static bool ValuesEqual(const void* a, const void* b, const KVariable& variable);

  // Creates the type object for a record's type code; null for other codes.
  // `structType` / `enumType` must be given for codes 6 / 5.
  static std::unique_ptr<KVariable> Create(std::uint8_t type, const KScriptStruct* structType,
                                           const KScriptEnum* enumType);

  bool IsDynamicArray() const { return count == 0; }
  // Bytes the variable takes in the instance data: 4 for a dynamic array.
  std::uint32_t StorageSize() const { return count == 0 ? 4 : elementSize * count; }

  std::uint8_t type = 0;
  std::uint32_t elementSize = 4;
  std::uint32_t name = 0;  // index into the program's name table
  bool saved = false;
  KString text;             // kept with a saved variable; nothing reads it
  std::uint32_t count = 1;  // 0 dynamic array, 1 single value, n fixed array
  std::uint32_t offset = 0;
  std::int32_t resizeSlot = -1;
  const KScriptEnum* enumType = nullptr;
  const KScriptStruct* structType = nullptr;
  std::uint32_t components = 0;  // vectors
};

#define KSCRIPT_DECLARE_VARIABLE(Name)                                             \
  class Name final : public KVariable {                                            \
   public:                                                                         \
    bool IsEmpty(const void* value) const override;                                \
    void Copy(void* destination, const void* source) const override;               \
    bool Equals(const void* a, const void* b) const override;                      \
    bool ReadSingleValue(void* value, KTokenizer& tokenizer) const override;       \
    void WriteSingleValue(const void* value, KFile& file) const override;          \
  };

KSCRIPT_DECLARE_VARIABLE(KBoolVar)
KSCRIPT_DECLARE_VARIABLE(KIntVar)
KSCRIPT_DECLARE_VARIABLE(KFloatVar)
KSCRIPT_DECLARE_VARIABLE(KStringVar)
KSCRIPT_DECLARE_VARIABLE(KEnumVar)
KSCRIPT_DECLARE_VARIABLE(KStructVar)
KSCRIPT_DECLARE_VARIABLE(KObjectVar)
KSCRIPT_DECLARE_VARIABLE(KVecVar)
#undef KSCRIPT_DECLARE_VARIABLE

// Dynamic arrays: a script word pointing at the first element, the count in
// the word before it; 0 is the empty array. Blocks live in the script arena.
std::uint32_t ScriptArrayCount(const void* arrayWord);
// Resizes the array whose pointer lies at `arrayWord` to n elements of `size`
// bytes: new elements are zero, kept ones are copied. False when the size is
// refused (negative, too large, out of memory); the array is then unchanged.
bool ResizeScriptArray(void* arrayWord, std::int32_t n, std::int32_t size);
// True when `arrayWord` holds 0 or the pointer of a live array block.
bool IsScriptArray(const void* arrayWord);

}  // namespace KEngine::Script
