/*
 * Creates the typed descriptor of a script variable and uses it to test, copy and compare values
 * that lie in raw script memory. CopyValue and ValuesEqual handle a whole variable, fixed or
 * dynamic array included, and call the type's Copy or Equals for one element at a time; structs
 * call back into them for each field, so nesting is handled by recursion. Strings are copied by
 * text and objects by counted reference, so two variables never come to share a holder or an
 * uncounted reference through a copy.
 */
#include "kengine/script/Variable.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

#include "ScriptMemory.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"

namespace KEngine::Script {

namespace {

std::uint32_t Word(const void* p) { return LoadWord<std::uint32_t>(p); }
float Float(const void* p) { return LoadWord<float>(p); }

// The tolerance is absolute: 0.5 and 0.5000005 match, but from 16 upwards neighbouring floats lie
// further apart than this, so only identical values do. A NaN matches nothing.
bool Near(float a, float b) { return std::fabs(a - b) < 1e-6f; }

// The holder's string, or null for a word that holds no live holder.
const KString* HolderOrNull(const void* p) {
  // StringHolder throws on a stale word; here that counts as no string, so that a copy or
  // comparison does not stop the script.
  try {
    return StringHolder(Word(p));
  } catch (const Exception&) {
    return nullptr;
  }
}

// A missing holder compares as an empty text, so an unset string equals "".
bool SameString(const void* a, const void* b) {
  static const KString empty;
  const KString* sa = HolderOrNull(a);
  const KString* sb = HolderOrNull(b);
  return KString::Equals(sa ? *sa : empty, sb ? *sb : empty);
}

}  // namespace

// Returns null for an unknown type. A struct type must come with its structType, whose size is
// read here.
std::unique_ptr<KVariable> KVariable::Create(std::uint8_t type, const KScriptStruct* structType,
                                             const KScriptEnum* enumType) {
  std::unique_ptr<KVariable> v;
  switch (type) {
    case VarBool: v = std::make_unique<KBoolVar>(); break;
    case VarInt: v = std::make_unique<KIntVar>(); break;
    case VarFloat: v = std::make_unique<KFloatVar>(); break;
    case VarString: v = std::make_unique<KStringVar>(); break;
    case VarEnum: v = std::make_unique<KEnumVar>(); break;
    case VarStruct: v = std::make_unique<KStructVar>(); break;
    case VarObject: v = std::make_unique<KObjectVar>(); break;
    case VarVec2:
    case VarVec3:
    case VarVec4: v = std::make_unique<KVecVar>(); break;
    default: return v;
  }
  v->type = type;
  v->elementSize = 4;
  if (type == VarStruct) {
    v->structType = structType;
    v->elementSize = structType->size;
  } else if (type == VarEnum) {
    // Enums keep the 4-byte element size set above.
    v->enumType = enumType;
  } else if (type >= VarVec2) {
    // The type code carries the number of components: code 12 gives 2 components and 8 bytes. The
    // branch takes whatever code is VarVec2 or higher, so a new type numbered there would be sized
    // as a vector.
    v->components = type - 10u;
    v->elementSize = 4 * v->components;
  }
  return v;
}

// --- Scalars -------------------------------------------------------------------

bool KBoolVar::IsEmpty(const void* value) const { return Word(value) == 0; }
void KBoolVar::Copy(void* d, const void* s) const { std::memmove(d, s, 4); }
bool KBoolVar::Equals(const void* a, const void* b) const { return Word(a) == Word(b); }

bool KIntVar::IsEmpty(const void* value) const { return Word(value) == 0; }
void KIntVar::Copy(void* d, const void* s) const { std::memmove(d, s, 4); }
bool KIntVar::Equals(const void* a, const void* b) const { return Word(a) == Word(b); }

// Tests the bits, not the number: -0.0 has its sign bit set and is not empty, although Equals
// matches it with 0.
bool KFloatVar::IsEmpty(const void* value) const { return Word(value) == 0; }
void KFloatVar::Copy(void* d, const void* s) const { std::memmove(d, s, 4); }
bool KFloatVar::Equals(const void* a, const void* b) const { return Near(Float(a), Float(b)); }

bool KEnumVar::IsEmpty(const void* value) const { return Word(value) == 0; }
void KEnumVar::Copy(void* d, const void* s) const { std::memmove(d, s, 4); }
bool KEnumVar::Equals(const void* a, const void* b) const { return Word(a) == Word(b); }

// A vector is never empty, even when its components are all zero.
bool KVecVar::IsEmpty(const void*) const { return false; }
void KVecVar::Copy(void* d, const void* s) const { std::memmove(d, s, elementSize); }
bool KVecVar::Equals(const void* a, const void* b) const {
  for (std::uint32_t i = 0; i < components; ++i)
    if (!Near(Float(static_cast<const std::byte*>(a) + 4 * i), Float(static_cast<const std::byte*>(b) + 4 * i)))
      return false;
  return true;
}

// --- Strings: the holders stay, their texts are assigned ---------------------------

bool KStringVar::IsEmpty(const void* value) const {
  const KString* s = HolderOrNull(value);
  return s == nullptr || s->IsEmpty();
}

// Copying the holder word instead would leave two variables naming one holder, and releasing
// either would take the other's text away.
void KStringVar::Copy(void* d, const void* s) const {
  const KString* source = HolderOrNull(s);
  KString* target = const_cast<KString*>(HolderOrNull(d));
  // A holder the constructor never created cannot take a text.
  if (target == nullptr) return;
  // A source without a live holder clears the target's text.
  if (source == nullptr)
    target->Assign(KString());
  else
    target->Assign(*source);
}

bool KStringVar::Equals(const void* a, const void* b) const { return SameString(a, b); }

// --- Object references: counted on the target's thread, as opcode 0x59 does --------

bool KObjectVar::IsEmpty(const void* value) const { return Word(value) == 0; }

// The new count is taken before the old one is dropped. If both words name the same thread and it
// holds one count, that goes 1, 2, 1; the other order would reach 0 and destroy the thread while
// it is still being assigned.
void KObjectVar::Copy(void* d, const void* s) const {
  ScriptWord fresh = Word(s);
  ScriptWord old = Word(d);
  // A dead reference is copied as null, since AddReference would throw on it.
  if (fresh != 0 && KThread::FromReference(fresh) == nullptr) fresh = 0;
  AddReference(fresh);
  StoreWord<ScriptWord>(d, fresh);
  // Last, because it may destroy the old thread; by then the destination already holds its new
  // word. A stale old word is skipped, as ReleaseReference would throw.
  if (old != 0 && KThread::FromReference(old) != nullptr) ReleaseReference(old);
}

// Identity only: two different objects with equal contents are not equal.
bool KObjectVar::Equals(const void* a, const void* b) const { return Word(a) == Word(b); }

// --- Structs ----------------------------------------------------------------------

bool KStructVar::IsEmpty(const void*) const { return false; }

// Goes field by field because a raw copy of the bytes would duplicate string holders and take no
// reference counts.
void KStructVar::Copy(void* d, const void* s) const {
  for (const auto& field : structType->fields)
    CopyValue(static_cast<std::byte*>(d) + field->offset, static_cast<const std::byte*>(s) + field->offset, *field);
}

// Bytes that belong to no field do not affect the result.
bool KStructVar::Equals(const void* a, const void* b) const {
  for (const auto& field : structType->fields)
    if (!ValuesEqual(static_cast<const std::byte*>(a) + field->offset,
                     static_cast<const std::byte*>(b) + field->offset, *field))
      return false;
  return true;
}

// --- Whole values -------------------------------------------------------------------

namespace {

// Reports no result: either path may leave another count than n, so the caller has to check the
// array again.
void ResizeDynamic(void* arrayWord, std::uint32_t n, const KVariable& variable) {
  KThread* programThread = program.programThread.Get();
  if (variable.resizeSlot >= 0 && programThread != nullptr) {
    // The program's own code resizes its arrays.
    KThread::PushArgs(programThread, "%p%i", arrayWord, static_cast<int>(n));
    // Takes the two arguments just pushed: the address of the array word, not of the elements, and
    // then the new count.
    programThread->CallFunction(variable.resizeSlot);
    return;
  }
  ResizeScriptArray(arrayWord, static_cast<std::int32_t>(n), static_cast<std::int32_t>(variable.elementSize));
}

}  // namespace

void KVariable::CopyValue(void* destination, const void* source, const KVariable& variable) {
  // Elements without bytes have nothing to copy, whatever their count says.
  if (!variable.IsDynamicArray()) {
    // A fixed array is copied in place, element by element.
    if (variable.elementSize == 0) return;
    for (std::uint32_t i = 0; i < variable.count; ++i)
      variable.Copy(static_cast<std::byte*>(destination) + std::size_t{i} * variable.elementSize,
                    static_cast<const std::byte*>(source) + std::size_t{i} * variable.elementSize);
    return;
  }
  // A stale word on either side leaves the destination unchanged; 0 passes as an empty array.
  if (!IsScriptArray(destination) || !IsScriptArray(source)) return;
  std::uint32_t n = ScriptArrayCount(source);
  // Equal counts keep the destination's block, and with it the string holders its elements already
  // have.
  if (ScriptArrayCount(destination) != n) ResizeDynamic(destination, n, variable);
  // Whatever the resize left: copy no element past either array's end.
  if (!IsScriptArray(destination)) return;
  // If the source has 5 elements and a refused resize left the destination with 3, only 3 are
  // copied.
  std::uint32_t count = variable.elementSize == 0 ? 0 : std::min(n, ScriptArrayCount(destination));
  // Read only now, because a resize moves the elements to a new block and changes the word.
  auto* d = ToHostAs<std::byte>(LoadWord<ScriptWord>(destination));
  auto* s = ToHostAs<const std::byte>(LoadWord<ScriptWord>(source));
  for (std::uint32_t i = 0; i < count; ++i)
    variable.Copy(d + std::size_t{i} * variable.elementSize, s + std::size_t{i} * variable.elementSize);
}

bool KVariable::ValuesEqual(const void* a, const void* b, const KVariable& variable) {
  const std::byte* pa = static_cast<const std::byte*>(a);
  const std::byte* pb = static_cast<const std::byte*>(b);
  std::uint32_t count = variable.count;
  if (variable.IsDynamicArray()) {
    // A stale array equals nothing, not even itself.
    if (!IsScriptArray(a) || !IsScriptArray(b)) return false;
    count = ScriptArrayCount(a);
    if (count != ScriptArrayCount(b)) return false;
    // Two empty arrays are equal; returning here avoids forming element addresses from a word of
    // 0.
    if (count == 0) return true;
    pa = ToHostAs<const std::byte>(LoadWord<ScriptWord>(a));
    pb = ToHostAs<const std::byte>(LoadWord<ScriptWord>(b));
  }
  // Without bytes to compare, matching counts are enough.
  if (variable.elementSize == 0) return true;
  for (std::uint32_t i = 0; i < count; ++i)
    if (!variable.Equals(pa + std::size_t{i} * variable.elementSize, pb + std::size_t{i} * variable.elementSize))
      return false;
  return true;
}

}  // namespace KEngine::Script
