#pragma once
// Every use the object tree makes of the script runtime, in one place.

#include <string_view>

#include "kengine/object/Factory.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"

namespace KEngine::glue {

using Script::KClass;
using Script::KThread;

// KClass::Find without making a string: every member of every body is tried
// as a class name first. The first class in table order wins, as there.
inline KClass* FindClass(std::string_view name) {
  const std::uint32_t hash = KString::HashOf(name);
  for (const auto& c : Script::program.classes)
    if (c->name.Hash() == hash && c->name.View() == name) return c.get();
  return nullptr;
}
inline KClass* BaseOf(const KClass* cls) { return cls->base; }
inline KFactoryFunction FactoryOf(const KClass* cls) {
  return cls->nativeFactory ? cls->nativeFactory->create : nullptr;
}
inline void SetFactory(KClass* cls, const Script::KClassFactory* factory) { cls->nativeFactory = factory; }
inline bool LoadProgram(std::uint32_t highestNative) { return Script::LoadProgram(highestNative); }

inline KUnknownPtr<KThread> CreateInstance(KClass* cls, KObject* owner) { return KThread::Create(cls, owner); }
inline KClass* ClassOf(const KThread* thread) { return thread->cls; }
inline std::byte* Data(const KThread* thread) { return thread->instance; }
// Runs the exit function and marks the instance suspended for good.
inline void EndInstance(KThread* thread) { thread->RunExitAndSuspend(); }

inline bool ReadVariable(const KClass* cls, const char* name, std::byte* data, KTokenizer& tokenizer) {
  return cls->ReadVariable(name, data, tokenizer);
}
inline void CopyVariables(const KClass* cls, std::byte* to, const std::byte* from) { cls->CopyVariables(to, from); }
inline bool WriteVariables(KThread* thread, KFile& file, KUnknownPtr<KThread> defaults) {
  return KThread::WriteVariables(thread, file, std::move(defaults));
}

}  // namespace KEngine::glue
