// The per-frame work of a world particle system: emission and the step that
// writes one render record per pool entry.
#include <cmath>

#include "ParticleShared.h"
#include "kengine/particles/ParticleSystem.h"
#include "kengine/rendernode/PackColor.h"

namespace KEngine {

using namespace particles;

// Takes the head of the free list; with the pool used up, the emission is dropped. Init calls it
// to fill a burst, Simulate on the emission timer.
void KParticleSystem::Emit() {
  KParticle* p = freeHead;
  if (p == nullptr) return;
  const Properties& q = props_;
  freeHead = p->nextFree;
  p->t = 0.0f;
  p->nextFree = nullptr;
  p->dead = 0;
  // Age t runs from 0 to 1 whatever the lifetime: 4 seconds give a rate of 0.25.
  p->rate = 1.0f / Draw(q.lifetime);
  p->mass = Draw(q.mass);
  DrawEach(p->color, q.particleColor, 4);
  if (*q.bRandomSubdiv != 0) {
    const std::int32_t start = *q.animStart, end = *q.animEnd;
    if (start != end) {
      p->cell = start + static_cast<std::int32_t>(static_cast<float>(end - start) * Random());
    } else {
      // Equal start and end open the whole grid: 4 by 4 cells give last = 15, and a draw of 0.5
      // picks cell 7.
      const float last = static_cast<float>(*q.numUSubdivs * *q.numVSubdivs - 1);
      p->cell = static_cast<std::int32_t>(last * Random());
    }
  } else {
    p->cell = *q.animStart;
  }
  DrawEach(p->position, q.emitPosition, 3);
  // System 0 adds the emitter's position at birth, so the particle stays behind when the emitter
  // moves on. For the others UpdateSceneNode moves the node instead.
  if (*q.coordinateSystem == 0) {
    KVec3 at;
    GetRenderPosition(at);
    p->position[0] += at.x;
    p->position[1] += at.y;
    p->position[2] += at.z;
  }
  DrawEach(p->velocity, q.velocity, 3);
  if (rotating) {
    p->rotation = Draw(q.rotation);
    p->angularVelocity = Draw(q.angularVelocity);
  } else {
    p->rotation = 0.0f;
    p->angularVelocity = 0.0f;
  }
  p->size = Draw(q.size);
  p->sizeSpeed = Draw(q.sizeSpeed);
}

// Fade-out replaces fade-in; the particle's alpha multiplies either.
void KParticleSystem::ColorOf(const KParticle& p, float out[4]) const {
  const Properties& q = props_;
  if (*q.bFadeByAlpha == 0 && *q.bFadeIn == 0 && *q.bFadeOut == 0) {
    std::copy(p.color, p.color + 4, out);
    return;
  }
  float f = 1.0f;
  if (*q.bFadeIn != 0 && p.t < *q.fadeInEndTime) f = p.t / *q.fadeInEndTime;
  // With a start of 0.75, t = 0.9 gives 1 - 0.15 / 0.25 = 0.4.
  if (*q.bFadeOut != 0 && p.t > *q.fadeOutStartTime) f = 1.0f - (p.t - *q.fadeOutStartTime) / (1.0f - *q.fadeOutStartTime);
  // FadeColor ignores the particle's own alpha unless f is 1, so it is folded in here.
  if (*q.bFadeByAlpha != 0) f *= p.color[3];
  FadeColor(out, p.color, f, *q.blendMode);
}

void KParticleSystem::Simulate(float dt) {
  const Properties& q = props_;
  if (!emissionPaused && !finished) {
    emissionTimer += dt;
    // A burst has a delay of 0, which would keep this loop running for ever. Otherwise the
    // remainder carries over: delay 0.25 and timer 0.625 emit twice and leave 0.125.
    if (!burst) {
      while (*q.emitDelay < emissionTimer) {
        Emit();
        emissionTimer -= *q.emitDelay;
      }
    }
  }
  // The box starts 20 units wide on each axis and only grows, so an empty system still gets a
  // radius of about 17.3.
  for (int k = 0; k < 3; ++k) {
    boundsMin[k] = -10.0f;
    boundsMax[k] = 10.0f;
  }
  std::int32_t live = 0;
  const std::int32_t coordinates = *q.coordinateSystem;
  const bool flatten = *q.bSortingByZ != 0;
  const bool useCells = (animated || *q.bRandomSubdiv != 0) && cells.Count() != 0;
  const std::uint32_t n = particles.Count();
  for (std::uint32_t i = 0; i < n; ++i) {
    KParticle& p = particles[i];
    KRenderParticle& r = node.particles[i];
    if (p.dead) continue;
    p.t += p.rate * dt;
    // The negated test also retires a particle whose t is NaN, as when the infinite rate of a zero
    // lifetime meets a dt of 0.
    if (!(p.t < 1.0f)) {
      r.hidden = 1;
      p.dead = 1;
      p.nextFree = freeHead;
      freeHead = &p;
      continue;
    }
    const float pull = p.mass * dt;
    for (int k = 0; k < 3; ++k) {
      p.velocity[k] += q.acceleration[k] * pull;
      p.position[k] += p.velocity[k] * dt;
    }
    p.rotation += p.angularVelocity * dt;
    p.size += p.sizeSpeed * dt;
    ++live;
    if (animated) {
      // Cells 2 to 5 give a span of 4, so t = 0.5 shows cell 4.
      const float span = static_cast<float>(*q.animEnd - *q.animStart + 1);
      p.cell = static_cast<std::int32_t>(span * p.t + static_cast<float>(*q.animStart));
    }
    float rgba[4];
    ColorOf(p, rgba);
    r.color = PackColorARGB(rgba[0], rgba[1], rgba[2], rgba[3]);
    r.hidden = 0;
    const float x = p.position[0], y = p.position[1], z = p.position[2];
    // Motion was integrated in the system's own coordinates; here they become Cartesian. In system
    // 2, radius 2, angle 90 degrees and height 5 land at about (0, 2, 5).
    if (coordinates == 2) {
      r.position = {x * std::cos(y * kDegrees), x * std::sin(y * kDegrees), z};
    } else if (coordinates == 3) {
      const float c = std::cos(z * kDegrees);
      r.position = {x * std::cos(y * kDegrees) * c, x * std::sin(y * kDegrees) * c, x * std::sin(z * kDegrees)};
    } else {
      r.position = {x, y, z};
    }
    if (flatten) r.position.z = 0.0f;
    const float at[3] = {r.position.x, r.position.y, r.position.z};
    for (int k = 0; k < 3; ++k) {
      if (at[k] < boundsMin[k]) boundsMin[k] = at[k];
      if (at[k] > boundsMax[k]) boundsMax[k] = at[k];
    }
    const float h = p.size * 0.5f;
    float d[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    if (rotating) {
      const float a = p.rotation * kDegrees;
      // One sine and cosine serve all four corners: at 90 degrees each corner takes the place of
      // the next.
      const float c = h * std::cos(a), s = h * std::sin(a);
      const float turned[4][2] = {{s - c, -c - s}, {c + s, s - c}, {c - s, c + s}, {-c - s, c - s}};
      std::copy(&turned[0][0], &turned[0][0] + 8, &d[0][0]);
    }
    float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    if (useCells) {
      const KParticleCell& c = Cell(p.cell);
      const float rect[4][2] = {{c.uMin, c.vMax}, {c.uMax, c.vMax}, {c.uMax, c.vMin}, {c.uMin, c.vMin}};
      std::copy(&rect[0][0], &rect[0][0] + 8, &uv[0][0]);
    }
    for (int k = 0; k < 4; ++k) r.corners[k] = {d[k][0], d[k][1], 0.0f, uv[k][0], uv[k][1]};
  }
  const float dx = boundsMax[0] - boundsMin[0], dy = boundsMax[1] - boundsMin[1], dz = boundsMax[2] - boundsMin[2];
  radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
  KParticleSystemPtr self(this);
  if (timed) {
    emitterLifeLeft -= dt;
    if (emitterLifeLeft <= 0.0f) Destroy();
  }
  // Destroy only marks the system finished; the entity itself goes once no particle is left alive.
  if (live == 0) {
    if (*q.bAutoDestroy != 0) Destroy();
    if (finished && self.IsAlive()) KEntity::Destroy();
  }
}

}  // namespace KEngine
