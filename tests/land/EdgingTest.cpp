// Edging strips: the band's vertices, texture coordinates and triangles, and
// finite joins however the line turns.
#include <gtest/gtest.h>

#include <cmath>

#include "GeometryWorld.h"
#include "LandShapes.h"

namespace landtest {
namespace {

using namespace KEngine;
using fixture::geometry::MemoryGeometry;
using fixture::geometry::SizedMaterial;

class EdgingTest : public GeometryWorld {
 protected:
  // The material's width is the texture length along the line and its height the full width of the
  // band. A width of 0 leaves the section without a material.
  KEdging* NewEdging(std::vector<KVec2> points, std::uint32_t w = 64, std::uint32_t h = 32) {
    KEdging* e = MakeAs<KEdging>("ClassEdging", "grass");
    EXPECT_NE(e, nullptr);
    for (const KVec2& p : points) e->Points().AppendPoint(p);
    if (w != 0) e->node.sections[0].material = MakeManaged<SizedMaterial>(w, h);
    return e;
  }
};

TEST_F(EdgingTest, TwoPointsMakeOneQuad) {
  KEdging* e = NewEdging({{0, 0}, {100, 0}});
  e->BuildStrip();
  ASSERT_EQ(device.requests.size(), 1u);
  EXPECT_EQ(device.requests[0].kind, RenderGeometry::kTexCoords);
  EXPECT_EQ(device.requests[0].vertices, 4);
  EXPECT_EQ(device.requests[0].triangles, 2);
  MemoryGeometry* g = device.Last();
  ASSERT_NE(g, nullptr);
  // Each point gives two vertices, left then right of the line's direction, at half the material
  // height: 32 / 2 = 16.
  EXPECT_EQ(g->positions[0], (std::vector<KVec3>{{0, 16, 0}, {0, -16, 0}, {100, 16, 0}, {100, -16, 0}}));
  // u doesn't start at 0: the first point already has 100 / 64, and the 100 units to the next add
  // as much again. v is 0 on the left and 1 on the right.
  EXPECT_EQ(g->texCoords[0], (std::vector<KVec2>{{100 / 64.f, 0}, {100 / 64.f, 1}, {200 / 64.f, 0}, {200 / 64.f, 1}}));
  // Both triangles run counter-clockwise: (0, -16), (100, -16), (100, 16), then (0, -16), (100,
  // 16), (0, 16).
  EXPECT_EQ(g->indices, (std::vector<std::uint32_t>{1, 3, 2, 1, 2, 0}));
  EXPECT_EQ(e->node.sections[0].triangleCount, 2u);
  KVec3 centre;
  e->GetCenter(centre);
  EXPECT_EQ(centre, (KVec3{50, 0, 0}));
}

TEST_F(EdgingTest, CornerIsMitred) {
  KEdging* e = NewEdging({{0, 0}, {100, 0}, {100, 100}});
  e->BuildStrip();
  MemoryGeometry* g = device.Last();
  ASSERT_NE(g, nullptr);
  // The left edges of the two segments are y = 16 and x = 84 and meet at (84, 16); the right
  // edges, y = -16 and x = 116, meet at (116, -16).
  EXPECT_NEAR(g->positions[0][2].x, 84, 1e-4);
  EXPECT_NEAR(g->positions[0][2].y, 16, 1e-4);
  EXPECT_NEAR(g->positions[0][3].x, 116, 1e-4);
  EXPECT_NEAR(g->positions[0][3].y, -16, 1e-4);
  EXPECT_EQ(g->indices.size(), 12u);
}

TEST_F(EdgingTest, DegenerateTurnsGiveFiniteVertices) {
  const float h = 16;
  struct Case {
    const char* name;
    std::vector<KVec2> points;
    KVec2 left, right;  // the expected vertices at point 1
  } cases[] = {
      {"straight on", {{0, 0}, {50, 0}, {100, 0}}, {50, 16}, {50, -16}},
      {"straight back", {{0, 0}, {50, 0}, {10, 0}}, {50, 16}, {50, -16}},
      {"zero-length segment", {{0, 0}, {50, 0}, {50, 0}, {50, 40}}, {50, 16}, {50, -16}},
      {"zero-length start", {{0, 0}, {0, 0}, {50, 0}}, {0, 16}, {0, -16}},
  };
  for (const Case& c : cases) {
    // Vertices 2 and 3 belong to point 1. Where the line doubles back or the next segment has no
    // length, the incoming direction sets them; where the first segment has no length, the
    // outgoing one does.
    auto strip = BuildEdgingStrip(c.points, h, 64);
    for (const KVec3& v : strip.positions) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << c.name;
    for (const KVec2& t : strip.texCoords) EXPECT_TRUE(std::isfinite(t.x)) << c.name;
    EXPECT_EQ((KVec2{strip.positions[2].x, strip.positions[2].y}), c.left) << c.name;
    EXPECT_EQ((KVec2{strip.positions[3].x, strip.positions[3].y}), c.right) << c.name;
  }
  // A hairpin: the mitre would reach far past the point; it stops at the limit
  // on the mitre's line.
  auto strip = BuildEdgingStrip(std::vector<KVec2>{{0, 0}, {100, 0}, {0, 1}}, h, 64);
  // The line returns almost on itself, so the offset edges are nearly parallel and meet far away.
  // Both vertices must lie at kMitreLimit half-widths from (100, 0), within a small rounding
  // tolerance.
  for (int side : {2, 3}) {
    const KVec3& v = strip.positions[side];
    const float reach = std::hypot(v.x - 100, v.y);
    EXPECT_LE(reach, kMitreLimit * h * 1.0001f);
    EXPECT_GT(reach, kMitreLimit * h * 0.999f);
  }
  // The line turns left, so its right side, vertex 3, is the outer one.
  EXPECT_GT(strip.positions[3].x, 100);  // the outer side stays outside the turn
}

TEST_F(EdgingTest, ScaleWidensTheBandAndStretchesTheTexture) {
  for (float scale : {0.0f, 2.0f}) {
    KEdging* e = NewEdging({{0, 0}, {100, 0}}, 0);
    SetFloat(*e, layout.edging.scale, scale);
    // Init builds the strip itself, so the scale has to be set before it. For scale 2 the
    // half-width is 256 and u starts at 100 / 512; for scale 0 they are 128 and 100 / 256.
    e->Init();
    // No material: 256 x 256; scale 0 counts as 1.
    const float s = scale == 0 ? 1 : scale;
    MemoryGeometry* g = device.Last();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->positions[0][0], (KVec3{0, 128 * s, 0}));
    EXPECT_EQ(g->texCoords[0][0].x, 100 / (256 * s));
  }
}

TEST_F(EdgingTest, ReadBuildsAndFailuresLeaveItUnbuilt) {
  KEdging* e = NewEdging({});
  {
    TextTokens t("{ Points[2] = { ( 0 ; 0 ; 0 ), ( 10 ; 0 ; 0 ) } }");
    EXPECT_TRUE(ReadContourBlock(e->Points(), t.tokens));
  }
  KEdging* one = NewEdging({{1, 1}});
  one->BuildStrip();
  // One point has no segment to build from, so no geometry is made.
  EXPECT_FALSE(one->geometry);
  KVec2 lo, hi;
  one->GetBounds(lo, hi);
  // Bounds exist even so: the point (1, 1) widened by 30 on each side.
  EXPECT_EQ(lo, (KVec2{-29, -29}));
  EXPECT_EQ(hi, (KVec2{31, 31}));
  // All three switches are set on every pass, so exactly one failure is active at a time: creating
  // the geometry, getting its indices, then filling the texture coordinates. After each, neither
  // the edging nor its node may hold geometry.
  for (int step = 0; step < 3; ++step) {
    device.failCreate = step == 0;
    device.nullIndices = step == 1;
    device.failStream = step == 2 ? RenderGeometry::kTexCoordStream : -1;
    e->BuildStrip();
    EXPECT_FALSE(e->geometry) << step;
    EXPECT_FALSE(e->node.geometry) << step;
  }
}

}  // namespace
}  // namespace landtest
