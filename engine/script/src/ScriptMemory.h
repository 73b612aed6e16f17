// Checks on the script words the virtual machine follows: arena addresses,
// string holders, dynamic arrays and object references.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kengine/core/KString.h"
#include "kengine/core/ScriptAddress.h"

namespace KEngine::Script {

class KThread;

// True when [word, word + length) lies in carved arena memory.
bool InArena(ScriptWord word, std::uint32_t length);

// String holders: KStrings in the arena that script code creates and deletes.
ScriptWord NewStringHolder();
// Frees a live holder; other words are left alone.
void DeleteStringHolder(ScriptWord holder);
// The live holder at `holder`; null for 0; throws for a word that is no holder.
KString* StringHolder(ScriptWord holder);

// Reference counts that script words hold on threads.
void AddReference(ScriptWord reference);
void ReleaseReference(ScriptWord reference);

// Releases what a variable's value holds (strings, arrays, references) and
// zeroes it; used when a thread's instance data goes away.
class KVariable;
void ReleaseValue(const KVariable& variable, std::byte* value);

[[noreturn]] void ThrowVM(const char* what);

}  // namespace KEngine::Script
