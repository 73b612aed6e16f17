/*
 * Finds script variables by name, checks their type and bounds, and reaches a live object's script
 * data and functions. ClassCache calls LocateVar and LocateFunction when it first meets a script
 * class and keeps the offsets and slots, so later reads and writes need no lookup. Failures come
 * back as -1, null, 0 or false.
 */
#include "ScriptMembers.h"

#include "kengine/core/Log.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "kengine/script/Variable.h"

#include <vector>

namespace fennicks::game::detail {

using KEngine::Script::KVariable;

namespace {

// A Word may also be a float, whose bits ReadInt then takes unconverted. Arrays of two or three
// floats serve as vectors, having the same number of components.
bool Fits(const KVariable& v, VarKind kind) {
  using namespace KEngine::Script;
  switch (kind) {
    case VarKind::Word:
      return v.count == 1 && v.elementSize == 4 &&
             (v.type == VarBool || v.type == VarInt || v.type == VarEnum || v.type == VarFloat);
    case VarKind::Float: return v.count == 1 && v.type == VarFloat;
    case VarKind::Vec2: return (v.count == 1 && v.type == VarVec2) || (v.count == 2 && v.type == VarFloat);
    case VarKind::Vec3: return (v.count == 1 && v.type == VarVec3) || (v.count == 3 && v.type == VarFloat);
  }
  return false;
}

}  // namespace

namespace {

// Caches are global objects that register while they are constructed, so the list is created on
// first use and exists whichever comes first.
std::vector<ClassCacheBase*>& Caches() {
  static std::vector<ClassCacheBase*> caches;
  return caches;
}

}  // namespace

ClassCacheBase::ClassCacheBase() { Caches().push_back(this); }

void ClassCacheBase::ForgetAll() {
  for (ClassCacheBase* c : Caches()) c->Forget();
}

std::int32_t LocateVar(const KEngine::Script::KClass& cls, std::uint32_t instanceSize, const char* name,
                       VarKind kind) {
  const KVariable* v = cls.FindVariable(name);
  if (v == nullptr) {
    KEngine::Log("KClass::GetVarOffset(): class '%s' have no variable named '%s'.\n", cls.name.c_str(), name);
    return -1;
  }
  if (!Fits(*v, kind)) {
    KEngine::Log("Class '%s': variable '%s' has a type native code cannot use.\n", cls.name.c_str(), name);
    return -1;
  }
  // Subtracting avoids the overflow that offset plus size could have. With 96 bytes of data, 8
  // bytes at offset 90 are refused, since only 6 remain.
  if (v->offset > instanceSize || v->StorageSize() > instanceSize - v->offset) return -1;
  return static_cast<std::int32_t>(v->offset);
}

std::int32_t LocateFunction(const KEngine::Script::KClass& cls, const char* name) {
  return cls.FindFunctionSlot(name);
}

std::byte* InstanceData(const KEngine::KObject& object) {
  KEngine::Script::KThread* t = object.Instance().Alive();
  return t ? t->instance : nullptr;
}

std::uint32_t InstanceSize(const KEngine::KObject& object) {
  KEngine::Script::KThread* t = object.Instance().Alive();
  return t && t->instance ? t->instanceSize : 0;
}

const KEngine::Script::KClass* InstanceClass(const KEngine::KObject& object) {
  KEngine::Script::KThread* t = object.Instance().Alive();
  return t && t->instance ? t->cls : nullptr;
}

bool CallScriptFunction(const KEngine::KObject& object, std::int32_t slot) {
  KEngine::Script::KThread* thread = object.Instance().Alive();
  if (slot < 0 || thread == nullptr) return false;
  // An engine exception ends here as a log line and false, so native callers need no handler of
  // their own.
  try {
    return thread->CallFunction(slot);
  } catch (const KEngine::Exception& e) {
    KEngine::Log("%s.\n", e.GetMessage().c_str());
    return false;
  }
}

}  // namespace fennicks::game::detail
