// Typed access to a level object's script variables. Each is found once by
// name when the object is made and checked against the type native code
// reads it as: a variable the class lacks, or declares otherwise, reads as
// the fallback and is never written.
#pragma once
#include <cstdint>

#include "kengine/core/KString.h"
#include "kengine/core/Vector.h"
#include "kengine/object/KObject.h"

namespace fennicks::game {

class ObjectVar {
 public:
  enum Kind { kWord, kFloat, kString, kVec2, kVec2Array };

  ObjectVar() = default;
  ObjectVar(const KEngine::KObject& object, const char* name, Kind kind);

  bool Usable() const { return offset_ >= 0; }
  std::int32_t Int(const KEngine::KObject& object, std::int32_t fallback = 0) const;
  void SetInt(const KEngine::KObject& object, std::int32_t value) const;
  float Float(const KEngine::KObject& object, float fallback = 0.0f) const;
  void SetFloat(const KEngine::KObject& object, float value) const;
  // Empty when unusable or null.
  KEngine::KString String(const KEngine::KObject& object) const;
  KEngine::KVec2 Vec2(const KEngine::KObject& object) const;
  void SetVec2(const KEngine::KObject& object, KEngine::KVec2 value) const;
  // A dynamic array of vec2: how many elements it has, and element i (zero
  // past the end or where the array's memory is not the script's).
  std::uint32_t Count(const KEngine::KObject& object) const;
  KEngine::KVec2 Element(const KEngine::KObject& object, std::uint32_t i) const;

 private:
  std::byte* At(const KEngine::KObject& object) const;
  std::int32_t offset_ = -1;
  std::uint32_t bytes_ = 4;  // read or written at the offset
};

}  // namespace fennicks::game
