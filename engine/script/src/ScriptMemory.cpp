/*
 * Keeps script words from being followed blindly: a string word must be found in a set of live
 * holders and an object word in the index of live threads before memory is touched. Script-facing
 * calls throw on a bad word, while the release path, which also runs in destructors, drops it.
 * ReleaseValue walks a variable by its declared type, through arrays and nested structs, and gives
 * back the holders, array blocks and reference counts it finds.
 */
#include "ScriptMemory.h"

#include <new>
#include <unordered_set>

#include "kengine/core/Allocator.h"
#include "kengine/core/ScriptArena.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"

namespace KEngine::Script {

namespace {

std::unordered_set<ScriptWord>& LiveHolders() {
  // Never destroyed: threads and the program may go after static destruction began.
  static auto& holders = *new std::unordered_set<ScriptWord>;
  return holders;
}

}  // namespace

void ThrowVM(const char* what) { throw Exception("KThread::RunVM", what); }


ScriptWord NewStringHolder() {
  void* memory = ScriptArena::Allocate(sizeof(KString));
  // 0 tells the caller that the arena had no room; nothing is registered then.
  if (memory == nullptr) return 0;
  ::new (memory) KString();
  ScriptWord word = ToScript(memory);
  LiveHolders().insert(word);
  return word;
}

void DeleteStringHolder(ScriptWord holder) {
  // Erasing is also the liveness test, so a second delete of the same word finds nothing and
  // returns before the memory is touched.
  if (holder == 0 || LiveHolders().erase(holder) == 0) return;
  auto* string = ToHostAs<KString>(holder);
  string->~KString();
  ScriptArena::Release(string);
}

void ReleaseAllStringHolders() {
  for (ScriptWord holder : LiveHolders()) {
    auto* string = ToHostAs<KString>(holder);
    string->~KString();
    ScriptArena::Release(string);
  }
  // Cleared only after the loop, which walks this same set.
  LiveHolders().clear();
}

KString* StringHolder(ScriptWord holder) {
  if (holder == 0) return nullptr;
  if (!LiveHolders().contains(holder)) ThrowVM("Invalid string");
  return ToHostAs<KString>(holder);
}

void AddReference(ScriptWord reference) {
  if (reference == 0) return;
  KThread* thread = KThread::FromReference(reference);
  if (thread == nullptr) ThrowVM("Invalid object reference");
  thread->AddScriptReference();
}

// May destroy the thread when this was its last count, so the caller must not use it afterwards.
void ReleaseReference(ScriptWord reference) {
  if (reference == 0) return;
  KThread* thread = KThread::FromReference(reference);
  if (thread == nullptr) ThrowVM("Invalid object reference");
  thread->ReleaseScriptReference();
}

namespace {

void ReleaseElement(const KVariable& variable, std::byte* at) {
  switch (variable.type) {
    case VarString:
      DeleteStringHolder(LoadWord<ScriptWord>(at));
      StoreWord<ScriptWord>(at, 0);
      break;
    case VarObject: {
      ScriptWord reference = LoadWord<ScriptWord>(at);
      // Zeroed before the release, which can destroy the thread and run further releases: none of
      // them can find this reference again and give its count back twice.
      StoreWord<ScriptWord>(at, 0);
      // A word that is no reference is dropped: this runs in destructors.
      if (KThread* thread = KThread::FromReference(reference)) thread->ReleaseScriptReference();
      break;
    }
    case VarStruct:
      // Field offsets count from the start of the struct; going through ReleaseValue lets a field
      // be an array or another struct.
      for (const auto& field : variable.structType->fields) ReleaseValue(*field, at + field->offset);
      break;
    default:
      break;
  }
}

// A struct without bytes (one with no fields) holds nothing, however many of
// them an array counts: its elements are never walked.
bool HoldsResources(const KVariable& variable) {
  return variable.type == VarString || variable.type == VarObject ||
         (variable.type == VarStruct && variable.elementSize != 0);
}

}  // namespace

void ReleaseValue(const KVariable& variable, std::byte* value) {
  if (variable.IsDynamicArray()) {
    // A stale array word is only zeroed, since its count and elements can no longer be read.
    if (!IsScriptArray(value)) {
      StoreWord<ScriptWord>(value, 0);
      return;
    }
    std::uint32_t count = ScriptArrayCount(value);
    auto* elements = ToHostAs<std::byte>(LoadWord<ScriptWord>(value));
    if (HoldsResources(variable))
      for (std::uint32_t i = 0; i < count; ++i) ReleaseElement(variable, elements + std::size_t{i} * variable.elementSize);
    // Frees the block and zeroes the word. The elements had to be released first, as the resize
    // knows nothing of what they hold.
    ResizeScriptArray(value, 0, static_cast<std::int32_t>(variable.elementSize));
    return;
  }
  // Plain numbers are left as they are.
  if (!HoldsResources(variable)) return;
  for (std::uint32_t i = 0; i < variable.count; ++i)
    ReleaseElement(variable, value + std::size_t{i} * variable.elementSize);
}

}  // namespace KEngine::Script
