// Models: the first clip played in a loop, the scale and angles applied, and
// the plain model object that the application base registers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "WorldFixture.h"
#include "fixture/geometry/GeometryDevice.h"
#include "fixture/geometry/GeometryProgram.h"
#include "fixture/geometry/MeshWriter.h"
#include "kengine/mesh/Model.h"

namespace {

using namespace KEngine;
using namespace fixture::geometry;

class ModelTest : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Load(MakeGeometryProgram());
    Bind("ClassModel", &MakeNativeObject<KModel>);
  }
  void TearDown() override {
    FreeMeshes();
    WorldFixture::TearDown();
  }
  // A mesh of `frames` frames (the triangle moved up by f in frame f) in one
  // clip at `rate`, saved under `name`.
  std::string SaveMesh(const char* name, std::uint16_t frames, float rate) {
    MeshSpec s = OneTriangle();
    s.clips = {{"loop", frames, rate}};
    s.positions.clear();
    // With frames at 0 no positions are written, yet the clip is still there. NothingToShow uses
    // this to get a mesh that loads but has no frame to draw.
    for (std::uint16_t f = 0; f < frames; ++f)
      for (KVec3 p : {KVec3{0, 0, 0}, KVec3{1, 0, 0}, KVec3{0, 1, 0}}) s.positions.push_back({p.x, p.y + f, p.z});
    const auto bytes = WriteMesh(s).bytes;
    const auto path = folder.Path() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
  }
  // The variables are stored before Init because Init reads them: it loads the mesh and replaces
  // unusable values. The returned pointer owns nothing and is good only while the world fixture
  // keeps the entity.
  KModel* NewModel(const std::string& mesh, float speed = 1, bool lerp = false, float scale = 1) {
    KEntityPtr e = Make("ClassModel", "crate");
    auto* m = dynamic_cast<KModel*>(e.Get());
    EXPECT_NE(m, nullptr);
    SetString(*m, layout.model.mesh, mesh.c_str());
    StoreWord(Data(*m) + layout.model.speed, speed);
    StoreWord(Data(*m) + layout.model.scale, scale);
    SetInt(*m, layout.model.lerp, lerp);
    m->Init();
    return m;
  }

  GeometryDevice device;
  UseDevice use{&device};
};

TEST_F(ModelTest, ClipLoopsForwardsAndBackwards) {
  const std::string mesh = SaveMesh("ten.msh", 10, 20);
  KModel* m = NewModel(mesh);
  ASSERT_NE(m->clip, nullptr);
  // 0.25 s at 20 frames a second is 5 frames. The second step reaches 10, the length of the clip,
  // and wraps to 0.
  m->Animate(0.25f);
  EXPECT_FLOAT_EQ(m->time, 5);
  EXPECT_EQ(m->node.frame, 5u);
  m->Animate(0.25f);
  EXPECT_FLOAT_EQ(m->time, 0);
  KModel* back = NewModel(mesh, -1);
  // 0.05 s x 20 x -1 is -1, which wraps round to 9, the last frame.
  back->Animate(0.05f);
  EXPECT_FLOAT_EQ(back->time, 9);
  EXPECT_EQ(back->node.frame, 9u);
}

TEST_F(ModelTest, LerpBlendsNeighbouringFrames) {
  KModel* m = NewModel(SaveMesh("ten.msh", 10, 20), 1, true);
  // Dividing by the rate makes the step exactly 2.25 frames: a quarter of the way from frame 2 to
  // frame 3.
  m->Animate(2.25f / 20);
  EXPECT_EQ(m->node.frame, 2u);
  EXPECT_EQ(m->node.nextFrame, 3u);
  EXPECT_EQ(m->node.interpolate, 1);
  EXPECT_FLOAT_EQ(m->node.factor, 0.25f);
  m->Animate(7.25f / 20);  // 9.5
  EXPECT_EQ(m->node.frame, 9u);
  // At 9.5 the last frame blends into the first, so the loop closes without a jump.
  EXPECT_EQ(m->node.nextFrame, 0u);
  EXPECT_FLOAT_EQ(m->node.factor, 0.5f);
}

TEST_F(ModelTest, RatesWithoutAUsableValueDoNotSpin) {
  KModel* fast = NewModel(SaveMesh("fast.msh", 10, 1e30f));
  // The step is about 1e33 frames. Subtracting 10 from a float that large does not change it, so a
  // loop that wraps by subtraction would never end.
  fast->Animate(1000);
  EXPECT_GE(fast->time, 0);
  EXPECT_LT(fast->time, 10);
  KModel* bad = NewModel(SaveMesh("inf.msh", 10, INFINITY));
  // An infinite step or a NaN has no place within the clip, so the time goes to 0 and must not
  // carry the bad value on to the next call.
  bad->Animate(0.1f);
  EXPECT_EQ(bad->time, 0);
  bad->Animate(NAN);
  EXPECT_EQ(bad->time, 0);
  KModel* still = NewModel(SaveMesh("one.msh", 1, 20));
  still->Animate(0.3f);
  // The step is worth about 6 frames, but a clip of one frame has only time 0 to show.
  EXPECT_EQ(still->time, 0);
  EXPECT_EQ(still->node.frame, 0u);
}

