// Checked access for natives outside the script module: string holders and
// by-reference arguments are script words that script code controls.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kengine/core/KString.h"
#include "kengine/core/ScriptAddress.h"

namespace KEngine::Script {

class KThread;

// The live string holder at `word`; null for 0 or for a word that is no holder.
const KString* FindStringHolder(ScriptWord word);
// Argument k from the end as a string; a null holder reads as null. A word
// that is no holder throws the virtual machine's fault, as the basic natives do.
const KString* NativeStringArg(KThread* thread, std::uint32_t k);
// The `bytes` bytes of script memory that argument k from the end points at;
// a null word or one outside script memory throws the virtual machine's fault.
std::byte* NativeReferenceArg(KThread* thread, std::uint32_t k, std::uint32_t bytes);
// Stores an object reference (0 for none) into a script word, moving the
// reference counts as an object variable's assignment does.
void StoreObjectReference(void* at, ScriptWord reference);

}  // namespace KEngine::Script
