// World particle systems: entities of "ClassParticleSystem" that own a fixed
// pool of particles, emit them steadily or in one burst, step them every frame
// and hand one finished quad per particle to the device through their
// particle render node.
#pragma once
#include <cstdint>
#include <list>

#include "kengine/core/KArray.h"
#include "kengine/core/KList.h"
#include "kengine/render/RenderNode.h"
#include "kengine/world/Entity.h"

namespace KEngine {

// One pool entry. A dead entry links the next free one.
struct KParticle {
  KParticle* nextFree = nullptr;
  std::uint8_t dead = 0;
  float t = 0.0f;     // age, 0 at birth; the particle dies when it reaches 1
  float rate = 0.0f;  // 1 / lifetime
  float mass = 0.0f;
  std::int32_t cell = 0;
  float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float position[3] = {0.0f, 0.0f, 0.0f};
  float velocity[3] = {0.0f, 0.0f, 0.0f};
  float rotation = 0.0f;         // degrees
  float angularVelocity = 0.0f;  // degrees per second
  float size = 0.0f;
  float sizeSpeed = 0.0f;
};

struct KParticleCell {
  float uMin, vMin, uMax, vMax;
};

class KParticleSystem : public KEntity {
 public:
  KParticleSystem(Script::KClass* cls, const char* name);
  // Leaves ParticleSystemList and the update queue.
  ~KParticleSystem() override;

  void Init() override;
  // KEntity's update, then Simulate, or a place in ParticleUpdateQueue while
  // DeferParticleUpdates is set.
  void Update(float dt) override;
  void GetCenter(KVec3& out) override;
  void GetRadius(float& out) override { out = radius; }
  bool RayTest(const PickRay&, float&, KVec3&) override { return false; }
  // Only sets finished: the system ends once its particles are gone.
  void Destroy() override;
  void Show() override;
  void Hide() override;
  // Emission only; the script and the children are not touched.
  void ResumeScript() override { emissionPaused = 0; }
  void PauseScript() override { emissionPaused = 1; }
  void CollectRenderItems(RenderLayers* layers) override;
  void GetBounds(KVec2& min, KVec2& max) override;
  void UpdateSceneNode(const KVec3& renderPosition) override;

  void Simulate(float dt);
  void Emit();

  // Properties of the script instance, bound at construction.
  struct Properties {
    std::int32_t* bAutoDestroy;
    std::int32_t* coordinateSystem;
    float* emitDelay;
    std::int32_t* maxParticles;
    float* emitterLifetime;
    ScriptWord* texture;
    std::int32_t* blendMode;
    std::int32_t* numUSubdivs;
    std::int32_t* numVSubdivs;
    std::int32_t* bRandomSubdiv;
    std::int32_t* animStart;
    std::int32_t* animEnd;
    float* lifetime;         // [2]
    float* mass;             // [2]
    float* size;             // [2]
    float* sizeSpeed;        // [2]
    float* rotation;         // [2]
    float* angularVelocity;  // [2]
    float* emitPosition;     // [2][3]
    float* velocity;         // [2][3]
    float* particleColor;    // [2][4]
    std::int32_t* bFadeByAlpha;
    float* acceleration;     // [3]
    std::int32_t* bFadeIn;
    float* fadeInEndTime;
    std::int32_t* bFadeOut;
    float* fadeOutStartTime;
    std::int32_t* bSortingByZ;
  };
  const Properties& Props() const { return props_; }

  KListLink<KParticleSystem> queueLink;
  KParticleNode node;
  float boundsMin[3] = {0.0f, 0.0f, 0.0f};
  float boundsMax[3] = {0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  std::uint8_t emissionPaused = 0;
  std::uint8_t finished = 0;
  std::uint8_t burst = 0;
  std::uint8_t timed = 0;
  float emitterLifeLeft = 0.0f;
  std::uint8_t rotating = 0;
  std::uint8_t animated = 0;
  float emissionTimer = 0.0f;
  KParticle* freeHead = nullptr;
  KArray<KParticle> particles{32};
  KArray<KParticleCell> cells{4};

 private:
  void BindProperties();
  // The rectangle of a cell, its index held inside the table.
  const KParticleCell& Cell(std::int32_t index) const;
  void ColorOf(const KParticle& p, float out[4]) const;

  Properties props_{};
  // Storage for properties the script class lacks.
  struct Fallback {
    std::int32_t ints[12] = {};
    float floats[40] = {};
    ScriptWord word = 0;
  } fallback_;
};

using KParticleSystemPtr = KUnknownPtr<KParticleSystem>;
using ParticleQueue = KList<KParticleSystem, &KParticleSystem::queueLink>;

// Every constructed system, for the statistics; plain pointers.
extern std::list<KParticleSystem*> ParticleSystemList;
// Systems waiting to be simulated this frame.
extern ParticleQueue ParticleUpdateQueue;
// While set, a system's update queues it instead of simulating it.
extern std::uint8_t DeferParticleUpdates;

// Leaves any queue, then joins the tail of ParticleUpdateQueue.
void EnqueueParticleSystem(KParticleSystem* system);
// Only when the system is in that queue.
void UnlinkParticleSystem(KParticleSystem* system, ParticleQueue* queue);
// Program exit: empties the queue and forgets the listed systems.
void ShutdownParticleSystems();

// out: listed systems (before prefab systems leave the list), pool entries,
// counted systems, live particles.
void GetParticleStats(std::int32_t out[4]);

}  // namespace KEngine
