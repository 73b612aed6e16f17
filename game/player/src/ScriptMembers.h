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

enum class MemberKind { Word, Float, Vec2, Vec3, Function };

// One member of a layout: its script name, what native code reads it as, and
// the layout field that keeps its offset (or function slot).
template <class Layout>
struct MemberSpec {
  const char* name;
  MemberKind kind;
  std::int32_t Layout::*field;
};

// Every cache, so that a program reload (tests) forgets them all: class
// records may come back at the same addresses.
class ClassCacheBase {
 public:
  ClassCacheBase();
  virtual void Forget() = 0;
  static void ForgetAll();

 protected:
  ~ClassCacheBase() = default;
};

// What was found for each script class, by class, from a table of members.
template <class Layout, std::size_t N>
class ClassCache final : public ClassCacheBase {
 public:
  explicit constexpr ClassCache(const MemberSpec<Layout> (&specs)[N]) : specs_(specs) {}

  // The layout of the object's class; all absent without a live instance.
  Layout For(const KEngine::KObject& object) {
    const KEngine::Script::KClass* cls = InstanceClass(object);
    if (cls == nullptr) return Layout{};
    for (auto& [c, layout] : entries_)
      if (c == cls) return layout;
    Layout layout;
    const std::uint32_t size = InstanceSize(object);
    for (const MemberSpec<Layout>& m : specs_)
      layout.*m.field = m.kind == MemberKind::Function ? LocateFunction(*cls, m.name)
                                                      : LocateVar(*cls, size, m.name, ToVarKind(m.kind));
    entries_.emplace_back(cls, layout);
    return layout;
  }
  void Forget() override { entries_.clear(); }

 private:
  static VarKind ToVarKind(MemberKind k) {
    return k == MemberKind::Float ? VarKind::Float
           : k == MemberKind::Vec2 ? VarKind::Vec2
           : k == MemberKind::Vec3 ? VarKind::Vec3
                                   : VarKind::Word;
  }
  const MemberSpec<Layout> (&specs_)[N];
  std::deque<std::pair<const KEngine::Script::KClass*, Layout>> entries_;
};

// Runs a script function of the object's own thread synchronously, without
// arguments; an engine exception is logged. False when slot is -1 or the
// object has no live thread.
bool CallScriptFunction(const KEngine::KObject& object, std::int32_t slot);

}  // namespace fennicks::game::detail
