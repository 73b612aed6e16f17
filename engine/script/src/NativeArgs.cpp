/*
 * Turns the argument words of a native call into host pointers, throwing on a bad reference, and
 * stores object references through the script variable's own copy.
 */
#include "kengine/script/NativeArgs.h"

#include "ScriptMemory.h"
#include "kengine/script/Thread.h"
#include "kengine/script/Variable.h"

namespace KEngine::Script {

// Zero and a word that StringHolder rejects with an Exception both give null, so the caller cannot
// tell them apart.
const KString* FindStringHolder(ScriptWord word) {
  if (word == 0) return nullptr;
  try {
    return StringHolder(word);
  } catch (const Exception&) {
    return nullptr;
  }
}

const KString* NativeStringArg(KThread* thread, std::uint32_t k) {
  return StringHolder(LoadWord<ScriptWord>(thread->NativeArg(k)));
}

std::byte* NativeReferenceArg(KThread* thread, std::uint32_t k, std::uint32_t bytes) {
  const ScriptWord word = LoadWord<ScriptWord>(thread->NativeArg(k));
  // The word must pass for all the bytes asked before it becomes a pointer; zero only selects the
  // message.
  if (!IsScriptVisible(word, bytes)) ThrowVM(word == 0 ? "Access through a null address" : "Access outside script memory");
  return ToHostAs<std::byte>(word);
}

void StoreObjectReference(void* at, ScriptWord reference) {
  // Copy reads its source from memory, so the word is first laid out as four bytes.
  std::byte source[4];
  StoreWord<ScriptWord>(source, reference);
  KObjectVar{}.Copy(at, source);
}

}  // namespace KEngine::Script
