// Plants: the six-vertex picture, its sway, flips, scale and rotation.
#include <cmath>
#include <numbers>

#include "LevelObjectWorld.h"
#include "crt/rand.h"
#include "game/objects/Flora.h"

namespace objectstest {
namespace {

using fennicks::game::ClassFlora;

// The 64 x 32 image gives an unscaled plant x from -32 to 32 and y from -16 to 16, the numbers
// behind the expected corners below.
class FloraTest : public LevelObjectWorld {
 protected:
  void SetUp() override {
    LevelObjectWorld::SetUp();
    device.AddImage("grass.tga", 64, 32);
  }
  ClassFlora* Plant(const std::string& members) {
    return Make<ClassFlora>(Object("ClassFlora", "grass.tga", {}).Raw(members));
  }
  static std::vector<KVec2> Positions(const MemoryGeometry& g) {
    std::vector<KVec2> out;
    for (const KVec3& p : g.positions[0]) out.push_back({p.x, p.y});
    return out;
  }
};

TEST_F(FloraTest, StillPlantIsThePictureInThreeRows) {
  ClassFlora* f = Plant("swingPart = 0.25;\nswingAmplitude = 0.1;\nswingFrequency = 0;");
  ASSERT_NE(f, nullptr);
  // The starting phase is a fraction of one period, and frequency 0 has no period to divide, so
  // the clock must start at 0.
  EXPECT_EQ(f->swingClock, 0.0f);
  MemoryGeometry* g = Mesh(f->geometry);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(device.meshes.requests[0].vertices, 6);
  EXPECT_EQ(device.meshes.requests[0].triangles, 4);
  // Middle row a quarter of the height down from the top.
  const std::vector<KVec2> rows{{-32, 16}, {32, 16}, {-32, 8}, {32, 8}, {-32, -16}, {32, -16}};
  EXPECT_EQ(Positions(*g), rows);
  EXPECT_EQ(g->texCoords[0], (std::vector<KVec2>{{0, 0}, {1, 0}, {0, 0.25f}, {1, 0.25f}, {0, 1}, {1, 1}}));
  // Vertices go left then right, row by row from the top. Each band has two triangles, and all
  // four run counter-clockwise with y up.
  EXPECT_EQ(g->indices, (std::vector<std::uint32_t>{1, 0, 2, 2, 3, 1, 3, 2, 4, 4, 5, 3}));
  EXPECT_EQ(f->geometryNode.sections[0].triangleCount, 4u);
  f->Update(0.3f);
  EXPECT_EQ(Positions(*g), rows);  // no frequency, no sway
}

TEST_F(FloraTest, TopRowSwaysWithTheClock) {
  ClassFlora* f = Plant("swingPart = 0.5;\nswingAmplitude = 0.1;\nswingFrequency = 1;");
  ASSERT_NE(f, nullptr);
  // Overrides the random starting phase, so that the angles below are exact.
  f->swingClock = 0;
  f->Update(0.25f);  // a quarter sway: sin = 1, 0.1 x 64 to the right
  MemoryGeometry* g = Mesh(f->geometry);
  ASSERT_NE(g, nullptr);
  const std::vector<KVec2> p = Positions(*g);
  EXPECT_NEAR(p[0].x, -32 + 6.4f, 1e-4);
  EXPECT_NEAR(p[1].x, 32 + 6.4f, 1e-4);
  EXPECT_EQ((std::vector<KVec2>(p.begin() + 2, p.end())),
            (std::vector<KVec2>{{-32, 0}, {32, 0}, {-32, -16}, {32, -16}}));
  // The clock is now 0.25 + 0.5 = 0.75, where the sine is -1.
  f->Update(0.5f);  // three quarters: 6.4 to the left
  EXPECT_NEAR(g->positions[0][0].x, -32 - 6.4f, 1e-4);
  float widest = 0;
  // 200 steps of 0.013 s cover 2.6 periods. A step is about 0.08 radians, so some sample lies
  // within 0.041 of a peak and reaches about 6.39, well over the 6.0 asked for.
  for (int i = 0; i < 200; ++i) {
    f->Update(0.013f);
    widest = std::max(widest, std::fabs(g->positions[0][1].x - 32));
  }
  EXPECT_LE(widest, 6.4f + 1e-4f);
  EXPECT_GT(widest, 6.0f);
  // The bounds leave the sway out.
  float radius = 0;
  f->GetRadius(radius);
  EXPECT_FLOAT_EQ(radius, std::hypot(32.0f, 16.0f));
}

// The middle row lies at 16 - part x 32. At part 0 it falls on the top row and at part 1 on the
// bottom row, so one band has no height but the vertex count stays the same.
TEST_F(FloraTest, SwingPartPlacesTheMiddleRow) {
  struct Case {
    float part, middleY;
  } cases[] = {{0, 16}, {1, -16}, {0.5f, 0}};
  for (const Case& c : cases) {
    ClassFlora* f = Plant("swingPart = " + std::to_string(c.part) + ";\nswingFrequency = 0;");
    ASSERT_NE(f, nullptr);
    MemoryGeometry* g = Mesh(f->geometry);
    EXPECT_EQ(g->positions[0][2].y, c.middleY) << c.part;
    EXPECT_EQ(g->positions[0][3].y, c.middleY) << c.part;
  }
}

TEST_F(FloraTest, FlipsMirrorTheTextureNotTheMesh) {
  ClassFlora* f = Plant("swingPart = 0.25;\nbFlipHorizontal = true;\nbFlipVertical = true;");
  ASSERT_NE(f, nullptr);
  MemoryGeometry* g = Mesh(f->geometry);
  // Each coordinate becomes 1 minus itself: the middle row's v goes from 0.25 to 0.75.
  EXPECT_EQ(g->texCoords[0], (std::vector<KVec2>{{1, 1}, {0, 1}, {1, 0.75f}, {0, 0.75f}, {1, 0}, {0, 0}}));
  EXPECT_EQ(g->positions[0][2].y, 8);  // the swaying band stays at the top
}

TEST_F(FloraTest, ScaleAndAngleShapeTheWholePicture) {
  ClassFlora* f = Plant("Scale = 2;\nAngle = 90;\nswingPart = 0.5;");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->textureWidth, 128);
  EXPECT_EQ(f->textureHeight, 64);
  // Scale is worked into the vertices, 64 x 2 / 2 = 64 to each side. The angle is not: it goes
  // into the node's rotation, so this corner is still unturned.
  EXPECT_EQ(Mesh(f->geometry)->positions[0][0], (KVec3{-64, 32, 0}));
  float rows[9];
  EulerToMatrix(rows, 0, 0, 90);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(f->geometryNode.rotation[i], rows[i]) << i;
}

TEST_F(FloraTest, PlantsStartAtTheGeneratorsPhase) {
  // Seeding twice with the same value lets the test learn the number the plant will draw. It holds
  // only while the plant takes the first number after the seed. At frequency 2 the phase lies
  // between 0 and 0.5 s, one full period.
  crt::srand(99);
  const int r = crt::rand();
  crt::srand(99);
  ClassFlora* f = Plant("swingFrequency = 2;");
  ASSERT_NE(f, nullptr);
  EXPECT_FLOAT_EQ(f->swingClock, static_cast<float>(r) / 32767.0f / 2.0f);
}

TEST_F(FloraTest, UnusableSettingsGiveAStillFiniteMesh) {
  ClassFlora* f = Plant("swingPart = 0.5;");
  ASSERT_NE(f, nullptr);
  // Written after the plant is built, so it is Update that meets the infinite amplitude and the
  // NaN frequency; the top row must stay at its resting place.
  SetFloat(*f, levelObjects.flora.swingAmplitude, std::numeric_limits<float>::infinity());
  SetFloat(*f, levelObjects.flora.swingFrequency, std::nanf(""));
  f->Update(0.1f);
  EXPECT_TRUE(Finite(*Mesh(f->geometry)));
  EXPECT_EQ(Mesh(f->geometry)->positions[0][0].x, -32);

  // No material: a plant of no size, still finite.
  ClassFlora* bare = Make<ClassFlora>(Object("ClassFlora", "nowhere.tga", {}));
  ASSERT_NE(bare, nullptr);
  bare->Update(0.1f);
  ASSERT_NE(Mesh(bare->geometry), nullptr);
  EXPECT_TRUE(Finite(*Mesh(bare->geometry)));
}

}  // namespace
}  // namespace objectstest
