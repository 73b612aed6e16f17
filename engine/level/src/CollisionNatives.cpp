// Collision natives: ground height, script-moved segments and the owner's
// own collision test.
#include <cstring>

#include "WorldNatives.h"
#include "kengine/collision/CollisionWorld.h"
#include "kengine/script/Program.h"
#include "kengine/sprite/Sprite.h"

namespace KEngine::level {

namespace {

constexpr float kGroundProbe = 100000.0f;

// The y of the first platform below (x, y), or y when there is none.
std::uint32_t GroundHeightNative(KThread* t, KObject*) {
  const float x = FloatArg(t, 2), y = FloatArg(t, 1);
  KVec2 hit;
  const bool found = CollisionRayCast({x, y}, {x, y - kGroundProbe}, &hit, nullptr, true, nullptr);
  StoreResult(t, 3, found ? hit.y : y);
  return 12;
}

std::uint32_t AddCollisionSegmentNative(KThread* t, KObject*) {
  StoreResult(t, 1, AllocDynamicSegment());
  return 4;
}

std::uint32_t SetCollisionSegmentNative(KThread* t, KObject*) {
  const std::int32_t index = IntArg(t, 5);
  const KVec2 p0{FloatArg(t, 4), FloatArg(t, 3)}, p1{FloatArg(t, 2), FloatArg(t, 1)};
  SetDynamicSegment(index, p0, p1);  // ignores an index outside the table
  return 20;
}

std::uint32_t RemoveCollisionSegmentNative(KThread* t, KObject*) {
  DisableDynamicSegment(IntArg(t, 1));  // ignores an index outside the table
  return 4;
}

// The sprite's main volume as a capsule at its Position: a capsule as it is,
// a circle as a capsule of no length. A box or a motion segment has no
// capsule form and is refused.
bool CapsuleOf(const KSprite& s, CollisionCapsule& c) {
  const BoundingVolume* v = s.mainVolume.get();
  if (v == nullptr) return false;
  c.position = {s.Position()[0], s.Position()[1]};
  c.sine = v->sin;
  c.cosine = v->cos;
  switch (v->kind) {
    case BoundingVolume::kCapsule: {
      const auto& k = static_cast<const CapsuleVolume&>(*v);
      c.a = k.p0;
      c.b = k.p1;
      c.radius = k.radius;
      return true;
    }
    case BoundingVolume::kCircle: {
      const auto& k = static_cast<const CircleVolume&>(*v);
      c.a = k.centre;
      c.b = k.centre;
      c.radius = k.radius;
      return true;
    }
    default:
      Log("NativeTestOwnerCollision(): '%s' has no capsule or circle volume.\n", s.Name().c_str());
      return false;
  }
}

std::uint32_t TestOwnerCollisionNative(KThread* t, KObject* owner) {
  const std::uint32_t mask = static_cast<std::uint32_t>(IntArg(t, 1));
  std::byte* pushOut = Script::NativeReferenceArg(t, 2, 8);
  bool hit = false;
  CollisionCapsule capsule;
  if (const KSprite* s = OwnerAs<KSprite>(owner, 140, "a sprite"); s && CapsuleOf(*s, capsule)) {
    KVec2 push;
    hit = CollideCapsule(capsule, &push, mask);
    if (hit) std::memcpy(pushOut, &push, sizeof push);
  }
  StoreResult(t, 3, static_cast<std::int32_t>(hit));
  return 12;
}

}  // namespace

void RegisterCollisionNatives() {
  Script::RegisterNative(130, &GroundHeightNative);
  Script::RegisterNative(135, &AddCollisionSegmentNative);
  Script::RegisterNative(136, &SetCollisionSegmentNative);
  Script::RegisterNative(137, &RemoveCollisionSegmentNative);
  Script::RegisterNative(140, &TestOwnerCollisionNative);
}

}  // namespace KEngine::level
