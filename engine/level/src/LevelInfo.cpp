/*
 * Reads the script variables ScaleZ, Min and Max through an EntityVar made at each call. The
 * constructor sets ScaleZ to 1, and Init copies whatever it holds after the base Init into
 * depthScale.
 */
#include "kengine/level/LevelInfo.h"

#include "kengine/land/EntityVars.h"
#include "kengine/world/Entity.h"

namespace KEngine {

namespace {

EntityVar ScaleZVar(const KObject& o) { return EntityVar(o, "ScaleZ", EntityVar::kFloat); }

}  // namespace

KLevelInfo::KLevelInfo(Script::KClass* cls, const char* name) : KObject(cls, name) {
  ScaleZVar(*this).SetFloat(*this, 1.0f);
}

void KLevelInfo::Init() {
  // A child's Init may destroy this object with its tree (see KEntity::Init).
  const KUnknownPtr<KLevelInfo> self(this);
  KObject::Init();
  // With the object gone, the write to depthScale would land in freed memory.
  if (!self.IsAlive()) return;
  depthScale = ScaleZ();
}

float KLevelInfo::ScaleZ() const { return ScaleZVar(*this).Float(*this, 1.0f); }

KVec2 KLevelInfo::Min() const { return EntityVar(*this, "Min", EntityVar::kVec2).Vec2(*this); }

KVec2 KLevelInfo::Max() const { return EntityVar(*this, "Max", EntityVar::kVec2).Vec2(*this); }

}  // namespace KEngine
