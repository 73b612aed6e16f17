// Typed access to the script variables of a world object. Each variable is
// found once by name and checked against the type native code reads it as, so
// a class that declares it otherwise (or not at all) reads as the default and
// is never written.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "kengine/core/KString.h"
#include "kengine/core/Vector.h"
#include "kengine/object/KObject.h"

namespace KEngine {

class EntityVar {
 public:
  enum Kind { kWord, kFloat, kString, kVec2 };

  EntityVar() = default;
  // Looks the variable up in the object's class; unusable when it is missing
  // or not of the kind.
  EntityVar(const KObject& object, const char* name, Kind kind);

  bool Usable() const { return offset_ >= 0; }
  std::int32_t Int(const KObject& object, std::int32_t fallback = 0) const;
  float Float(const KObject& object, float fallback = 0.0f) const;
  void SetFloat(const KObject& object, float value) const;
  // Empty when unusable or null.
  KString String(const KObject& object) const;
  // x and y of a two- or three-component vector.
  KVec2 Vec2(const KObject& object) const;
  // The first three floats of a three-component vector; zero when unusable.
  KVec3 Vec3(const KObject& object) const;

 private:
  std::byte* At(const KObject& object) const;
  std::int32_t offset_ = -1;
  bool threeComponents_ = false;
};

}  // namespace KEngine
