/*
 * Gives native code typed access to a script variable of an object by name. The constructor finds
 * the variable in the object's class, checks its type and extent, and keeps just its offset; the
 * accessors then add that offset to the instance data of the object they are given. That object
 * must therefore share the class layout the offset came from. A missing or unfit variable reads as
 * the fallback or a default value, and writes to it are dropped.
 */
#include "kengine/land/EntityVars.h"

#include <cstring>

#include "kengine/core/ScriptAddress.h"
#include "kengine/script/NativeArgs.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "kengine/script/Variable.h"

namespace KEngine {

namespace {

// Arrays are refused. A word must be 4 bytes wide because Int loads 32 bits, and the wider vectors
// pass as kVec2 because their first two components are read.
bool Fits(const Script::KVariable& v, EntityVar::Kind kind) {
  using namespace Script;
  if (v.count != 1) return false;
  switch (kind) {
    case EntityVar::kWord:
      return v.elementSize == 4 && (v.type == VarBool || v.type == VarInt || v.type == VarEnum);
    case EntityVar::kFloat: return v.type == VarFloat;
    case EntityVar::kString: return v.type == VarString;
    case EntityVar::kVec2: return v.type == VarVec2 || v.type == VarVec3 || v.type == VarVec4;
  }
  return false;
}

std::uint32_t Bytes(EntityVar::Kind kind) { return kind == EntityVar::kVec2 ? 8 : 4; }

}  // namespace

EntityVar::EntityVar(const KObject& object, const char* name, Kind kind) {
  const Script::KClass* cls = object.Class();
  const Script::KVariable* v = cls ? cls->FindVariable(name) : nullptr;
  if (v == nullptr || !Fits(*v, kind)) return;
  const std::uint32_t size = v->StorageSize();
  // Comparing with the space left after the offset avoids a sum that could wrap: with dataSize 100
  // and offset 96, a size of 8 exceeds the remaining 4 and is refused.
  if (size < Bytes(kind) || v->offset > cls->dataSize || size > cls->dataSize - v->offset) return;
  offset_ = static_cast<std::int32_t>(v->offset);
  threeComponents_ = v->type != Script::VarVec2 && size >= 12;
}

// Looked up anew on each access, so an object whose thread or instance is gone yields null here.
std::byte* EntityVar::At(const KObject& object) const {
  if (offset_ < 0) return nullptr;
  Script::KThread* thread = object.Instance().Alive();
  return thread && thread->instance ? thread->instance + offset_ : nullptr;
}

std::int32_t EntityVar::Int(const KObject& object, std::int32_t fallback) const {
  const std::byte* at = At(object);
  return at ? LoadWord<std::int32_t>(at) : fallback;
}

float EntityVar::Float(const KObject& object, float fallback) const {
  const std::byte* at = At(object);
  return at ? LoadWord<float>(at) : fallback;
}

void EntityVar::SetFloat(const KObject& object, float value) const {
  if (std::byte* at = At(object)) StoreWord(at, value);
}

// The variable's word is a key to the string holder, not the text; the caller gets a copy.
KString EntityVar::String(const KObject& object) const {
  const std::byte* at = At(object);
  const KString* s = at ? Script::FindStringHolder(LoadWord<ScriptWord>(at)) : nullptr;
  return s ? *s : KString();
}

KVec2 EntityVar::Vec2(const KObject& object) const {
  KVec2 v;
  if (const std::byte* at = At(object)) std::memcpy(&v, at, sizeof v);
  return v;
}

KVec3 EntityVar::Vec3(const KObject& object) const {
  KVec3 v;
  const std::byte* at = At(object);
  // A two-component variable is not read here, as 12 bytes would run past its end.
  if (at && threeComponents_) std::memcpy(&v, at, sizeof v);
  return v;
}

}  // namespace KEngine
