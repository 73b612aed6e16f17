// Reading and writing the sprite's script variables. Offsets come from
// LocateSpriteVars, which has checked each against its type and the instance
// size; -1 reads as the fallback and writes nothing.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kengine/core/KString.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/core/Vector.h"
#include "kengine/sprite/Sprite.h"

namespace KEngine::sprite {

// CompoundBV elements: int kind; vec2 min; vec2 max; float radius; string tag.
inline constexpr std::uint32_t kCompoundRecordBytes = 28;

// The table lives as long as the process (one per distinct layout), so a
// sprite holds a reference to it rather than a copy in every object.
const SpriteVars& LocateSpriteVars(const Script::KClass& cls, std::uint32_t instanceSize);
// The table of the object's instance; every offset -1 without one.
const SpriteVars& SpriteVarsOf(const KObject& object);
// Drops what LocateSpriteVars found for "ClassSprite".
void ForgetSpriteVars();
// Drops the slots of the touch events found in the program.
void ForgetTouchEvents();

inline std::int32_t ReadInt(const std::byte* data, std::int32_t at, std::int32_t fallback = 0) {
  return data && at >= 0 ? LoadWord<std::int32_t>(data + at) : fallback;
}
inline float ReadFloat(const std::byte* data, std::int32_t at, float fallback) {
  return data && at >= 0 ? LoadWord<float>(data + at) : fallback;
}
inline KVec2 ReadVec2(const std::byte* data, std::int32_t at) {
  KVec2 v;
  if (data && at >= 0) std::memcpy(&v, data + at, sizeof v);
  return v;
}
inline void WriteInt(std::byte* data, std::int32_t at, std::int32_t value) {
  if (data && at >= 0) StoreWord(data + at, value);
}
inline void WriteFloat(std::byte* data, std::int32_t at, float value) {
  if (data && at >= 0) StoreWord(data + at, value);
}

// The sprite's rotation: degrees to radians with the engine's pi, and a
// point turned counter-clockwise by that angle.
inline float Radians(float degrees) { return degrees * 3.1415927f / 180.0f; }
inline KVec2 Rotate(float x, float y, float degrees) {
  const float a = Radians(degrees);
  const float s = std::sin(a), c = std::cos(a);
  return {x * c - y * s, x * s + y * c};
}

struct CompoundRecord {
  std::int32_t kind = 0;
  KVec2 min, max;
  float radius = 0.0f;
  const KString* tag = nullptr;  // null for none
};
std::uint32_t CompoundCount(const std::byte* data, std::int32_t at);
// Record i, which must be below CompoundCount.
CompoundRecord ReadCompound(const std::byte* data, std::int32_t at, std::uint32_t i);

}  // namespace KEngine::sprite
