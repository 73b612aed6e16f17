/*
 * Runs screen-space particle effects from pools of fixed size whose unused entries form a free
 * list. Init turns the script properties into a cell table, a frame range and the pool; Update
 * then ages particles, emits new ones and destroys the system once it is finished, empty and
 * childless. Emit and UpdateParticle both end in Present, which fills the sprite and final colour
 * that Render hands to the canvas. Top-level systems sit in one global list, nested ones in their
 * parent's child list, and a parent passes its screen position down as an offset.
 */
#include "kengine/particles/GuiParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "ParticleShared.h"
#include "kengine/material/KMaterial.h"

namespace KEngine {

using namespace particles;

GuiParticleList GuiParticleSystems;

namespace {
// Cached by StaticClass and cleared by ForgetProgram, because the pointer belongs to the loaded
// script program. A failed lookup leaves it null, so the next call searches again.
Script::KClass* guiParticleClass = nullptr;
}

Script::KClass* KGuiParticleSystem::StaticClass() {
  if (guiParticleClass == nullptr) guiParticleClass = Script::KClass::Find("ClassGuiParticleSystem");
  return guiParticleClass;
}

// Walks the base chain, so derived script classes count too. A null class, or a program without
// the particle class, gives false.
bool KGuiParticleSystem::IsGuiParticleClass(const Script::KClass* cls) {
  const Script::KClass* wanted = StaticClass();
  for (const Script::KClass* c = cls; wanted != nullptr && c != nullptr; c = c->base)
    if (c == wanted) return true;
  return false;
}

void KGuiParticleSystem::ForgetProgram() { guiParticleClass = nullptr; }

KGuiParticleSystem::KGuiParticleSystem(Script::KClass* cls, const char* name) : KObject(cls, name) {
  BindProperties();
}

// Gives each property its own slot in fallback_ for a script class that lacks it. The calls use
// all 10 ints and 36 of the 40 floats, so another integer property needs a larger Fallback.
void KGuiParticleSystem::BindProperties() {
  Fallback& f = fallback_;
  int nextInt = 0, nextFloat = 0;
  auto integer = [&](const char* name) {
    return static_cast<std::int32_t*>(BindProperty(*this, name, 4, &f.ints[nextInt++]));
  };
  auto floats = [&](const char* name, int n) {
    float* own = &f.floats[nextFloat];
    nextFloat += n;
    return static_cast<float*>(BindProperty(*this, name, 4u * n, own));
  };
  Properties& p = props_;
  p.coordsType = integer("CoordsType");
  p.emitDelay = floats("EmitDelay", 1);
  p.emitterLifetime = floats("EmitterLifetime", 1);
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
  p.emitPosition = floats("EmitPosition", 4);
  p.velocity = floats("Velocity", 4);
  p.color = floats("Color", 8);
  p.bFadeByAlpha = integer("bFadeByAlpha");
  p.bFadeIn = integer("bFadeIn");
  p.bFadeOut = integer("bFadeOut");
  p.fadeInEndTime = floats("FadeInEndTime", 1);
  p.fadeOutStartTime = floats("FadeOutStartTime", 1);
  p.acceleration = floats("Acceleration", 2);
  p.positionOnScreen = floats("PositionOnScreen", 2);
}

KGuiParticleSystem::~KGuiParticleSystem() {
  // Leaving a list drops that list's reference: keep the memory until we are done.
  ++HeaderOf(this)->refCount;
  // The handle keeps the child's memory valid between Destroy and Remove. Since the head is taken
  // afresh on each pass, the removal is what lets the loop advance.
  while (KGuiParticleSystem* child = children.Head().Alive()) {
    KGuiParticleSystemPtr keep(child);
    KEngine::Destroy(child);
    children.Remove(keep);  // in case the child could not leave by itself
  }
  // The list may be a parent's children or GuiParticleSystems; both have the same type, so one
  // cast serves.
  if (listLink.list != nullptr)
    static_cast<GuiParticleList*>(listLink.list)->Remove(KGuiParticleSystemPtr(this));
  children.Clear();
  freeHead = nullptr;
  cells.Free();
  particles.Free();
  material = nullptr;
  // Balances the increment at the top by hand, without going through a handle's release.
  --HeaderOf(this)->refCount;
}

void KGuiParticleSystem::Init() {
  KObject::Init();
  Properties& p = props_;
  *p.numUSubdivs = std::clamp(*p.numUSubdivs, 1, 1024);
  *p.numVSubdivs = std::clamp(*p.numVSubdivs, 1, 1024);
  const std::int32_t u = *p.numUSubdivs, v = *p.numVSubdivs, n = u * v;
  cells.Free();
  cells.SetGrowthStep(static_cast<std::uint32_t>(n));
  cells.SetSize(static_cast<std::uint32_t>(n));
  // Cells run row by row. With 4 columns and 2 rows, cell 5 starts at u = 1/4, v = 1/2 and
  // measures 1/4 by 1/2.
  for (std::int32_t i = 0; i < n; ++i)
    cells[static_cast<std::uint32_t>(i)] = {static_cast<float>(i % u) / static_cast<float>(u),
                                            static_cast<float>(i / u) / static_cast<float>(v),
                                            1.0f / static_cast<float>(u), 1.0f / static_cast<float>(v)};
  // AnimEnd is exclusive, so it may equal n while AnimStart stops at n - 1. With 8 cells, 2 and 6
  // give base 2 and count 4, which is cells 2 to 5. An empty or reversed range selects the whole
  // table.
  if (*p.animStart < 0) *p.animStart = 0;
  if (*p.animEnd < 0) *p.animEnd = 0;
  if (*p.animStart >= n) *p.animStart = n - 1;
  if (*p.animEnd > n) *p.animEnd = n;
  if (*p.animStart < *p.animEnd) {
    frameBase = *p.animStart;
    frameCount = *p.animEnd - *p.animStart;
  } else {
    *p.animStart = *p.animEnd = 0;
    frameBase = 0;
    frameCount = n;
  }
  std::int32_t maxParticles = 0;
  if (auto* m = static_cast<std::int32_t*>(BindProperty(*this, "MaxParticles", 4, nullptr))) maxParticles = *m;
  const auto* texture = static_cast<ScriptWord*>(BindProperty(*this, "Texture", 4, nullptr));
  material = KMaterial::GetMaterial(StringOf(texture));

  finished = 0;
  // Near-zero or negative values choose a mode: no lifetime means emission without end, no delay
  // means one burst. A burst finishes before Update reaches its timer loop, which could not end
  // with a zero delay.
  unlimited = *p.emitterLifetime < 0.000001f;
  burst = *p.emitDelay < 0.000001f;
  rotating = p.rotation[0] != 0.0f || p.rotation[1] != 0.0f;
  spinning = p.angularVelocity[0] != 0.0f || p.angularVelocity[1] != 0.0f;
  emitterAge = 0.0f;
  // Starting with a full delay makes the first running Update emit at once.
  emissionTimer = *p.emitDelay;
  // A positive MaxParticles wins, up to the cap. Otherwise a steady emitter derives its pool from
  // the upper lifetime and the delay, while a burst has nothing to derive it from and gets no
  // pool.
  std::int32_t pool = 0;
  if (maxParticles > 0) pool = std::min(maxParticles, kMaxPoolSize);
  else if (!burst) pool = PoolFromLifetime(p.lifetime[1], *p.emitDelay, 0, 0);
  particles.Free();
  particles.SetSize(static_cast<std::uint32_t>(pool));
  freeHead = nullptr;
  // Linked from the back so that entry 0 ends up at the head. The links point into the array, so
  // resizing it means rebuilding the list.
  for (std::int32_t i = pool - 1; i >= 0; --i) {
    KGuiParticle& e = particles[static_cast<std::uint32_t>(i)];
    e.dead = 1;
    e.nextFree = freeHead;
    freeHead = &e;
  }
  // With nothing to emit, a running Update destroys the system as soon as it has no child systems.
  if (pool == 0) finished = 1;
  *p.fadeInEndTime = std::clamp(*p.fadeInEndTime, 0.0f, 1.0f);
  *p.fadeOutStartTime = std::clamp(*p.fadeOutStartTime, 0.0f, 1.0f);
}

void KGuiParticleSystem::Update(float dt) {
  const Properties& p = props_;
  // Taken before KObject::Update, so a position changed during that call shows one frame later.
  // Children add the offset to their own position in their Update.
  screenPosition[0] = p.positionOnScreen[0] + parentOffset[0];
  screenPosition[1] = p.positionOnScreen[1] + parentOffset[1];
  for (KGuiParticleSystemPtr c = children.Head(); c; GuiParticleList::Advance(c)) {
    c->parentOffset[0] = screenPosition[0];
    c->parentOffset[1] = screenPosition[1];
  }
  KGuiParticleSystemPtr self(this);
  KObject::Update(dt);
  // The base update may destroy this system, which the handle detects. A stopped system returns
  // here too: its particles freeze but Render still draws them.
  if (!self.IsAlive() || !emitting) return;
  if (!finished) {
    // The burst empties the free list in one go, so an override of Emit must take an entry on each
    // call or the loop would not end. These particles also get their first step in this same
    // update.
    if (burst) {
      while (freeHead != nullptr) Emit();
      finished = 1;
    } else if (!unlimited) {
      emitterAge += dt;
      if (*p.emitterLifetime < emitterAge) finished = 1;
    }
  }
  std::int32_t live = 0;
  for (KGuiParticle& e : particles) {
    if (e.dead) continue;
    UpdateParticle(&e, dt);
    if (!e.dead) ++live;
  }
  if (!finished) {
    // Catches up on long frames: with a delay of 0.1 and the timer at 0.1, a dt of 0.25 emits
    // three times and leaves 0.05. A full pool still uses up the time, so no backlog builds.
    // Emitting after the stepping loop leaves newborns unaged until the next update.
    emissionTimer += dt;
    while (*p.emitDelay <= emissionTimer) {
      if (freeHead != nullptr) {
        Emit();
        ++live;
      }
      emissionTimer -= *p.emitDelay;
    }
  }
  // The pool goes as soon as the last particle dies, but the system itself stays while child
  // systems remain, since they take their position from it.
  if (finished && live == 0) {
    particles.Free();
    freeHead = nullptr;
    if (children.Count() == 0 && IsAlive()) KEngine::Destroy(this);
  }
}

// Needs the table built by Init, which holds at least one cell. In a table of 8, index 9 becomes
// 7.
void KGuiParticleSystem::SetCell(KGuiParticle& e, std::int32_t cell) {
  // Properties written after Init may point past the table.
  e.cell = std::clamp(cell, 0, static_cast<std::int32_t>(cells.Count()) - 1);
  const KGuiParticleCell& c = cells[static_cast<std::uint32_t>(e.cell)];
  e.sprite.texLeft = c.u;
  e.sprite.texTop = c.v;
  e.sprite.texRight = c.width;
  e.sprite.texBottom = c.height;
}

// Builds the turn matrix from the rotation; zero gives the identity that Present writes directly
// when nothing turns.
void KGuiParticleSystem::Turn(KGuiParticle& e) {
  const float a = e.rotation * kDegrees;
  const float c = std::cos(a), s = std::sin(a);
  e.sprite.m00 = c;
  e.sprite.m01 = s;
  e.sprite.m10 = -s;
  e.sprite.m11 = c;
}

void KGuiParticleSystem::Emit() {
  KGuiParticle* e = freeHead;
  if (e == nullptr) return;
  const Properties& p = props_;
  freeHead = e->nextFree;
  e->t = 0.0f;
  e->dead = 0;
  // Age runs from 0 to 1 whatever the lifetime: a lifetime of 2 gives a rate of 0.5 per second.
  e->rate = 1.0f / Draw(p.lifetime);
  e->mass = Draw(p.mass);
  // One draw serves all four channels, so the colour lies on the straight blend between the two
  // ends. Red to blue at 0.25 gives (0.75, 0, 0.25).
  const float r = Random();
  for (int k = 0; k < 4; ++k) e->color[k] = p.color[k] + (p.color[4 + k] - p.color[k]) * r;
  e->cell = frameBase;
  // Random frames are chosen once, here; an animated particle gets its cell from its age in
  // Present. Taking off 0.001 keeps the index in range even for a draw of 1: with 4 frames, 3.999
  // truncates to 3.
  if (frameCount >= 2) {
    if (*p.bRandomSubdiv != 0)
      SetCell(*e, frameBase + static_cast<std::int32_t>((static_cast<float>(frameCount) - 0.001f) * Random()));
  } else {
    SetCell(*e, frameBase);
  }
  e->x = p.emitPosition[0] + (p.emitPosition[2] - p.emitPosition[0]) * Random();
  e->y = p.emitPosition[1] + (p.emitPosition[3] - p.emitPosition[1]) * Random();
  // Type 0 fixes the system's position into the particle at birth, so it stays behind when the
  // system moves. Present adds the current position for the other types.
  if (*p.coordsType == 0) {
    e->x += screenPosition[0];
    e->y += screenPosition[1];
  }
  e->vx = p.velocity[0] + (p.velocity[2] - p.velocity[0]) * Random();
  e->vy = p.velocity[1] + (p.velocity[3] - p.velocity[1]) * Random();
  e->size = Draw(p.size);
  e->sizeSpeed = Draw(p.sizeSpeed);
  if (spinning) {
    e->angularVelocity = Draw(p.angularVelocity);
    e->rotation = rotating ? Draw(p.rotation) : 0.0f;
  } else {
    e->angularVelocity = 0.0f;
    e->rotation = rotating ? Draw(p.rotation) : 0.0f;
  }
  // A particle born in an update is drawn in that frame before its first step:
  // it shows its birth state, not what the pool entry held before.
  Present(*e);
}

void KGuiParticleSystem::Present(KGuiParticle& e) {
  const Properties& p = props_;
  // Types 2 and 3 are polar: x is the distance from the system and y the angle, so velocity and
  // acceleration act on those. An unknown type pins the particle to the system's position.
  switch (*p.coordsType) {
    case 0:
      e.sprite.centerX = e.x;
      e.sprite.centerY = e.y;
      break;
    case 1:
      e.sprite.centerX = screenPosition[0] + e.x;
      e.sprite.centerY = screenPosition[1] + e.y;
      break;
    case 2:
    case 3:
      e.sprite.centerX = screenPosition[0] + e.x * std::cos(e.y * kDegrees);
      e.sprite.centerY = screenPosition[1] + e.x * std::sin(e.y * kDegrees);
      break;
    default:
      e.sprite.centerX = screenPosition[0];
      e.sprite.centerY = screenPosition[1];
      break;
  }
  const float h = e.size * 0.5f;
  e.sprite.left = -h;
  e.sprite.top = -h;
  e.sprite.right = h;
  e.sprite.bottom = h;
  // Age selects the frame: 4 frames at age 0.6 give 2.4, hence the third one after truncation.
  if (frameCount > 1 && *p.bRandomSubdiv == 0)
    SetCell(e, static_cast<std::int32_t>(static_cast<float>(frameCount) * e.t) + frameBase);
  // Fade-in and fade-out multiply; the particle's alpha multiplies both.
  if (*p.bFadeByAlpha == 0 && *p.bFadeIn == 0 && *p.bFadeOut == 0) {
    std::copy(e.color, e.color + 4, e.finalColor);
  } else {
    float f = 1.0f;
    // The strict comparisons also prevent division by zero: an end time of 0 or a start time of 1
    // skips its fade. Fading in until 0.2, a particle aged 0.1 gets half strength.
    if (*p.bFadeIn != 0 && e.t < *p.fadeInEndTime) f *= e.t / *p.fadeInEndTime;
    if (*p.bFadeOut != 0 && e.t > *p.fadeOutStartTime)
      f *= 1.0f - (e.t - *p.fadeOutStartTime) / (1.0f - *p.fadeOutStartTime);
    if (*p.bFadeByAlpha != 0) f *= e.color[3];
    FadeColor(e.finalColor, e.color, f, *p.blendMode);
  }
  if (rotating || spinning) {
    Turn(e);
  } else {
    e.sprite.m00 = 1.0f;
    e.sprite.m01 = 0.0f;
    e.sprite.m10 = 0.0f;
    e.sprite.m11 = 1.0f;
  }
}

void KGuiParticleSystem::UpdateParticle(KGuiParticle* e, float dt) {
  e->t += e->rate * dt;
  // The negated test also retires a particle whose age is NaN, as a zero lifetime with a zero dt
  // would produce. The entry goes to the head of the free list, so it is the next to be reused.
  if (!(e->t < 1.0f)) {
    e->dead = 1;
    e->nextFree = freeHead;
    freeHead = e;
    return;
  }
  const Properties& p = props_;
  // Mass scales the acceleration, so a massless particle keeps its velocity. Velocity changes
  // before position, so the move already uses the new speed.
  const float pull = e->mass * dt;
  e->vx += p.acceleration[0] * pull;
  e->vy += p.acceleration[1] * pull;
  e->x += e->vx * dt;
  e->y += e->vy * dt;
  e->size += e->sizeSpeed * dt;
  if (spinning) e->rotation += e->angularVelocity * dt;
  Present(*e);
}

void KGuiParticleSystem::Start() {
  emitting = 1;
  for (KGuiParticleSystemPtr c = children.Head(); c; GuiParticleList::Advance(c)) c->Start();
}

// Reaches nested systems at every depth. The emission timer and emitter age stand still until
// Start.
void KGuiParticleSystem::Stop() {
  emitting = 0;
  for (KGuiParticleSystemPtr c = children.Head(); c; GuiParticleList::Advance(c)) c->Stop();
}

// The base class decides first, and its refusal leaves the child list untouched. Other kinds of
// object are attached without joining that list.
bool KGuiParticleSystem::Attach(KObjectPtr child) {
  if (!KObject::Attach(child)) return false;
  if (auto* system = dynamic_cast<KGuiParticleSystem*>(child.Alive()); system && IsGuiParticleClass(system->Class()))
    children.PushBack(KGuiParticleSystemPtr(system));
  return true;
}

// The child leaves the list without entering GuiParticleSystems, so the global update and render
// walks do not pick it up from here.
bool KGuiParticleSystem::Detach(KObjectPtr child) {
  if (auto* system = dynamic_cast<KGuiParticleSystem*>(child.Alive())) children.Remove(KGuiParticleSystemPtr(system));
  return KObject::Detach(child);
}

void KGuiParticleSystem::Render(RenderCanvas* canvas) {
  for (KGuiParticle& e : particles)
    if (!e.dead) canvas->DrawParticles(material.Alive(), e.finalColor, 1, &e.sprite);
  // Children come after the parent's own particles and so are drawn over them.
  for (KGuiParticleSystemPtr c = children.Head(); c; GuiParticleList::Advance(c)) c->Render(canvas);
}

KGuiParticleSystemPtr CreateGuiParticleSystem(const char* name) {
  KObjectPtr prefab = KObject::FindPrefab(name);
  if (!prefab || !KGuiParticleSystem::IsGuiParticleClass(prefab->Class())) return {};
  KObjectPtr clone = prefab->Clone("");
  KGuiParticleSystemPtr system(dynamic_cast<KGuiParticleSystem*>(clone.Alive()));
  if (!system) {
    // A clone of an unexpected C++ type is destroyed here, as no caller would receive it.
    if (clone) KEngine::Destroy(clone.Get());
    return {};
  }
  // The cells and pool must exist before the list walks can reach the system.
  system->Init();
  GuiParticleSystems.PushBack(system);
  return system;
}

void UpdateGuiParticleSystems(float dt) {
  // `it` holds the current system across its Update, which may destroy it
  // and drop the list's reference.
  KGuiParticleSystemPtr it = GuiParticleSystems.Head();
  while (KGuiParticleSystem* system = it.Alive()) {
    // Read before Update, because a system that destroys itself also leaves the list and loses its
    // link.
    KGuiParticleSystemPtr next = system->listLink.next;
    system->Update(dt);
    it = next;
  }
}

void RenderGuiParticleSystems(RenderCanvas* canvas) {
  for (KGuiParticleSystemPtr it = GuiParticleSystems.Head(); it; GuiParticleList::Advance(it)) it->Render(canvas);
}

void DestroyGuiParticleSystems() {
  while (KGuiParticleSystem* system = GuiParticleSystems.Head().Alive()) {
    KGuiParticleSystemPtr keep(system);
    KEngine::Destroy(system);
    // Ensures progress even if Destroy left the system listed; the handle keeps it valid until
    // then.
    GuiParticleSystems.Remove(keep);
  }
}

// Covers top-level systems without their children. Stopped systems count towards the first two
// figures but not towards the last two.
void GetGuiParticleStats(std::int32_t out[4]) {
  out[0] = static_cast<std::int32_t>(GuiParticleSystems.Count());
  out[1] = out[2] = out[3] = 0;
  for (KGuiParticleSystemPtr it = GuiParticleSystems.Head(); it; GuiParticleList::Advance(it)) {
    out[1] += static_cast<std::int32_t>(it->particles.Count());
    if (!it->emitting) continue;
    out[2] += 1;
    for (const KGuiParticle& e : it->particles)
      if (!e.dead) ++out[3];
  }
}

}  // namespace KEngine
