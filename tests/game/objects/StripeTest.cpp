// Stripes: a band from the position to "EndPoint", turned towards it as the
// script moves it, and stripes without a material or a mesh.
#include <cmath>
#include <numbers>

#include "LevelObjectWorld.h"
#include "game/objects/Stripe.h"

namespace objectstest {
namespace {

using fennicks::game::ClassStripe;

// The image is 64 by 16: its width is the length after which the texture repeats, its height the
// width of the band.
class StripeTest : public LevelObjectWorld {
 protected:
  void SetUp() override {
    LevelObjectWorld::SetUp();
    device.AddImage("stripe.tga", 64, 16);
  }
  // The object stands at (10, 20), away from the origin, so a test can tell that "EndPoint" is an
  // offset from the position and not a place in the world.
  ClassStripe* Stripe(const char* material, KVec2 end) {
    TextObject t = TextObject::OfClass("ClassStripe", "stripe");
    t.Set("Position", Vec(10, 20, 1)).Set("Material", fixture::Quote(material)).Set("EndPoint", Vec(end.x, end.y));
    return Make<ClassStripe>(t);
  }
  // Compares matrices rather than angles, so two angles a full turn apart count as the same
  // rotation.
  static void ExpectRotation(const ClassStripe& s, float degrees) {
    float rows[9];
    EulerToMatrix(rows, 0, 0, degrees);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(s.node.rotation[i], rows[i], 1e-6) << degrees << " [" << i << "]";
  }
};

// The mesh lies along its own x axis from 0 to the length, and the node's rotation turns it. The
// far edge has u = 100 / 64 = 1.5625, so the texture repeats instead of stretching.
TEST_F(StripeTest, BandRunsToTheEndPointWithTheTextureRepeating) {
  ClassStripe* s = Stripe("stripe.tga", {100, 0});
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->broken);
  MemoryGeometry* g = Mesh(s->geometry);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->positions[0], (std::vector<KVec3>{{0, -8, 0}, {0, 8, 0}, {100, -8, 0}, {100, 8, 0}}));
  EXPECT_EQ(g->texCoords[0], (std::vector<KVec2>{{0, 1}, {0, 0}, {100 / 64.0f, 1}, {100 / 64.0f, 0}}));
  EXPECT_EQ(g->indices, (std::vector<std::uint32_t>{1, 0, 2, 2, 3, 1}));
  EXPECT_EQ(s->node.sections[0].triangleCount, 2u);
  EXPECT_EQ(s->node.geometry.Get(), g);
  EXPECT_EQ(s->node.geometryFlag, 1);
  ExpectRotation(*s, 0);
  float radius = 0;
  s->GetRadius(radius);
  EXPECT_EQ(radius, 50);
  KVec3 centre;
  s->GetCenter(centre);
  // The centre is in world space, half the length along the band, while the bounds below are
  // relative to the position.
  EXPECT_EQ(centre, (KVec3{50 + s->node.position.x, s->node.position.y, s->node.position.z}));
  EXPECT_EQ(s->node.position.x, 10);
  KVec2 lo, hi;
  s->GetBounds(lo, hi);
  EXPECT_EQ(lo, (KVec2{0, 0}));
  EXPECT_EQ(hi, (KVec2{100, 0}));
}

TEST_F(StripeTest, MovingTheEndPointTurnsTheBandAndRewritesItOnlyForANewLength) {
  ClassStripe* s = Stripe("stripe.tga", {100, 0});
  ASSERT_NE(s, nullptr);
  MemoryGeometry* g = Mesh(s->geometry);
  // Counts vertex writes, so a difference of 0 or 1 tells a mere turn from a rebuilt band.
  const int writes = g->unlockVertices;
  // Still 100 long, only in another direction: the rotation is enough and the vertices stay.
  SetVec2(*s, levelObjects.stripe.endPoint, {0, 100});
  s->Update(0.1f);
  ExpectRotation(*s, 90);
  EXPECT_EQ(g->unlockVertices, writes);
  EXPECT_EQ(s->stripeEnd, (KVec2{0, 100}));
  KVec2 lo, hi;
  s->GetBounds(lo, hi);
  EXPECT_EQ(hi, (KVec2{0, 100}));

  // The length is now hypot(30, 40) = 50, so the vertices are written once more. The end lies
  // below and left of the position, which makes the position the upper corner of the bounds.
  SetVec2(*s, levelObjects.stripe.endPoint, {-30, -40});
  s->Update(0.1f);
  EXPECT_EQ(g->unlockVertices, writes + 1);
  EXPECT_EQ(g->positions[0][3], (KVec3{50, 8, 0}));
  ExpectRotation(*s, std::atan2(-40.0f, -30.0f) / std::numbers::pi_v<float> * 180.0f);
  s->GetBounds(lo, hi);
  EXPECT_EQ(lo, (KVec2{-30, -40}));
  EXPECT_EQ(hi, (KVec2{0, 0}));

  // Unchanged: nothing is applied.
  s->Update(0.1f);
  EXPECT_EQ(g->unlockVertices, writes + 1);
}

// A zero offset has no direction; the angle has to come out as 0 and the four corners fall
// together in pairs.
TEST_F(StripeTest, EndPointOnThePositionGivesAnEmptyBand) {
  ClassStripe* s = Stripe("stripe.tga", {0, 0});
  ASSERT_NE(s, nullptr);
  MemoryGeometry* g = Mesh(s->geometry);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->positions[0], (std::vector<KVec3>{{0, -8, 0}, {0, 8, 0}, {0, -8, 0}, {0, 8, 0}}));
  EXPECT_EQ(g->texCoords[0][2].x, 0);
  ExpectRotation(*s, 0);
}

TEST_F(StripeTest, HiddenOrBrokenStripesDrawNothing) {
  ClassStripe* s = Stripe("stripe.tga", {100, 0});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Collected(*s)[RenderLayers::kGeometryLayer].size(), 1u);
  s->Hide();
  for (const auto& layer : Collected(*s)) EXPECT_TRUE(layer.empty());
  s->Show();
  EXPECT_EQ(Collected(*s)[RenderLayers::kGeometryLayer].size(), 1u);

  struct Case {
    const char* name;
    const char* material;
    bool failCreate;
  } cases[] = {{"no material", "nowhere.tga", false}, {"no geometry", "stripe.tga", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the stripe is made, since the mesh is requested during Init.
    device.meshes.failCreate = c.failCreate;
    ClassStripe* b = Stripe(c.material, {100, 0});
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->broken);
    EXPECT_FALSE(b->geometry);
    for (const auto& layer : Collected(*b)) EXPECT_TRUE(layer.empty());
    SetVec2(*b, levelObjects.stripe.endPoint, {0, 50});
    b->Update(0.1f);
    // Not even the first end point of (100, 0) was taken over: a broken stripe leaves stripeEnd at
    // zero from Init on.
    EXPECT_EQ(b->stripeEnd, (KVec2{0, 0}));  // not followed
  }
}

// The colour is kept twice, in the script variable and in the render node, and SetColor has to
// write both. The components are four-byte floats in a row, hence the 4 * i.
TEST_F(StripeTest, ColourReachesTheVariableAndTheMesh) {
  ClassStripe* s = Stripe("stripe.tga", {100, 0});
  ASSERT_NE(s, nullptr);
  const float red[4] = {1, 0, 0, 0.5f};
  s->SetColor(red);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Float(*s, levelObjects.stripe.color + 4 * i), red[i]);
    EXPECT_EQ(s->node.color[i], red[i]);
  }
}

}  // namespace
}  // namespace objectstest
