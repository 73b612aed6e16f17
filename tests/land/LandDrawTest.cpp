// A land drawn for real by the renderer plug-in, headless: with the game's
// orthographic camera (64 x 64 units, y up) a world point (x, y) lands on
// pixel (32 + x, 32 - y). The land is the square -24..24 with the centred
// hole -8..8, whose corners lie on the outline's diagonals.
#include <deque>

#include "DrawFixture.h"
#include "LandShapes.h"
#include "fixture/geometry/GeometryProgram.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/core/Log.h"
#include "kengine/land/Land.h"
#include "kengine/object/Factory.h"
#include "kengine/render/Camera.h"
#include "kengine/render/RenderLayers.h"
#include "kengine/script/Program.h"
#include "kengine/world/EntityList.h"

namespace {

using namespace KEngine;
using namespace prismel_test;

class LandDrawTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    StartLog((folder.Path() / "test.log").c_str());
    const auto bytes = fixture::geometry::MakeGeometryProgram().Build();
    ASSERT_TRUE(Script::LoadProgramFromMemory(bytes));
    Bind("ClassObject", &MakeNativeObject<ClassObject>);
    Bind("ClassEntity", &MakeNativeObject<KEntity>);
    Bind("ClassLand", &MakeNativeObject<KLand>);
    previous = renderDevice;
    renderDevice = device;
  }
  void TearDown() override {
    layers.Clear();
    DestroyAllEntities();
    if (land) Destroy(land.Get());
    land.Reset();
    Script::program.Reset();
    KEntity::ForgetProgram();
    renderDevice = previous;
    DrawTest::TearDown();
  }
  static void Bind(const char* className, KFactoryFunction factory) {
    static std::deque<Script::KClassFactory> factories;
    auto& f = factories.emplace_back();
    f.create = factory;
    if (Script::KClass* cls = Script::KClass::Find(className)) cls->nativeFactory = &f;
  }

  fixtures::ScratchFolder folder;
  RenderDevice* previous = nullptr;
  KObjectPtr land;
  RenderLayers layers;
};

TEST_F(LandDrawTest, HolePixelsAreBackground) {
  land = CreateObjectByClassName("ClassLand");
  auto* l = dynamic_cast<KLand*>(land.Get());
  ASSERT_NE(l, nullptr);
  l->SetName("ground");
  const float at[3] = {0, 0, 1};
  std::copy(at, at + 3, l->Position());
  ASSERT_TRUE(landtest::ReadShape(l->Contour(), {landtest::Rect(-24, -24, 24, 24).points, {landtest::Rect(-8, -8, 8, 8)}}));
  l->Init();
  ASSERT_TRUE(l->geometry);
  EXPECT_EQ(l->geometry->GetTriangleCount(), 8);
  l->CollectRenderItems(&layers);
  Camera camera;
  camera.projection = Camera::kOrthographic;
  camera.position = {0, 0, 100};
  camera.forward = {0, 0, -1};
  camera.up = {0, 1, 0};
  camera.nearDistance = 1;
  camera.orthoWidth = camera.orthoHeight = 64;
  device->Render(&camera, &layers, nullptr, {}, nullptr);
  ASSERT_EQ(journal().frameWidth, 64);
  // Land: all round the hole, including the bands along the diagonals.
  for (auto [x, y] : {std::pair{12, 12}, {52, 12}, {12, 52}, {52, 52}, {32, 12}, {32, 52}, {12, 32}, {52, 32}, {20, 20},
                      {44, 44}, {20, 44}, {44, 20}})
    EXPECT_TRUE(Near(At(x, y), 0xFFFFFFFFu)) << x << "," << y;
  // The hole and the world around the land stay background.
  for (auto [x, y] : {std::pair{32, 32}, {27, 27}, {37, 37}, {27, 37}, {37, 27}, {4, 4}, {60, 32}})
    EXPECT_TRUE(Near(At(x, y), kBlack)) << x << "," << y;
}

}  // namespace
