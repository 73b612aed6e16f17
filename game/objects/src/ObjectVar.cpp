/*
 * Resolves a script variable to a byte offset once, then reads and writes the instance memory at
 * that offset. The constructor keeps the offset only if the class declares the variable in the
 * expected shape and within its data. Every accessor goes through At, which checks the live
 * instance again and gives null on failure, so callers need no test of their own. No object is
 * remembered: the caller passes it each time.
 */
#include "game/objects/ObjectVar.h"

#include <cstring>

#include "kengine/core/ScriptAddress.h"
#include "kengine/script/NativeArgs.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "kengine/script/Variable.h"

namespace fennicks::game {

using namespace KEngine;

namespace {

bool Fits(const Script::KVariable& v, ObjectVar::Kind kind) {
  using namespace Script;
  // A count of 0 stands for a dynamic array, 1 for a single value.
  if (kind == ObjectVar::kVec2Array) return v.count == 0 && v.type == VarVec2 && v.elementSize == 8;
  if (v.count != 1) return false;
  switch (kind) {
    case ObjectVar::kWord:
      return v.elementSize == 4 && (v.type == VarBool || v.type == VarInt || v.type == VarEnum);
    case ObjectVar::kFloat: return v.type == VarFloat && v.elementSize == 4;
    case ObjectVar::kString: return v.type == VarString;
    // Wider vectors pass because x and y come first and only those 8 bytes are touched.
    case ObjectVar::kVec2: return (v.type == VarVec2 || v.type == VarVec3 || v.type == VarVec4) && v.elementSize >= 8;
    case ObjectVar::kVec2Array: break;
  }
  return false;
}

}  // namespace

ObjectVar::ObjectVar(const KObject& object, const char* name, Kind kind) {
  const Script::KClass* cls = object.Class();
  const Script::KVariable* v = cls ? cls->FindVariable(name) : nullptr;
  if (v == nullptr || !Fits(*v, kind)) return;
  const std::uint32_t size = v->StorageSize();
  // The offset is tested first so that the subtraction cannot wrap. With dataSize 100 and offset
  // 96, a size of 8 exceeds the 4 bytes left and is refused.
  if (v->offset > cls->dataSize || size > cls->dataSize - v->offset) return;
  offset_ = static_cast<std::int32_t>(v->offset);
  // Strings and arrays need only 4 bytes, since the variable holds one word that leads to the
  // contents.
  bytes_ = kind == kVec2 ? 8u : 4u;
}

std::byte* ObjectVar::At(const KObject& object) const {
  if (offset_ < 0) return nullptr;
  // Looked up on every access, so a thread that has gone gives null instead of a stale pointer.
  Script::KThread* thread = object.Instance().Alive();
  if (thread == nullptr || thread->instance == nullptr) return nullptr;
  // The instance may be of a class other than the one the offset came from.
  if (bytes_ > thread->instanceSize || static_cast<std::uint32_t>(offset_) > thread->instanceSize - bytes_) return nullptr;
  return thread->instance + offset_;
}

std::int32_t ObjectVar::Int(const KObject& object, std::int32_t fallback) const {
  const std::byte* at = At(object);
  return at ? LoadWord<std::int32_t>(at) : fallback;
}

void ObjectVar::SetInt(const KObject& object, std::int32_t value) const {
  if (std::byte* at = At(object)) StoreWord(at, value);
}

float ObjectVar::Float(const KObject& object, float fallback) const {
  const std::byte* at = At(object);
  return at ? LoadWord<float>(at) : fallback;
}

void ObjectVar::SetFloat(const KObject& object, float value) const {
  if (std::byte* at = At(object)) StoreWord(at, value);
}

KString ObjectVar::String(const KObject& object) const {
  const std::byte* at = At(object);
  const KString* s = at ? Script::FindStringHolder(LoadWord<ScriptWord>(at)) : nullptr;
  return s ? *s : KString();
}

KVec2 ObjectVar::Vec2(const KObject& object) const {
  KVec2 v;
  if (const std::byte* at = At(object)) std::memcpy(&v, at, sizeof v);
  return v;
}

void ObjectVar::SetVec2(const KObject& object, KVec2 value) const {
  // In a variable of three or four components the rest keep their values.
  if (std::byte* at = At(object)) std::memcpy(at, &value, sizeof value);
}

std::uint32_t ObjectVar::Count(const KObject& object) const {
  const std::byte* at = At(object);
  return at ? Script::ScriptArrayCount(at) : 0;
}

KVec2 ObjectVar::Element(const KObject& object, std::uint32_t i) const {
  KVec2 v;
  const std::byte* at = At(object);
  if (at == nullptr || i >= Script::ScriptArrayCount(at)) return v;
  // Script code sizes the array's elements: read only what is the script's.
  const std::uint64_t address = std::uint64_t{LoadWord<ScriptWord>(at)} + std::uint64_t{i} * sizeof(KVec2);
  if (address > 0xFFFFFFFFu || !IsScriptVisible(static_cast<ScriptWord>(address), sizeof(KVec2))) return v;
  std::memcpy(&v, ToHost(static_cast<ScriptWord>(address)), sizeof v);
  return v;
}

}  // namespace fennicks::game
