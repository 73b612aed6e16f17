// Land entities: the geometry they upload, their texture mapping and the
// collision segments of their outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GeometryWorld.h"
#include "LandShapes.h"
#include "kengine/collision/CollisionWorld.h"
#include "kengine/object/KArchive.h"

namespace landtest {
namespace {

using namespace KEngine;
using fixture::geometry::MemoryGeometry;
using fixture::geometry::SizedMaterial;

// Builds lands from contour shapes in the fixture's world and compares what they hand on with
// values worked out by hand: buffers, texture coordinates, bounds, collision segments and archive
// text. NewLand reads the contour but leaves Init to the test, so flags and contour are in place
// before anything is built from them. Init's uploads are then read from the fixture's device,
// whose request list grows across lands until a test clears it. InitCollecting runs Init inside a
// collision build and returns the segments found there.
class LandTest : public GeometryWorld {
 protected:
  KLand* NewLand(const Shape& shape, KVec3 at = {}) {
    KLand* land = MakeAs<KLand>("ClassLand", "ground", at);
    EXPECT_NE(land, nullptr);
    EXPECT_TRUE(ReadShape(land->Contour(), shape));
    return land;
  }
  // The segments an Init registers while the collision set is built.
  std::vector<std::pair<KVec2, KVec2>> InitCollecting(KLand& land) {
    BeginCollisionBuild();
    land.Init();
    std::vector<std::pair<KVec2, KVec2>> out;
    // Copied while the build is still open, so the result does not depend on what closing it does
    // to the shared set.
    for (const CollisionSegment& s : CollisionWorld.segments) out.push_back({s.p0, s.p1});
    EndCollisionBuild();
    return out;
  }
};

TEST_F(LandTest, UploadsTheTriangulationAndMeasuresIt) {
  // Counts follow n + 2h - 2 for n vertices and h holes: 4 + 0 - 2 = 2 for the square, 8 + 2 - 2 =
  // 8 with the hole.
  struct Case {
    Shape shape;
    int vertices, triangles;
  } cases[] = {
      {Rect(0, 0, 100, 100), 4, 2},
      {{Rect(0, 0, 100, 100).points, {{{{20, 30}, {60, 25}, {70, 60}, {35, 75}}, {}}}}, 8, 8},
  };
  for (const Case& c : cases) {
    KLand* land = NewLand(c.shape, {0, 0, 1});  // in the plane of play: the node sits at z 0
    land->Init();
    ASSERT_EQ(device.requests.size(), 1u);
    EXPECT_EQ(device.requests[0].kind, RenderGeometry::kTexCoords);
    EXPECT_EQ(device.requests[0].vertices, c.vertices);
    EXPECT_EQ(device.requests[0].triangles, c.triangles);
    EXPECT_EQ(device.requests[0].frames, 1);
    MemoryGeometry* g = device.Last();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(land->node.geometry.Get(), g);
    EXPECT_EQ(land->node.sections[0].triangleCount, std::uint32_t(c.triangles));
    EXPECT_EQ(land->node.geometryFlag, 1);
    // Positions are the contour points in buffer order, z 0.
    std::vector<KVec2> expected = c.shape.points;
    // Hole points follow the outline's, so in the second case indices 0 to 3 are the outline and 4
    // to 7 the hole.
    for (const Shape& h : c.shape.holes) expected.insert(expected.end(), h.points.begin(), h.points.end());
    for (int v = 0; v < c.vertices; ++v)
      EXPECT_EQ(g->Position(0, v), (KVec3{expected[v].x, expected[v].y, 0})) << v;
    // Counter-clockwise triangles covering outline minus hole: 10000, or 10000 - 1625.
    double area = 0;
    for (int t = 0; t < c.triangles; ++t) {
      const KVec2 a = expected[g->indices[3 * t]], b = expected[g->indices[3 * t + 1]], d = expected[g->indices[3 * t + 2]];
      // Widened to double before subtracting; the result is twice the signed area, positive when
      // a, b, d run counter-clockwise.
      const double twice = (double(b.x) - a.x) * (double(d.y) - a.y) - (double(b.y) - a.y) * (double(d.x) - a.x);
      EXPECT_GT(twice, 0);
      area += twice / 2;
    }
    // The hole's 1625 is half its shoelace sum: (-1300 + 1850 + 3150 - 450) / 2.
    EXPECT_NEAR(area, c.shape.holes.empty() ? 10000.0 : 10000.0 - 1625.0, 1e-3);
    KVec3 centre;
    float radius = 0;
    land->GetCenter(centre);
    land->GetRadius(radius);
    // The middle of the 0..100 box and half its diagonal, about 70.71; the hole changes neither.
    EXPECT_EQ(centre, (KVec3{50, 50, 0}));
    EXPECT_NEAR(radius, 50 * std::sqrt(2.0f), 1e-3);
    // The device is shared by both cases: without this the second would find two requests, the
    // first of them from the earlier land.
    device.requests.clear();
  }
}

TEST_F(LandTest, TextureCoordinatesFollowTheWorld) {
  KLand* land = NewLand(Rect(0, 0, 128, 64), {10, 20, 1});
  land->Init();
  MemoryGeometry* g = device.Last();
  ASSERT_NE(g, nullptr);
  // Without a material every coordinate is 0.
  EXPECT_EQ(g->texCoords[0][2], (KVec2{0, 0}));
  // Set after Init, yet the buffer already held in g must change: corner 2 at (128, 64) gives 138
  // / 256 and -84 / 128.
  land->SetMaterial(MakeManaged<SizedMaterial>(256, 128));
  // u = (x + offset + position) / 256, v = -(y + offset + position) / 128.
  EXPECT_EQ(g->texCoords[0][2], (KVec2{(128 + 10) / 256.0f, -(64 + 20) / 128.0f}));
  EXPECT_EQ(land->node.sections[0].material.Get()->GetWidth(), 256u);
  const float offset[2] = {-10, -20};
  // Written straight into the object's bytes, so the coordinates have to be refreshed by an
  // explicit call. The offset cancels the position, leaving 128 / 256 and -64 / 128.
  std::memcpy(Data(*land) + layout.land.textureOffset, offset, sizeof offset);
  land->UpdateTexCoords();
  EXPECT_EQ(g->texCoords[0][2], (KVec2{0.5f, -0.5f}));
  EXPECT_EQ(g->texCoords[0][0], (KVec2{0, 0}));
  // A material without a size maps to 0 instead of dividing by it.
  land->SetMaterial(MakeManaged<SizedMaterial>(0, 0));
  EXPECT_EQ(g->texCoords[0][2], (KVec2{0, 0}));
}

TEST_F(LandTest, OccluderOutlineBecomesOutwardFacingSegments) {
  using Seg = std::pair<KVec2, KVec2>;
  // World-space edges, the square moved by (10, 20), in the order bottom, right, top, left. Each
  // has the land on its left, so its right side faces out; platforms keep just the top, all[2].
  const std::vector<Seg> all = {{{10, 20}, {110, 20}}, {{110, 20}, {110, 120}}, {{110, 120}, {10, 120}}, {{10, 120}, {10, 20}}};
  const Shape square = Rect(0, 0, 100, 100);
  struct Case {
    const char* name;
    Shape shape;
    bool platform;
    std::vector<Seg> expected;
  } cases[] = {
      {"walls", square, false, all},
      {"platforms only", square, true, {all[2]}},
      // Drawn clockwise: the same outward segments, not inward ones.
      {"clockwise", {{{0, 0}, {0, 100}, {100, 100}, {100, 0}}, {}}, false, {all[3], all[2], all[1], all[0]}},
      {"two points", {{{0, 0}, {100, 0}}, {}}, false, {}},
      {"holes give none", {square.points, {Rect(30, 30, 70, 70)}}, false, all},
  };
  for (const Case& c : cases) {
    KLand* land = NewLand(c.shape, {10, 20, 1});
    // Both flags must be set before Init, which is where the segments are registered.
    SetInt(*land, layout.land.bOccluder, 1);
    SetInt(*land, layout.land.bPlatform, c.platform);
    auto got = InitCollecting(*land);
    // Registration order is not part of the check. Start points differ within a case, so sorting
    // by them gives one definite order.
    std::sort(got.begin(), got.end(), [](const Seg& a, const Seg& b) { return std::tie(a.first.x, a.first.y) < std::tie(b.first.x, b.first.y); });
    auto want = c.expected;
    std::sort(want.begin(), want.end(), [](const Seg& a, const Seg& b) { return std::tie(a.first.x, a.first.y) < std::tie(b.first.x, b.first.y); });
    EXPECT_EQ(got, want) << c.name;
  }
  // Without bOccluder nothing is registered.
  KLand* land = NewLand(square);
  EXPECT_TRUE(InitCollecting(*land).empty());
}

TEST_F(LandTest, NothingToBuildLeavesNoGeometry) {
  KLand* two = NewLand({{{0, 0}, {100, 0}}, {}});
  two->Init();
  EXPECT_TRUE(device.requests.empty());
  EXPECT_FALSE(two->geometry);
  EXPECT_FALSE(two->node.geometry);
  // Stays set for the rest of the test, so the two-point land, which must not even send a request,
  // comes first.
  device.failCreate = true;
  KLand* refused = NewLand(Rect(0, 0, 10, 10));
  refused->Init();
  EXPECT_FALSE(refused->geometry);
  EXPECT_EQ(refused->node.sections[0].triangleCount, 0u);
  // Starts at -1 so that a 0 proves GetRadius wrote it.
  float radius = -1;
  refused->GetRadius(radius);
  EXPECT_EQ(radius, 0);
}

TEST_F(LandTest, BoundsAreTheOutlinesBox) {
  // Low x comes from the first point, low y and high x from the second, high y from the third. No
  // Init is needed for the bounds.
  KLand* land = NewLand({{{-5, 2}, {40, -8}, {30, 50}}, {Rect(10, 5, 20, 10)}});
  KVec2 lo, hi;
  land->GetBounds(lo, hi);
  EXPECT_EQ(lo, (KVec2{-5, -8}));
  EXPECT_EQ(hi, (KVec2{40, 50}));
  KLand* empty = MakeAs<KLand>("ClassLand", "empty");
  // lo and hi still hold the previous box, so zeros show that an empty contour overwrites them.
  empty->GetBounds(lo, hi);
  EXPECT_EQ(lo, (KVec2{}));
  EXPECT_EQ(hi, (KVec2{}));
}

TEST_F(LandTest, ReadFromALevelObjectBodyAndWrittenBack) {
  const Shape shape{Rect(0, 0, 4, 4).points, {Rect(1, 1, 2, 2)}};
  auto read = [this](const std::string& text) {
    KMemoryFile file;
    file.OpenWrite(0);
    file.Write(text.data(), static_cast<std::int64_t>(text.size()));
    file.Seek(0);
    KArchive archive(file);
    KObjectPtr object = archive.ReadObject();
    // Holds on to the object after the local handle goes, since the caller gets just a raw
    // pointer.
    kept.push_back(object);
    return dynamic_cast<KLand*>(object.Get());
  };
  KLand* land = read("ClassLand ground\n{\n\tbOccluder = true;\n\n\tcontour\n" + fixture::geometry::ContourBlock(shape) + "}\n");
  ASSERT_NE(land, nullptr);
  EXPECT_EQ(land->Contour().Count(), 4u);
  ASSERT_EQ(land->Contour().HoleCount(), 1u);
  EXPECT_EQ(Int(*land, layout.land.bOccluder), 1);
  // Written and read back, the land keeps its points and holes.
  KMemoryFile out;
  out.OpenWrite(0);
  {
    // The archive's scope ends before the size is taken and the text read back.
    KArchive archive(out);
    land->Write(archive);
  }
  std::string body(static_cast<std::size_t>(out.Size()), '\0');
  out.Seek(0);
  out.Read(body.data(), out.Size());
  // Write gives the body alone, so the class line and braces are put round it again before
  // reading.
  KLand* copy = read("ClassLand copy\n{\n" + body + "}\n");
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(std::equal(copy->Contour().Points().begin(), copy->Contour().Points().end(), shape.points.begin()));
  ASSERT_EQ(copy->Contour().HoleCount(), 1u);
  EXPECT_TRUE(std::equal(copy->Contour().Hole(0).Points().begin(), copy->Contour().Hole(0).Points().end(),
                         shape.holes[0].points.begin()));
  EXPECT_EQ(Int(*copy, layout.land.bOccluder), 1);
}

}  // namespace
}  // namespace landtest
