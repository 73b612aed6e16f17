/*
 * Runs the life of a world particle system around the per-frame step. Construction binds each
 * script property to a pointer and registers the system in a global list; Init then turns the
 * property values into a particle pool, a matching array of render records, a material and a table
 * of texture cells. Each Update either simulates at once or puts the system on a shared queue, as
 * a global flag decides. Emission and simulation rely on Init having run, because it builds the
 * free list and the flags they read.
 */
#include "kengine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "ParticleShared.h"
#include "kengine/material/KMaterial.h"
#include "kengine/render/RenderLayers.h"

namespace KEngine {

using namespace particles;

std::list<KParticleSystem*> ParticleSystemList;
ParticleQueue ParticleUpdateQueue;
// While nonzero, Update queues systems on ParticleUpdateQueue instead of simulating them.
std::uint8_t DeferParticleUpdates = 0;

KParticleSystem::KParticleSystem(Script::KClass* cls, const char* name) : KEntity(cls, name) {
  // Must come first: the defaults below are written through the pointers it sets.
  BindProperties();
  props_.lifetime[0] = props_.lifetime[1] = 1.0f;
  props_.mass[0] = 1.0f;
  props_.size[0] = 1.0f;
  std::fill(props_.particleColor, props_.particleColor + 8, 1.0f);
  ParticleSystemList.push_back(this);
}

// Points every property at its script storage or at a slot of fallback_, so later code reads them
// without null checks. The slots in use add up to 13 ints and 39 floats; a new property needs room
// there too.
void KParticleSystem::BindProperties() {
  Fallback& f = fallback_;
  int nextInt = 0, nextFloat = 0;
  auto integer = [&](const char* name) {
    return static_cast<std::int32_t*>(BindProperty(*this, name, 4, &f.ints[nextInt++]));
  };
  auto floats = [&](const char* name, int n) {
    // The slot is used up even when the script storage is taken, so no two properties share one:
    // EmitDelay has float 0, EmitterLifetime 1, Lifetime 2 and 3.
    float* own = &f.floats[nextFloat];
    nextFloat += n;
    return static_cast<float*>(BindProperty(*this, name, 4u * n, own));
  };
  Properties& p = props_;
  p.bAutoDestroy = integer("bAutoDestroy");
  p.coordinateSystem = integer("CoordinateSystem");
  p.emitDelay = floats("EmitDelay", 1);
  p.maxParticles = integer("MaxParticles");
  p.emitterLifetime = floats("EmitterLifetime", 1);
  p.texture = static_cast<ScriptWord*>(BindProperty(*this, "Texture", 4, &f.word));
  p.blendMode = integer("BlendMode");
  p.numUSubdivs = integer("NumUSubdivs");
  p.numVSubdivs = integer("NumVSubdivs");
  p.bRandomSubdiv = integer("bRandomSubdiv");
  p.animStart = integer("AnimStart");
  p.animEnd = integer("AnimEnd");
  p.lifetime = floats("Lifetime", 2);
  p.mass = floats("Mass", 2);
  p.size = floats("Size", 2);
  p.sizeSpeed = floats("SizeSpeed", 2);
  p.rotation = floats("Rotation", 2);
  p.angularVelocity = floats("AngularVelocity", 2);
  p.emitPosition = floats("EmitPosition", 6);
  p.velocity = floats("Velocity", 6);
  p.particleColor = floats("ParticleColor", 8);
  p.bFadeByAlpha = integer("bFadeByAlpha");
  p.acceleration = floats("Acceleration", 3);
  p.bFadeIn = integer("bFadeIn");
  p.fadeInEndTime = floats("FadeInEndTime", 1);
  p.bFadeOut = integer("bFadeOut");
  p.fadeOutStartTime = floats("FadeOutStartTime", 1);
  p.bSortingByZ = integer("bSortingByZ");
}

KParticleSystem::~KParticleSystem() {
  // The entry may already be gone, since GetParticleStats and ShutdownParticleSystems remove
  // entries too.
  if (auto it = std::find(ParticleSystemList.begin(), ParticleSystemList.end(), this); it != ParticleSystemList.end())
    ParticleSystemList.erase(it);
  ParticleQueue::Unlink(this);
  freeHead = nullptr;
  cells.Free();
  particles.Free();
}

void KParticleSystem::Init() {
  // Destroyed during its children's Init or by its material's failed build
  // (see KEntity::Init): it stops there.
  const KUnknownPtr<KParticleSystem> self(this);
  KEntity::Init();
  if (!self.IsAlive()) return;
  Properties& p = props_;
  emitterLifeLeft = *p.emitterLifetime;
  timed = *p.emitterLifetime > 0.001f;
  // A delay this short means a burst: the whole pool is emitted once, at the end of Init.
  if (*p.emitDelay < 0.001f) {
    *p.emitDelay = 0.0f;
    burst = 1;
  }
  // Level data may ask for no pool at all, or one from a zero lifetime: a
  // system always gets at least one particle.
  if (*p.maxParticles <= 0) *p.maxParticles = burst ? 100 : PoolFromLifetime(p.lifetime[1], *p.emitDelay, 1, 1);
  else if (*p.maxParticles > kMaxPoolSize) *p.maxParticles = kMaxPoolSize;
  // With no size given, a longest lifetime of 2 and a delay of 0.5 make ceil(4) + 1 = 5 particles.
  // Both arrays get this size because Simulate pairs them by index.
  const auto poolSize = static_cast<std::uint32_t>(*p.maxParticles);
  particles.Clear();
  particles.SetSize(poolSize);
  node.particles.Clear();
  node.particles.SetSize(poolSize);
  KUnknownPtr<RenderMaterial> built = KMaterial::GetMaterial(StringOf(p.texture));
  if (!self.IsAlive()) return;
  // Stored only after the check above, since the node belongs to a system that the material build
  // may have ended.
  node.material = std::move(built);

  rotating = p.rotation[0] != 0.0f || p.angularVelocity[0] != 0.0f;
  animated = *p.bRandomSubdiv == 0 && *p.animStart != *p.animEnd;
  cells.Clear();
  if (*p.bRandomSubdiv != 0 || animated) {
    // The grid and the range are kept inside the table the particles index.
    *p.numUSubdivs = std::clamp(*p.numUSubdivs, 1, 1024);
    *p.numVSubdivs = std::clamp(*p.numVSubdivs, 1, 1024);
    // At most 1024 * 1024 = 1048576, so the product fits an int.
    const std::int32_t u = *p.numUSubdivs, v = *p.numVSubdivs, n = u * v;
    *p.animStart = std::clamp(*p.animStart, 0, n - 1);
    *p.animEnd = std::clamp(*p.animEnd, 0, n - 1);
    cells.SetSize(static_cast<std::uint32_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
      // Cells run row by row: in a 4 by 2 grid, cell 5 is column 1 of row 1 and starts at u =
      // 0.25, v = 0.5.
      const float uMin = static_cast<float>(i % u) / static_cast<float>(u);
      const float vMin = static_cast<float>(i / u) / static_cast<float>(v);
      cells[static_cast<std::uint32_t>(i)] = {uMin, vMin, uMin + 1.0f / static_cast<float>(u),
                                              vMin + 1.0f / static_cast<float>(v)};
    }
  }
  freeHead = nullptr;
  // The free list links entries by raw pointer into the pool, so the pool must not be resized
  // after this.
  for (std::uint32_t i = 0; i < poolSize; ++i) {
    particles[i].dead = 1;
    node.particles[i].hidden = 1;
    particles[i].nextFree = freeHead;
    freeHead = &particles[i];
  }
  node.particleDepth = *p.bSortingByZ == 0 ? 1 : 0;
  // Comes last because Emit reads the free list, the rotation flag and the clamped cell range.
  // Each call takes one entry, which ends the loop.
  if (burst)
    while (freeHead != nullptr) Emit();
}

// Clamps any index into the table, which must not be empty; Simulate checks the count before
// calling.
const KParticleCell& KParticleSystem::Cell(std::int32_t index) const {
  const auto last = static_cast<std::int32_t>(cells.Count()) - 1;
  return cells[static_cast<std::uint32_t>(std::clamp(index, 0, last))];
}

void KParticleSystem::Update(float dt) {
  KParticleSystemPtr self(this);
  KEntity::Update(dt);
  if (!self.IsAlive()) return;
  if (DeferParticleUpdates) {
    // Only the system is queued; dt is not kept with it.
    EnqueueParticleSystem(this);
  } else {
    Simulate(dt);
  }
}

// Stops emission and lets live particles run out. Simulate calls KEntity::Destroy afterwards, so a
// system that is no longer simulated stays.
void KParticleSystem::Destroy() { finished = 1; }

void KParticleSystem::Show() {
  KEntity::Show();
  node.Show();
}

void KParticleSystem::Hide() {
  KEntity::Hide();
  node.Hide();
}

void KParticleSystem::GetCenter(KVec3& out) {
  out = {(boundsMin[0] + boundsMax[0]) * 0.5f, (boundsMin[1] + boundsMax[1]) * 0.5f,
         (boundsMin[2] + boundsMax[2]) * 0.5f};
  // Outside system 0 the bounds are relative to the node, so its position is added.
  if (*props_.coordinateSystem != 0) {
    out.x += node.position.x;
    out.y += node.position.y;
    out.z += node.position.z;
  }
}

void KParticleSystem::GetBounds(KVec2& min, KVec2& max) {
  min = {boundsMin[0], boundsMin[1]};
  max = {boundsMax[0], boundsMax[1]};
  if (*props_.coordinateSystem == 0) {
    min.x -= node.position.x;
    min.y -= node.position.y;
    max.x -= node.position.x;
    max.y -= node.position.y;
  }
}

void KParticleSystem::UpdateSceneNode(const KVec3& renderPosition) {
  // Particles of system 0 already include the emitter's position; moving the node as well would
  // add it twice.
  if (*props_.coordinateSystem != 0) node.SetPosition(renderPosition);
  KEntity::UpdateSceneNode(renderPosition);
}

void KParticleSystem::CollectRenderItems(RenderLayers* layers) {
  if (hidden || layers == nullptr) return;
  layers->lists[RenderLayers::kParticleLayer].PushFront(&node);
}

void EnqueueParticleSystem(KParticleSystem* system) { ParticleUpdateQueue.PushBack(system); }

void UnlinkParticleSystem(KParticleSystem* system, ParticleQueue* queue) {
  // A system waiting in another queue, or in none, is left as it is.
  if (system->queueLink.list != queue) return;
  ParticleQueue::Unlink(system);
}

void ShutdownParticleSystems() {
  while (ParticleUpdateQueue.Head() != nullptr) ParticleQueue::Unlink(ParticleUpdateQueue.Head());
  ParticleSystemList.clear();
}

// Fills in systems listed, pool entries, systems counted and live particles. It also drops systems
// whose topmost parent has a prefab file: with one such among three, out[0] is 3 and out[2] is 2,
// and the next call starts from 2.
void GetParticleStats(std::int32_t out[4]) {
  out[0] = static_cast<std::int32_t>(ParticleSystemList.size());
  out[1] = out[2] = out[3] = 0;
  for (auto it = ParticleSystemList.begin(); it != ParticleSystemList.end();) {
    KParticleSystem* system = *it;
    KObjectPtr top(system);
    while (KObjectPtr parent = top->GetParent()) top = parent;
    if (!top->PrefabFile().IsEmpty()) {
      it = ParticleSystemList.erase(it);
      continue;
    }
    out[1] += static_cast<std::int32_t>(system->particles.Count());
    out[2] += 1;
    for (const KParticle& p : system->particles)
      if (!p.dead) ++out[3];
    ++it;
  }
}

}  // namespace KEngine
