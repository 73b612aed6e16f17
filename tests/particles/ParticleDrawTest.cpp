// Particle systems drawn by the renderer plug-in, headless, on a 64 x 64
// frame through an orthographic camera: a world point (x, y) lands on pixel
// (32 + x, 32 - y). Every range has equal ends, so no draw of the generator
// changes what is expected; the places follow from the step by hand.
#include "DrawFixture.h"
#include "ParticleFixture.h"

namespace particletest {
namespace {

using prismel_test::Argb;
using prismel_test::Near;

constexpr Argb kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kBlack = prismel_test::kBlack;

class ParticleDrawTest : public ParticleFixture {
 protected:
  void SetUp() override {
    ParticleFixture::SetUp();
    frame_.Open();
  }
  void TearDown() override {
    frame_.layers.Clear();
    ParticleFixture::TearDown();
    frame_.Close();
  }

  // One particle emitted at Init (no delay: a burst), at the given place in
  // the plane of play (z 1 has no parallax).
  KParticleSystemPtr Burst(KVec3 at, std::int32_t coordinates, float lifetime, float size, float sizeSpeed,
                           KVec3 velocity, KVec3 acceleration, const float rgba[4]) {
    KParticleSystemPtr ps = MakeSystem();
    SetVec3(*ps, fixture::world::entity.position, at);
    SetInt(*ps, world.coordinateSystem, coordinates);
    SetF(*ps, world.emitDelay, {0.0f});
    SetInt(*ps, world.maxParticles, 1);
    SetF(*ps, world.lifetime, {lifetime, lifetime});
    SetF(*ps, world.mass, {1, 1});
    SetF(*ps, world.size, {size, size});
    SetF(*ps, world.sizeSpeed, {sizeSpeed, sizeSpeed});
    SetF(*ps, world.velocity, {velocity.x, velocity.y, velocity.z, velocity.x, velocity.y, velocity.z});
    SetF(*ps, world.acceleration, {acceleration.x, acceleration.y, acceleration.z});
    SetF(*ps, world.particleColor, {rgba[0], rgba[1], rgba[2], rgba[3], rgba[0], rgba[1], rgba[2], rgba[3]});
    ps->Init();
    return ps;
  }
  void Draw(std::initializer_list<KParticleSystem*> systems) {
    frame_.layers.Clear();
    for (KParticleSystem* ps : systems) ps->CollectRenderItems(&frame_.layers);
    frame_.Draw();
  }
  static Argb At(int x, int y) { return prismel_test::HeadlessFrame::At(x, y); }

  prismel_test::HeadlessFrame frame_;
};

TEST_F(ParticleDrawTest, ParticlesLandWhereTheirStepsTakeThem) {
  const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
  // Local coordinates, the node at (-12, 8): after 0.5 s at mass 1 the
  // velocity is (8, -8 x 0.5) = (8, -4), the position (4, -2) from the node,
  // the size 6 + 4 x 0.5 = 8: a quad from (-12, 2) to (-4, 10).
  KParticleSystemPtr local = Burst({-12, 8, 1}, 1, 2.0f, 6.0f, 4.0f, {8, 0, 0}, {0, -8, 0}, red);
  // World coordinates, emitted at (10, -6): after 0.5 s at (10, 0), size 4:
  // a quad from (8, -2) to (12, 2).
  KParticleSystemPtr global = Burst({10, -6, 1}, 0, 10.0f, 4.0f, 0.0f, {0, 12, 0}, {0, 0, 0}, blue);
  local->Update(0.5f);
  global->Update(0.5f);
  Draw({local.Get(), global.Get()});
  EXPECT_TRUE(Near(At(21, 23), kRed));    // (-10.5, 8.5)
  EXPECT_TRUE(Near(At(27, 29), kRed));    // (-4.5, 2.5)
  EXPECT_TRUE(Near(At(18, 26), kBlack));  // x -13.5: left of it
  EXPECT_TRUE(Near(At(24, 31), kBlack));  // y 0.5: below it
  EXPECT_TRUE(Near(At(24, 20), kBlack));  // y 11.5: above it
  EXPECT_TRUE(Near(At(40, 30), kBlue));   // (8.5, 1.5)
  EXPECT_TRUE(Near(At(43, 33), kBlue));   // (11.5, -1.5)
  EXPECT_TRUE(Near(At(45, 31), kBlack));  // x 13.5

  // Two more seconds: the red one has lived its 2 s and is no longer drawn;
  // the blue one is at (10, 24), from (8, 22) to (12, 26).
  local->Update(2.0f);
  global->Update(2.0f);
  Draw({local.Get(), global.Get()});
  EXPECT_TRUE(Near(At(24, 26), kBlack));
  EXPECT_TRUE(Near(At(41, 8), kBlue));
  EXPECT_TRUE(Near(At(41, 31), kBlack));
}

}  // namespace
}  // namespace particletest
