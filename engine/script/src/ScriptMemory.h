// Checks on the script words the virtual machine follows: arena addresses,
// string holders, dynamic arrays and object references.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kengine/core/KString.h"
#include "kengine/core/ScriptAddress.h"

namespace KEngine::Script {

class KThread;

// String holders: KStrings in the arena that script code creates and deletes.
ScriptWord NewStringHolder();
// Frees a live holder; other words are left alone.
void DeleteStringHolder(ScriptWord holder);
// The live holder at `holder`; null for 0; throws for a word that is no holder.
KString* StringHolder(ScriptWord holder);

// Frees the holders and arrays that script code left behind; words that
// still name them are then ignored as stale. Run when the program is dropped.
void ReleaseAllStringHolders();
void ReleaseAllScriptArrays();

// Reference counts that script words hold on threads.
void AddReference(ScriptWord reference);
void ReleaseReference(ScriptWord reference);

// Releases what a variable's value holds (strings, arrays, references) and
// zeroes it; used when a thread's instance data goes away.
class KVariable;
void ReleaseValue(const KVariable& variable, std::byte* value);

[[noreturn]] void ThrowVM(const char* what);

}  // namespace KEngine::Script
