// KLevelInfo, the native class of "ClassLevelInfo": every level file carries
// one. Its Init sets the engine's depth scale from "ScaleZ"; "Min" and "Max"
// are the level's world bounds. "ShiftObjects" is declared, never acted upon.
#pragma once
#include "kengine/core/Vector.h"
#include "kengine/object/KObject.h"

namespace KEngine {

class KLevelInfo : public KObject {
 public:
  // "ScaleZ" := 1.0 before any file value is read.
  KLevelInfo(Script::KClass* cls, const char* name);

  // depthScale := "ScaleZ"; the next level sets it again, default or not.
  void Init() override;

  // The variables; 1.0 and zero vectors where the class lacks them.
  float ScaleZ() const;
  KVec2 Min() const;
  KVec2 Max() const;
};

}  // namespace KEngine
