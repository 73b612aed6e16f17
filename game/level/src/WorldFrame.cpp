// The world step of the frame and the collection of render nodes.
#include "game/level/WorldFrame.h"

#include "game/core/GameState.h"
#include "game/core/Video.h"
#include "game/level/Level.h"
#include "kengine/particles/ParticleSystem.h"
#include "kengine/world/EntityList.h"

namespace fennicks::game {

namespace {

// Touching the view counts as visible.
bool InView(const KEngine::KVec2& lo, const KEngine::KVec2& hi) {
  const float hw = camera.orthoWidth / 2.0f;
  const float hh = camera.orthoHeight / 2.0f;
  const float x = camera.position.x, y = camera.position.y;
  return !(hi.x < x - hw || hi.y < y - hh || lo.x > x + hw || lo.y > y + hh);
}

void UpdateEntities(float dt) {
  KEngine::KEntityPtr it = KEngine::KEntityList.head;
  while (KEngine::KEntity* e = it.Alive()) {
    if (e->destroyed == 0 && e != hero.Get()) {
      e->Update(dt);
      // An entity that destroyed itself leaves the rest for the next frame.
      if (!it.IsAlive() || e->destroyed != 0) return;
    }
    KEngine::KEntityListType::Advance(it);
  }
}

// Systems attached to something out of view wait; free systems always run.
void DrainParticleQueue(float dt) {
  while (KEngine::KParticleSystem* ps = KEngine::ParticleUpdateQueue.head) {
    if (ps->destroyed != 0) return;  // purged at the start of the next frame
    KEngine::ParticleQueue::Unlink(ps);
    KEngine::KVec2 lo, hi;
    ps->GetBounds(lo, hi);
    KEngine::KVec3 at;
    ps->GetRenderPosition(at);
    lo.x += at.x, lo.y += at.y, hi.x += at.x, hi.y += at.y;
    if (ps->ParentEntity() == nullptr || InView(lo, hi)) ps->Simulate(dt);
  }
}

class RenderLayerVisitor final : public KEngine::KSceneVisitor {
 public:
  explicit RenderLayerVisitor(KEngine::RenderLayers* layers) : layers_(layers) {}
  void Visit(KEngine::KSceneTree* cell) override {
    KEngine::KSceneObjectPtr it = cell->objects.head;
    while (KEngine::KSceneObject* o = it.Alive()) {
      if (auto* e = dynamic_cast<KEngine::KEntity*>(o)) e->CollectRenderItems(layers_);
      KEngine::SceneObjectList::Advance(it);
    }
  }

 private:
  KEngine::RenderLayers* layers_;
};

}  // namespace

void UpdateWorld(float dt) {
  if ((gameState != kPlaying && gameState != kLevelOver) || worldFrozen) return;
  if (KEngine::KEntity* h = hero.Alive()) h->Update(dt);
  UpdateCamera(dt);
  inWorldUpdate = true;
  KEngine::DeferParticleUpdates = 1;
  UpdateEntities(dt);
  DrainParticleQueue(dt);
  KEngine::DeferParticleUpdates = 0;
  inWorldUpdate = false;
}

void CollectRenderLayers() {
  if (!levelRoot) return;
  renderLayers.Clear();
  const float hw = camera.orthoWidth / 2.0f;
  const float hh = camera.orthoHeight / 2.0f;
  const KEngine::KVec2 lo{camera.position.x - hw, camera.position.y - hh};
  const KEngine::KVec2 hi{camera.position.x + hw, camera.position.y + hh};
  RenderLayerVisitor visitor(&renderLayers);
  levelRoot->VisitRect(lo, hi, visitor);
}

}  // namespace fennicks::game
