// World particle systems stepped with the seeded generator; expected records
// follow from the emission and step arithmetic by hand.
#include <cmath>

#include "ParticleFixture.h"
#include "kengine/rendernode/PackColor.h"

namespace particletest {
namespace {

class ParticleSystemTest : public ParticleFixture {};

TEST_F(ParticleSystemTest, OneParticleIsEmittedSteppedAndDrawnFromItsDraws) {
  KParticleSystemPtr ps = MakeSystem();
  SetInt(*ps, world.coordinateSystem, 1);
  SetF(*ps, world.emitDelay, {0.5f});
  SetInt(*ps, world.maxParticles, 1);
  SetF(*ps, world.lifetime, {1.0f, 3.0f});
  SetF(*ps, world.size, {2.0f, 2.0f});
  SetF(*ps, world.velocity, {1, 0, 0, 1, 2, 0});
  SetF(*ps, world.acceleration, {0, -10, 0});
  ps->Init();
  ASSERT_EQ(ps->particles.Count(), 1u);
  ps->Simulate(0.6f);  // 0.5 < 0.6 emits once, then the step with the full dt
  // Draws in order: lifetime, mass, colour x4 (min = max), position x3,
  // velocity x3, size, size speed.
  const float life = 1.0f + 2.0f * R(0);
  // The constructor sets only the Mass minimum (1); the maximum stays 0.
  const float mass = 1.0f + (0.0f - 1.0f) * R(1);
  const float vy = 0.0f + 2.0f * R(10) - 10.0f * (mass * 0.6f);
  const KParticle& p = ps->particles[0];
  EXPECT_FLOAT_EQ(p.t, 0.6f / life);
  EXPECT_FLOAT_EQ(p.mass, mass);
  EXPECT_FALSE(p.dead);
  const KRenderParticle& r = ps->node.particles[0];
  EXPECT_EQ(r.hidden, 0);
  EXPECT_EQ(r.color, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(r.corners[0].dx, -1.0f);
  EXPECT_FLOAT_EQ(r.corners[2].dy, 1.0f);
  EXPECT_FLOAT_EQ(r.corners[0].v, 1.0f);
  EXPECT_FLOAT_EQ(r.position.x, 0.6f);
  EXPECT_FLOAT_EQ(r.position.y, vy * 0.6f);
  EXPECT_FLOAT_EQ(p.velocity[1], vy);
  EXPECT_FLOAT_EQ(ps->emissionTimer, 0.6f - 0.5f);
  EXPECT_NEAR(ps->radius, 0.5f * std::sqrt(1200.0f), 1e-4f);
}

}  // namespace
}  // namespace particletest

namespace particletest {
namespace {

class ParticleWorld : public ParticleFixture {
 protected:
  // A system of one particle of lifetime 1 emitted by the first Simulate(dt)
  // with dt above 0.05, in local coordinates at the origin.
  KParticleSystemPtr Single() {
    KParticleSystemPtr ps = MakeSystem();
    SetInt(*ps, world.coordinateSystem, 1);
    SetF(*ps, world.emitDelay, {0.05f});
    SetInt(*ps, world.maxParticles, 1);
    return ps;
  }
};

TEST_F(ParticleWorld, FadesGiveTheColourOfTheirBlendMode) {
  struct Case {
    bool fadeIn, fadeOut, byAlpha;
    float inEnd, outStart, dt;
    std::int32_t blend;
    float color[4];
    std::uint32_t packed;
  };
  const Case cases[] = {
      // f = 0.1 / 0.25 = 0.4 towards black: (0.4, 0.2, 0, 1).
      {true, false, false, 0.25f, 0, 0.1f, 5, {1, 0.5f, 0, 1}, PackColorARGB(0.4f, 0.2f, 0, 1)},
      // Fade-out replaces fade-in: f = 1 - 0.1 / 0.6 towards white.
      {true, true, false, 0.6f, 0.4f, 0.5f, 2, {1, 0.5f, 0, 1},
       PackColorARGB(1 - (1 - 0.1f / 0.6f), 1 - 0.5f * (1 - 0.1f / 0.6f), 1, 1)},
      // By alpha alone, alpha 0.5 and BlendMode 0: the alpha byte is 127.
      {false, false, true, 0, 0, 0.1f, 0, {1, 1, 1, 0.5f}, 0x7FFFFFFFu},
  };
  for (const Case& c : cases) {
    crt::srand(1);
    KParticleSystemPtr ps = Single();
    SetInt(*ps, world.bFadeIn, c.fadeIn);
    SetInt(*ps, world.bFadeOut, c.fadeOut);
    SetInt(*ps, world.bFadeByAlpha, c.byAlpha);
    SetF(*ps, world.fadeInEndTime, {c.inEnd});
    SetF(*ps, world.fadeOutStartTime, {c.outStart});
    SetInt(*ps, world.blendMode, c.blend);
    SetF(*ps, world.particleColor, {c.color[0], c.color[1], c.color[2], c.color[3], c.color[0], c.color[1], c.color[2],
                                    c.color[3]});
    ps->Init();
    ps->Simulate(c.dt);
    EXPECT_EQ(ps->node.particles[0].color, c.packed) << "blend " << c.blend;
  }
}

TEST_F(ParticleWorld, AnimatedCellsShareTheLifeAndBadGridsAreClamped) {
  KParticleSystemPtr ps = Single();
  SetInt(*ps, world.numUSubdivs, 3);
  SetInt(*ps, world.numVSubdivs, 2);
  SetInt(*ps, world.animStart, 2);
  SetInt(*ps, world.animEnd, 5);
  ps->Init();
  ASSERT_EQ(ps->cells.Count(), 6u);
  // Steps of 0.1, 0.3 (t 0.4 after), ...: t 0.1 cell 2, 0.4 cell 3, 0.6 cell 4, 0.9 cell 5.
  const float steps[] = {0.1f, 0.3f, 0.2f, 0.3f};
  const int expected[] = {2, 3, 4, 5};
  for (int k = 0; k < 4; ++k) {
    ps->Simulate(steps[k]);
    EXPECT_EQ(ps->particles[0].cell, expected[k]);
  }
  // Cell 5 lies in column 2, row 1: u 2/3..1, v 1/2..1; corner 0 is (uMin, vMax).
  EXPECT_FLOAT_EQ(ps->node.particles[0].corners[0].u, 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(ps->node.particles[0].corners[0].v, 1.0f);

  // A grid of 0 columns and a range past the table: one column, range kept inside.
  KParticleSystemPtr bad = Single();
  SetInt(*bad, world.numUSubdivs, 0);
  SetInt(*bad, world.numVSubdivs, 2);
  SetInt(*bad, world.animStart, -3);
  SetInt(*bad, world.animEnd, 9);
  bad->Init();
  EXPECT_EQ(Int(*bad, world.numUSubdivs), 1);
  EXPECT_EQ(Int(*bad, world.animStart), 0);
  EXPECT_EQ(Int(*bad, world.animEnd), 1);
  ASSERT_EQ(bad->cells.Count(), 2u);
  for (float dt : {0.1f, 0.5f, 0.3f}) {
    bad->Simulate(dt);
    EXPECT_GE(bad->particles[0].cell, 0);
    EXPECT_LE(bad->particles[0].cell, 1);
  }
  // Random picks on a grid with no rows stay in the table as well.
  KParticleSystemPtr random = Single();
  SetInt(*random, world.bRandomSubdiv, 1);
  SetInt(*random, world.numUSubdivs, 4);
  SetInt(*random, world.numVSubdivs, -2);
  random->Init();
  ASSERT_EQ(random->cells.Count(), 4u);
  random->Simulate(0.1f);
  EXPECT_LT(random->particles[0].cell, 4);
  // A cell index past the table is held inside it when drawn: cell 3, u 0.75..1.
  random->particles[0].cell = 40;
  random->Simulate(0.1f);
  EXPECT_FLOAT_EQ(random->node.particles[0].corners[0].u, 0.75f);
  EXPECT_FLOAT_EQ(random->node.particles[0].corners[1].u, 1.0f);
}

TEST_F(ParticleWorld, PoolSizesFromLevelData) {
  struct Case {
    float delay, lifeMax;
    std::int32_t max, pool;
  };
  const Case cases[] = {
      {0.5f, 2.0f, 0, 5},      // ceil(2 / 0.5) + 1
      {0.0005f, 1.0f, 0, 100},  // a burst
      {0.5f, 0.0f, 0, 1},      // a zero lifetime still gets one particle
      {0.5f, -4.0f, -3, 1},     // so does a negative one
      {0.5f, 1.0f, 7, 7},
  };
  for (const Case& c : cases) {
    KParticleSystemPtr ps = MakeSystem();
    SetF(*ps, world.emitDelay, {c.delay});
    SetF(*ps, world.lifetime, {0.0f, c.lifeMax});
    SetInt(*ps, world.maxParticles, c.max);
    ps->Init();
    EXPECT_EQ(ps->particles.Count(), static_cast<std::uint32_t>(c.pool)) << c.delay << " " << c.lifeMax;
    EXPECT_EQ(Int(*ps, world.maxParticles), c.pool);
    EXPECT_EQ(ps->node.particles.Count(), ps->particles.Count());
  }
}

TEST_F(ParticleWorld, ABurstWithAutoDestroyEndsWhenItsLastParticleDies) {
  KParticleSystemPtr ps = MakeSystem();
  SetF(*ps, world.emitDelay, {0.0f});
  SetInt(*ps, world.maxParticles, 3);
  SetInt(*ps, world.bAutoDestroy, 1);
  ps->Init();
  EXPECT_EQ(ps->freeHead, nullptr);  // all emitted at Init
  ps->Simulate(0.5f);
  EXPECT_FALSE(ps->destroyed);
  ps->Simulate(0.6f);
  EXPECT_TRUE(ps->destroyed);
}

TEST_F(ParticleWorld, DeferredUpdatesQueueAndADestroyedSystemLeavesTheQueue) {
  KParticleSystemPtr a = Single(), b = Single();
  a->Init();
  b->Init();
  DeferParticleUpdates = 1;
  a->Update(0.1f);
  b->Update(0.1f);
  DeferParticleUpdates = 0;
  EXPECT_EQ(ParticleUpdateQueue.Count(), 2u);
  EXPECT_EQ(a->particles[0].dead, 1);  // not simulated yet
  KEngine::Destroy(a.Get());
  EXPECT_EQ(ParticleUpdateQueue.Count(), 1u);
  EXPECT_EQ(ParticleUpdateQueue.Head(), b.Get());
  std::int32_t stats[4];
  GetParticleStats(stats);
  EXPECT_EQ(stats[0], 1);
  EXPECT_EQ(stats[1], 1);
}

}  // namespace
}  // namespace particletest
