// Shared by the world natives: argument access and the owner's class check.
// Every native reads its arguments before it acts, so that nothing it runs
// (an Init, a script event) can change what it reads.
#pragma once
#include <cstdint>

#include "kengine/core/Log.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/object/KObject.h"
#include "kengine/script/NativeArgs.h"
#include "kengine/script/Thread.h"

namespace KEngine::level {

using Script::KThread;

// Argument k from the end (1 = the last).
inline std::int32_t IntArg(KThread* t, std::uint32_t k) { return ArgInt(t->NativeArg(k)); }
inline float FloatArg(KThread* t, std::uint32_t k) { return ArgFloat(t->NativeArg(k)); }
// The string's text; "" for a null holder.
inline const KString& StringArg(KThread* t, std::uint32_t k) {
  static const KString empty;
  const KString* s = Script::NativeStringArg(t, k);
  return s ? *s : empty;
}
// Writes a 4-byte result through the hidden result pointer, argument k.
template <class T>
void StoreResult(KThread* t, std::uint32_t k, T value) {
  StoreWord(Script::NativeReferenceArg(t, k, 4), value);
}

// The owner as the native class T; any other owner is logged and the native
// does nothing but answer 0.
template <class T>
T* OwnerAs(KObject* owner, std::uint32_t native, const char* what) {
  T* o = dynamic_cast<T*>(owner);
  if (o == nullptr) Log("Native %u: the calling object is not %s.\n", native, what);
  return o;
}

void RegisterSpawnNatives();
void RegisterAnimNatives();
void RegisterCollisionNatives();
void RegisterSoundNatives();
void RegisterParticleNatives();

}  // namespace KEngine::level