TEST_F(ModelTest, ScaleReachesNodeBoundsAndRadius) {
  const std::string mesh = SaveMesh("two.msh", 2, 1);
  KModel* zero = NewModel(mesh, 0, false, 0);
  // A scale or speed of 0 counts as unset, and the value 1 is written back into the object's
  // script data.
  EXPECT_EQ(LoadWord<float>(Data(*zero) + layout.model.scale), 1.0f);
  EXPECT_EQ(LoadWord<float>(Data(*zero) + layout.model.speed), 1.0f);
  // Over both frames the box is (0, 0, 0)-(1, 2, 0): radius |(0.5, 1)|.
  float r1 = 0, r2 = 0;
  zero->GetRadius(r1);
  EXPECT_NEAR(r1, std::sqrt(1.25f), 1e-6);
  KModel* twice = NewModel(mesh, 1, false, 2);
  twice->GetRadius(r2);
  EXPECT_NEAR(r2, 2 * r1, 1e-6);
  StoreWord(Data(*twice) + layout.model.angles, 90.0f);
  // A step of 0 leaves the animation where it is but still copies scale and angles to the node.
  twice->Update(0);
  EXPECT_EQ(twice->node.scale, (KVec3{2, 2, 2}));
  float rows[9];
  EulerToMatrix(rows, 90, 0, 0);
  // Exact comparison is fine because the expected matrix comes from EulerToMatrix with the same
  // angles.
  EXPECT_TRUE(std::equal(rows, rows + 9, twice->node.rotation));
  KVec2 lo, hi;
  // Unlike the radius, which covers all frames, the bounds follow the frame being shown.
  twice->GetBounds(lo, hi);
  EXPECT_EQ(hi, (KVec2{2, 2}));  // frame 0's box (0, 0)-(1, 1), doubled
}

TEST_F(ModelTest, StaticModelKeepsUnitScaleAndMeasuresSo) {
  KEntityPtr e = Make("ClassModel", "statue");
  auto* m = dynamic_cast<KModel*>(e.Get());
  SetString(*m, layout.model.mesh, SaveMesh("one.msh", 1, 1).c_str());
  StoreWord(Data(*m) + layout.model.scale, 3.0f);
  StoreWord(Data(*m) + layout.model.angles, 45.0f);
  // The flag must be set before Init, so this test cannot use NewModel, which calls Init itself.
  SetInt(*m, fixture::world::entity.bStatic, 1);
  m->Init();
  m->Update(0.1f);
  EXPECT_EQ(m->node.scale, (KVec3{1, 1, 1}));
  // Had the 45 degrees been applied, this would be about 0.707.
  EXPECT_EQ(m->node.rotation[0], 1.0f);
  float radius = 0;
  m->GetRadius(radius);
  // About 0.707. With the scale of 3 applied it would be about 2.12.
  EXPECT_NEAR(radius, std::sqrt(0.5f), 1e-6);  // the unit triangle's box, as drawn
  KVec2 lo, hi;
  m->GetBounds(lo, hi);
  EXPECT_EQ(hi, (KVec2{1, 1}));
}

TEST_F(ModelTest, NothingToShow) {
  KModel* missing = NewModel("nothing.msh");
  float radius = 0;
  // Without a mesh there is nothing to measure, so fixed stand-by values are returned for the
  // radius and the bounds.
  missing->GetRadius(radius);
  EXPECT_EQ(radius, 1.0f);
  KVec2 lo, hi;
  missing->GetBounds(lo, hi);
  EXPECT_EQ(lo, (KVec2{-20, -20}));
  EXPECT_FALSE(missing->node.geometry);
  // A mesh without frames is loaded but not shown.
  KModel* empty = NewModel(SaveMesh("empty.msh", 0, 1));
  EXPECT_TRUE(empty->mesh);
  EXPECT_FALSE(empty->node.geometry);
  EXPECT_EQ(empty->clip, nullptr);
  // There is no clip to advance, and Update has to cope with that.
  empty->Update(1);
}

TEST_F(ModelTest, BasicModelDoesNothing) {
  // Replaces the factory bound in SetUp, so the same class name now creates the plain object.
  Bind("ClassModel", &MakeNativeObject<KBasicModel>);
  KObjectPtr o = CreateObjectByClassName("ClassModel");
  kept.push_back(o);
  auto* basic = dynamic_cast<KBasicModel*>(o.Get());
  ASSERT_NE(basic, nullptr);
  basic->Update(1);
  EXPECT_FALSE(basic->node.geometry);
  EXPECT_EQ(basic->node.sections.Count(), 0u);
}

}  // namespace
