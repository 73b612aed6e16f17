// Dynamic arrays of script data: a count word, then the elements, in the arena.
#include <cstring>
#include <unordered_set>

#include "kengine/core/Log.h"
#include "kengine/core/ScriptArena.h"
#include "kengine/core/ScriptAddress.h"
#include "ScriptMemory.h"
#include "kengine/script/Variable.h"

namespace KEngine::Script {

namespace {

// Largest array block a script may ask for.
constexpr std::uint64_t kMaxArrayBytes = 256u << 20;

// Element pointers of the live blocks: only these are read or freed.
std::unordered_set<ScriptWord>& LiveArrays() {
  // Never destroyed: threads and the program may go after static destruction began.
  static auto& arrays = *new std::unordered_set<ScriptWord>;
  return arrays;
}

}  // namespace

void ReleaseAllScriptArrays() {
  for (ScriptWord elements : LiveArrays()) ScriptArena::Release(ToHostAs<std::byte>(elements) - 4);
  LiveArrays().clear();
}

bool IsScriptArray(const void* arrayWord) {
  ScriptWord elements = LoadWord<ScriptWord>(arrayWord);
  return elements == 0 || LiveArrays().contains(elements);
}

std::uint32_t ScriptArrayCount(const void* arrayWord) {
  ScriptWord elements = LoadWord<ScriptWord>(arrayWord);
  if (elements == 0 || !LiveArrays().contains(elements)) return 0;
  return LoadWord<std::uint32_t>(ToHostAs<std::byte>(elements) - 4);
}

bool ResizeScriptArray(void* arrayWord, std::int32_t n, std::int32_t size) {
  if (n < 0 || size < 0 || !IsScriptArray(arrayWord)) return false;
  ScriptWord old = LoadWord<ScriptWord>(arrayWord);
  std::uint32_t count = ScriptArrayCount(arrayWord);
  if (static_cast<std::uint32_t>(n) == count) return true;
  std::byte* oldBlock = old != 0 ? ToHostAs<std::byte>(old) - 4 : nullptr;
  if (n == 0) {
    LiveArrays().erase(old);
    ScriptArena::Release(oldBlock);
    StoreWord<ScriptWord>(arrayWord, 0);
    return true;
  }
  std::uint64_t bytes = std::uint64_t(n) * std::uint64_t(size);
  if (bytes > kMaxArrayBytes) return false;
  auto* block = static_cast<std::byte*>(ScriptArena::Allocate(static_cast<std::size_t>(bytes) + 4));
  if (block == nullptr) return false;
  std::memset(block, 0, static_cast<std::size_t>(bytes) + 4);
  if (oldBlock != nullptr) {
    std::uint32_t keep = count < static_cast<std::uint32_t>(n) ? count : static_cast<std::uint32_t>(n);
    std::memcpy(block + 4, oldBlock + 4, std::size_t{keep} * static_cast<std::size_t>(size));
    LiveArrays().erase(old);
    ScriptArena::Release(oldBlock);
  }
  StoreWord<std::uint32_t>(block, static_cast<std::uint32_t>(n));
  // The elements, not the count before them.
  ScriptArena::SetScriptVisible(block + 4, static_cast<std::size_t>(bytes));
  ScriptWord elements = ToScript(block + 4);
  LiveArrays().insert(elements);
  StoreWord<ScriptWord>(arrayWord, elements);
  return true;
}

}  // namespace KEngine::Script
