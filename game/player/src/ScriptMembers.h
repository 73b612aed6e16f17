// Script variables and functions of the game's classes, found by name once per
// script class and kept. Every variable is checked against the type native
// code reads it as and against the instance size, so no class can make us
// read or write past its data; -1 stands for "absent" and reads as the
// fallback, writes nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>

#include "kengine/core/ScriptAddress.h"
#include "kengine/core/Vector.h"
#include "kengine/object/KObject.h"

namespace KEngine::Script {
class KClass;
}

namespace fennicks::game::detail {

enum class VarKind { Word, Float, Vec2, Vec3 };

// The offset of the variable, or -1 (with the engine's log line when the
// class has no variable of that name).
std::int32_t LocateVar(const KEngine::Script::KClass& cls, std::uint32_t instanceSize, const char* name,
                       VarKind kind);
// The slot of the script function, or -1 when the class and its bases have none.
std::int32_t LocateFunction(const KEngine::Script::KClass& cls, const char* name);

// The instance data of the object's live script thread, or null.
std::byte* InstanceData(const KEngine::KObject& object);
std::uint32_t InstanceSize(const KEngine::KObject& object);
// The script class of the object's live instance, or null.
const KEngine::Script::KClass* InstanceClass(const KEngine::KObject& object);

inline std::int32_t ReadInt(const std::byte* data, std::int32_t at, std::int32_t fallback = 0) {
  return data && at >= 0 ? KEngine::LoadWord<std::int32_t>(data + at) : fallback;
}
inline float ReadFloat(const std::byte* data, std::int32_t at, float fallback = 0.0f) {
  return data && at >= 0 ? KEngine::LoadWord<float>(data + at) : fallback;
}
inline KEngine::KVec2 ReadVec2(const std::byte* data, std::int32_t at) {
  KEngine::KVec2 v;
  if (data && at >= 0) std::memcpy(&v, data + at, sizeof v);
  return v;
}
inline void WriteInt(std::byte* data, std::int32_t at, std::int32_t value) {
  if (data && at >= 0) KEngine::StoreWord(data + at, value);
}
inline void WriteFloat(std::byte* data, std::int32_t at, float value) {
  if (data && at >= 0) KEngine::StoreWord(data + at, value);
}
inline void WriteVec2(std::byte* data, std::int32_t at, KEngine::KVec2 value) {
  if (data && at >= 0) std::memcpy(data + at, &value, sizeof value);
}

// What was found for each script class, by class. Program reloads (tests)
// must Forget, as class records may come back at the same addresses.
template <class Layout>
class ClassCache {
 public:
  // What was found for the object's class; all absent without a live instance.
  template <class Locate>
  Layout For(const KEngine::KObject& object, Locate locate) {
    const KEngine::Script::KClass* cls = InstanceClass(object);
    return cls != nullptr ? Get(cls, InstanceSize(object), locate) : Layout{};
  }
  template <class Locate>
  const Layout& Get(const KEngine::Script::KClass* cls, std::uint32_t instanceSize, Locate locate) {
    for (auto& [c, layout] : entries_)
      if (c == cls) return layout;
    Layout layout;
    if (cls != nullptr) layout = locate(*cls, instanceSize);
    return entries_.emplace_back(cls, layout).second;
  }
  void Forget() { entries_.clear(); }

 private:
  std::deque<std::pair<const KEngine::Script::KClass*, Layout>> entries_;
};

// Runs a script function of the object's own thread synchronously, without
// arguments; an engine exception is logged. False when slot is -1 or the
// object has no live thread.
bool CallScriptFunction(const KEngine::KObject& object, std::int32_t slot);

}  // namespace fennicks::game::detail
