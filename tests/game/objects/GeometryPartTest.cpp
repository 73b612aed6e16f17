// What the geometry objects share: the mitre offset of the ropes, the slots
// that carry the mesh node along with the sprite, editor mode, and a device
// that gives no geometry.
#include <cmath>

#include "LevelObjectWorld.h"
#include "game/objects/Flora.h"
#include "game/objects/GeometryPart.h"
#include "game/objects/LevelObjects.h"
#include "game/objects/VertLadder.h"

namespace objectstest {
namespace {

using fennicks::game::ClassFlora;
using fennicks::game::ClassVertLadder;
using fennicks::game::kMaxMiter;
using fennicks::game::MiterOffset;

float Length(KVec2 v) { return std::hypot(v.x, v.y); }

// The offset points to the right of the direction of travel: below a line running right, to the
// left of one running down. On a bend it lengthens so that both edges stay 1 away from their
// lines; at the right angle, (-1, -1) has length 1.414.
TEST(MiterOffsetTest, StraightRunsAndBends) {
  struct Case {
    const char* name;
    KVec2 prev, p, next;
    KVec2 expected;
  } cases[] = {
      {"left to right", {-1, 0}, {0, 0}, {1, 0}, {0, -1}},
      {"right to left", {1, 0}, {0, 0}, {-1, 0}, {0, 1}},
      {"downwards", {0, 1}, {0, 0}, {0, -1}, {-1, 0}},
      // Half of the 90-degree angle: 1 / sin 45 along the bisector.
      {"right angle", {-1, 0}, {0, 0}, {0, -1}, {-1, -1}},
      {"long neighbours change nothing", {-50, 0}, {0, 0}, {0, -7}, {-1, -1}},
  };
  for (const Case& c : cases) {
    const KVec2 m = MiterOffset(c.prev, c.p, c.next);
    EXPECT_NEAR(m.x, c.expected.x, 1e-5) << c.name;
    EXPECT_NEAR(m.y, c.expected.y, 1e-5) << c.name;
  }
}

// With no direction to take from a zero-length side, or a half angle of 0 at a fold, 1 / sin has
// no finite value. Only the length is checked here, since no one direction is right for such
// points.
TEST(MiterOffsetTest, CoincidentAndFoldedPointsAreCutBack) {
  struct Case {
    const char* name;
    KVec2 prev, p, next;
  } cases[] = {
      {"folded back", {1, 0}, {0, 0}, {1, 0}},
      {"previous on the point", {0, 0}, {0, 0}, {1, 0}},
      {"next on the point", {1, 0}, {0, 0}, {0, 0}},
      {"all three on one point", {3, 3}, {3, 3}, {3, 3}},
  };
  for (const Case& c : cases) {
    const KVec2 m = MiterOffset(c.prev, c.p, c.next);
    EXPECT_TRUE(std::isfinite(m.x) && std::isfinite(m.y)) << c.name;
    EXPECT_NEAR(Length(m), kMaxMiter, 1e-4) << c.name;
  }
  // A hairpin short of folding: the offset grows, but never past the limit.
  const KVec2 sharp = MiterOffset({100, 1}, {0, 0}, {100, -1});
  EXPECT_NEAR(Length(sharp), kMaxMiter, 1e-4);
  // Here the half angle has a tangent of 100 / 10, its sine is 0.995 and the length 1.005, just
  // under the 1.01 allowed.
  const KVec2 gentle = MiterOffset({-100, 10}, {0, 0}, {100, 10});
  EXPECT_LT(Length(gentle), 1.01f);
}

class GeometrySlotsTest : public LevelObjectWorld {
 protected:
  void SetUp() override {
    LevelObjectWorld::SetUp();
    device.AddImage("grass.tga", 64, 32);
  }
  ClassFlora* Plant() {
    return Make<ClassFlora>(Object("ClassFlora", "grass.tga", {}).Set("swingPart", "0.5"));
  }
};

TEST_F(GeometrySlotsTest, OnlyTheMeshIsDrawnAndHidingTakesItAway) {
  ClassFlora* f = Plant();
  ASSERT_NE(f, nullptr);
  auto layers = Collected(*f);
  ASSERT_EQ(layers[RenderLayers::kGeometryLayer].size(), 1u);
  EXPECT_EQ(layers[RenderLayers::kGeometryLayer][0], &f->geometryNode);
  // Starts at 1 because the geometry layer, checked above, is layer 0. The quad's layer is among
  // those that must be empty.
  for (int i = 1; i < RenderLayers::kLayerCount; ++i) EXPECT_TRUE(layers[i].empty()) << "layer " << i;

  f->Hide();
  EXPECT_TRUE(f->geometryNode.hidden && f->quadNode.hidden);
  for (const auto& layer : Collected(*f)) EXPECT_TRUE(layer.empty());
  f->Show();
  EXPECT_FALSE(f->geometryNode.hidden || f->quadNode.hidden);
  layers = Collected(*f);
  EXPECT_EQ(layers[RenderLayers::kGeometryLayer].size(), 1u);
  // Show clears the hidden flag of the quad as well, so the flag is not what keeps it from being
  // drawn: an object with a mesh leaves its quad out when the layers are collected.
  EXPECT_TRUE(layers[RenderLayers::kQuadLayer].empty());
}

TEST_F(GeometrySlotsTest, ColourUserValueAndPlaceReachQuadAndMesh) {
  ClassFlora* f = Plant();
  ASSERT_NE(f, nullptr);
  const float red[4] = {1, 0, 0, 0.5f};
  f->SetColor(red);
  for (int i = 0; i < 4; ++i) {
    // The script's colour is four floats in a row, 4 bytes apart. Script member, quad and mesh
    // each hold a copy, and one call must change all three.
    EXPECT_EQ(Float(*f, levelObjects.color + 4 * i), red[i]);
    EXPECT_EQ(f->quadNode.color[i], red[i]);
    EXPECT_EQ(f->geometryNode.color[i], red[i]);
  }
  f->SetUserInt(7);
  EXPECT_EQ(f->UserInt(), 7);
  EXPECT_EQ(f->quadNode.userValue, 7);
  EXPECT_EQ(f->geometryNode.userValue, 7);
  f->UpdateSceneNode({10, 20, 1});
  EXPECT_EQ(f->geometryNode.position, (KVec3{10, 20, 1}));
  EXPECT_EQ(f->quadNode.position, (KVec3{10, 20, 1}));
  KVec3 centre;
  f->GetCenter(centre);
  EXPECT_EQ(centre, (KVec3{10, 20, 1}));  // the plant's box is centred on it
  float radius = 0;
  f->GetRadius(radius);
  // The radius is half the picture's diagonal and does not depend on where the plant stands.
  EXPECT_FLOAT_EQ(radius, std::hypot(32.0f, 16.0f));
}

TEST_F(GeometrySlotsTest, EditorModeBuildsNothingAndDrawsTheQuad) {
  // The engine's flag: the one the sprites read as well.
  KEngine::editorMode = true;
  ClassFlora* f = Plant();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(device.meshes.requests.empty());
  f->Update(0.5f);
  // Update leaves the clock alone too, so a plant in the editor does not sway.
  EXPECT_EQ(f->swingClock, 0.0f);
  auto layers = Collected(*f);
  EXPECT_TRUE(layers[RenderLayers::kGeometryLayer].empty());
  ASSERT_EQ(layers[RenderLayers::kQuadLayer].size(), 1u);
  EXPECT_EQ(layers[RenderLayers::kQuadLayer][0], &f->quadNode);
}

TEST_F(GeometrySlotsTest, NoGeometryFromTheDeviceLeavesObjectsWithoutAMesh) {
  // The device still records the requests it refuses, so the count of 2 below shows that plant and
  // ladder each asked once and then went on without a mesh.
  device.meshes.failCreate = true;
  device.AddImage("ladder.tga", 32, 128);
  ClassFlora* f = Plant();
  auto* v = Make<ClassVertLadder>(Object("ClassVertLadder", "ladder.tga", {{0, 0}, {0, 100}}));
  ASSERT_TRUE(f && v);
  EXPECT_EQ(device.meshes.requests.size(), 2u);
  EXPECT_FALSE(f->geometry || v->geometry);
  // Update has to cope with the missing geometry on every frame, not only at creation.
  f->Update(0.1f);
  EXPECT_FALSE(f->geometryNode.geometry);
  EXPECT_EQ(v->pieceCount, 0u);
}

}  // namespace
}  // namespace objectstest
