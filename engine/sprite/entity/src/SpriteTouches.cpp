// The touch tests of the update: the walls the sprite crossed, the player,
// then the other sprites of the global entity list. Every event runs its
// script at once, so scripts may destroy or add entities during the walk.
#include <cstddef>
#include <deque>
#include <typeinfo>
#include <vector>

#include "SpriteData.h"
#include "TouchGrid.h"
#include "kengine/collision/CollisionWorld.h"
#include "kengine/script/Thread.h"
#include "kengine/sprite/Sprite.h"
#include "kengine/world/EntityList.h"

namespace KEngine {

KEntityPtr TouchPlayer;

namespace {

KSpriteEvent onTouchWall{"OnTouchWall"};
KSpriteEvent onTouchPlayer{"OnTouchPlayer"};
KSpriteEvent onTouch{"OnTouch"};

}  // namespace

void sprite::ForgetTouchEvents() {
  onTouchWall = KSpriteEvent{"OnTouchWall"};
  onTouchPlayer = KSpriteEvent{"OnTouchPlayer"};
  onTouch = KSpriteEvent{"OnTouch"};
}

KSprite* AsSprite(KObject* object) {
  if (object == nullptr || !KSprite::IsSpriteClass(object->Class())) return nullptr;
  // The touch walk asks this for every pair: most sprites are of the native
  // class itself and are spared the full cast.
  if (typeid(*object) == typeid(KSprite)) return static_cast<KSprite*>(object);
  return dynamic_cast<KSprite*>(object);
}

bool KSprite::HasVolumes() const { return mainVolume != nullptr || compoundVolumes.Count() != 0; }

bool KSprite::VolumeTouchesSprite(const BoundingVolume& volume, const KSprite& other) {
  if (other.mainVolume && other.mainVolume->Overlaps(volume)) return true;
  for (const std::unique_ptr<BoundingVolume>& v : other.compoundVolumes)
    if (v && v->Overlaps(volume)) return true;
  return false;
}

bool KSprite::TouchesSprite(const KSprite& other) const {
  if (mainVolume && VolumeTouchesSprite(*mainVolume, other)) return true;
  for (const std::unique_ptr<BoundingVolume>& v : compoundVolumes)
    if (v && VolumeTouchesSprite(*v, other)) return true;
  return false;
}

void KSprite::UpdateTouches() {
  if (scriptPaused) return;
  sprite::FetchOwnAhead(*this, onTouch.slot);
  // An event may run this sprite's destructor; the handle keeps its memory,
  // and the walk stops once it has gone.
  const KSpritePtr self(this);

  if (sprite::ReadInt(Data(), vars_.touchWalls) != 0) {
    const float* p = Position();
    KVec2 hit, normal;
    if (CollisionRayCast({lastPosition.x, lastPosition.y}, {p[0], p[1]}, &hit, &normal, false, nullptr)) {
      const float h[2] = {hit.x, hit.y}, n[2] = {normal.x, normal.y};
      RaiseEvent(onTouchWall, "%v2%v2", h, n);
      if (!self.IsAlive()) return;
    }
  }

  if (!HasVolumes()) return;

  if (sprite::ReadInt(Data(), vars_.touchPlayer) != 0) {
    KSprite* player = AsSprite(TouchPlayer.Alive());
    if (player != nullptr && player->mainVolume && TouchesSprite(*player)) {
      RaiseEvent(onTouchPlayer);
      if (!self.IsAlive()) return;
    }
  }

  if (sprite::ReadInt(Data(), vars_.touchEntities) == 0) return;
  // The grid hands over the sprites near this one in list order; the list
  // walk would meet the same ones in the same order and find no other
  // touching. Once an event has changed the list or moved a sprite between
  // cells, the plan is stale and the list walk takes over from where it
  // would be.
  // One list per nesting level; a deque keeps the outer ones in place.
  static std::deque<std::vector<KSprite*>> scratch;
  static std::size_t depth = 0;
  if (scratch.size() <= depth) scratch.resize(depth + 1);
  std::vector<KSprite*>& candidates = scratch[depth];
  if (!sprite::TouchCandidates(*this, candidates)) {
    WalkEntityList(KEntityList.Head(), self);
    return;
  }
  const std::uint64_t listVersion = entityListVersion, gridVersion = sprite::touchGridVersion;
  ++depth;  // an event may run another sprite's walk
  struct Leave {
    std::size_t& d;
    ~Leave() { --d; }
  } leave{depth};
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    KSprite* other = candidates[i];
    if (!IsTouchCandidate(*other) || !TouchesSprite(*other)) continue;
    Script::KThread* thread = other->Instance().Alive();
    if (thread == nullptr) continue;
    KEntityPtr next = other->listLink.next;
    RaiseObjectEvent(onTouch, thread);
    if (!self.IsAlive()) return;
    if (entityListVersion != listVersion || sprite::touchGridVersion != gridVersion) {
      WalkEntityList(std::move(next), self);
      return;
    }
  }
}

bool KSprite::IsTouchCandidate(const KSprite& other) const {
  // A paused script also rules out destroyed sprites.
  return &other != this && !other.scriptPaused && &other != TouchPlayer.Get() && other.HasVolumes();
}

void KSprite::WalkEntityList(KEntityPtr current, const KUnknownPtr<KSprite>& self) {
  // The next entity is taken before the current one is handled, so events
  // may destroy either, or add entities.
  while (KEntity* e = current.Alive()) {
    KEntityPtr next = e->listLink.next;
    KSprite* other = AsSprite(e);
    if (other != nullptr && IsTouchCandidate(*other) && TouchesSprite(*other)) {
      if (Script::KThread* thread = other->Instance().Alive()) {
        RaiseObjectEvent(onTouch, thread);
        if (!self.IsAlive()) return;
      }
    }
    current = std::move(next);
  }
}

}  // namespace KEngine
