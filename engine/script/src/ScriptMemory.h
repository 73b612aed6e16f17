// Checks on the script words the virtual machine follows: arena addresses,
// string holders, dynamic arrays and object references.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kengine/core/KString.h"
#include "kengine/core/ScriptAddress.h"

namespace KEngine::Script {

class KThread;

// High-water mark of the carved arena, as last seen; the arena only grows.
extern std::uint64_t arenaCarved;
bool InArenaRefresh(std::uint64_t end);

// True when [word, word + length) lies in carved arena memory. The first 16
// bytes of the arena are never handed out: a word below them is null or a
// small number, never an address.
inline bool InArena(ScriptWord word, std::uint32_t length) {
  std::uint64_t end = std::uint64_t{word} + length;
  if (word >= 16 && end <= arenaCarved) return true;
  return word >= 16 && InArenaRefresh(end);
}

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
