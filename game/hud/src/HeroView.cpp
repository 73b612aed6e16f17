/*
 * Gives the HUD typed access to the hero's script variables by name. Each accessor goes through
 * Find, which looks the name up in the hero's class, checks its type and size, and returns an
 * address inside the live script instance. The address is used at once and not stored, because the
 * hero or its thread may be gone by the next frame.
 */
#include "HeroView.h"

#include <cstring>

#include "game/level/Level.h"
#include "game/player/Player.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "kengine/script/Variable.h"

namespace fennicks::game {
namespace {

using namespace KEngine;

// The variable's bytes in the hero's instance when it has that type and
// element size; null otherwise.
std::byte* Find(const char* name, std::uint32_t bytes, bool array, std::initializer_list<Script::VarType> types) {
  KEntity* h = Hero();
  if (h == nullptr) return nullptr;
  const Script::KClass* cls = h->Class();
  const Script::KVariable* v = cls ? cls->FindVariable(name) : nullptr;
  // A count of 0 marks a dynamic array and 1 a single value, so fixed arrays match neither
  // request.
  if (v == nullptr || (array ? v->count != 0 : v->count != 1) || v->elementSize < bytes) return nullptr;
  bool typed = false;
  for (Script::VarType t : types) typed |= v->type == t;
  if (!typed) return nullptr;
  // For a dynamic array the instance holds only a 4-byte script address, not the elements.
  const std::uint32_t width = array ? 4u : bytes;
  Script::KThread* thread = h->Instance().Alive();
  if (thread == nullptr || thread->instance == nullptr) return nullptr;
  // Subtracting from the size avoids the wrap that offset + width could have. With an instance of
  // 100 bytes and a width of 8, offsets up to 92 pass.
  if (width > thread->instanceSize || v->offset > thread->instanceSize - width) return nullptr;
  return thread->instance + v->offset;
}

}  // namespace

KEntity* Hero() { return hero.Get(); }

// Null without a hero, and also when the hero is an entity of another class.
ClassPlayer* HeroPlayer() { return dynamic_cast<ClassPlayer*>(Hero()); }

float HeroFloat(const char* name, float fallback) {
  const std::byte* at = Find(name, 4, false, {Script::VarFloat});
  return at ? LoadWord<float>(at) : fallback;
}

std::int32_t HeroInt(const char* name, std::int32_t fallback) {
  const std::byte* at = Find(name, 4, false, {Script::VarInt, Script::VarBool, Script::VarEnum});
  return at ? LoadWord<std::int32_t>(at) : fallback;
}

void SetHeroInt(const char* name, std::int32_t value) {
  if (std::byte* at = Find(name, 4, false, {Script::VarInt, Script::VarBool, Script::VarEnum})) StoreWord(at, value);
}

KVec2 HeroVec2(const char* name) {
  KVec2 v;
  // Longer vectors are accepted too, as their first 8 bytes are x and y.
  if (const std::byte* at = Find(name, 8, false, {Script::VarVec2, Script::VarVec3, Script::VarVec4}))
    std::memcpy(&v, at, sizeof v);
  return v;
}

std::vector<std::int32_t> HeroIntArray(const char* name) {
  std::vector<std::int32_t> out;
  const std::byte* at = Find(name, 4, true, {Script::VarInt, Script::VarBool, Script::VarEnum});
  if (at == nullptr) return out;
  const std::uint32_t count = Script::ScriptArrayCount(at);
  const ScriptWord base = LoadWord<ScriptWord>(at);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t address = std::uint64_t{base} + std::uint64_t{i} * 4u;
    // The address is summed in 64 bits so that it cannot wrap to low memory: from base 0xFFFFFFF8
    // elements 0 and 1 fit and element 2 ends the loop. Elements read before the stop are kept.
    if (address > 0xFFFFFFFFu || !IsScriptVisible(static_cast<ScriptWord>(address), 4)) break;
    out.push_back(LoadWord<std::int32_t>(static_cast<const std::byte*>(ToHost(static_cast<ScriptWord>(address)))));
  }
  return out;
}

}  // namespace fennicks::game
