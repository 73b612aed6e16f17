// Vertical ladders: whole pieces stacked to the ladder's height, drawn half a
// step past either end, and ladders that cannot be drawn.
#include <cmath>

#include "LevelObjectWorld.h"
#include "game/objects/VertLadder.h"

namespace objectstest {
namespace {

using fennicks::game::ClassVertLadder;

// The image is 32 wide and 128 high, so a piece is 128 / 4 = 32 high and the ladder reaches 16 to
// either side.
class VertLadderTest : public LevelObjectWorld {
 protected:
  void SetUp() override {
    LevelObjectWorld::SetUp();
    device.AddImage("ladder.tga", 32, 128);  // four pieces of 32
  }
};

// The height over the piece height is rounded to the nearest whole number, at least 1, and the
// pieces are stretched to fit. Heights count from the first way point, so "top first" runs from
// -100 to 0, and the x of the points plays no part.
TEST_F(VertLadderTest, WholePiecesFillTheHeight) {
  struct Case {
    const char* name;
    std::vector<KVec2> wayPoints;
    float bottom, height;
    // The top quad takes the first quarter of the texture and the bottom quad the last; those
    // between take the middle quarters.
    std::vector<float> starts;  // v of each quad's top edge
    float top, step;            // y of the first quad's top edge, quad height
  } cases[] = {
      // 100 / 32 = 3.125: three steps of 33.33, four quads.
      {"100 high", {{0, 0}, {0, 100}}, 0, 100, {0, 0.25f, 0.5f, 0.75f}, 100 + 50 / 3.0f, 100 / 3.0f},
      // 1.5 rounds up to 2.
      {"48 high", {{5, 0}, {-7, 48}}, 0, 48, {0, 0.25f, 0.75f}, 60, 24},
      {"top first", {{0, 100}, {0, 0}}, -100, 100, {0, 0.25f, 0.5f, 0.75f}, 50 / 3.0f, 100 / 3.0f},
      // Grown to one piece about its middle: 10 - 16 = -6.
      {"below a piece", {{0, 0}, {0, 20}}, -6, 32, {0, 0.75f}, 42, 32},
      {"one way point", {{3, 3}}, -16, 32, {0, 0.75f}, 32, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* l = Make<ClassVertLadder>(Object("ClassVertLadder", "ladder.tga", c.wayPoints));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(Int(*l, levelObjects.ladder.ready), 1);
    EXPECT_FLOAT_EQ(l->ladderBottom, c.bottom);
    EXPECT_FLOAT_EQ(l->ladderHeight, c.height);
    const auto quads = static_cast<std::uint32_t>(c.starts.size());
    // Quads are centred on the ends of the steps, so there is one more than there are pieces. At
    // 48 high, two steps of 24 give three quads, the first with its top at 48 + 12 = 60.
    EXPECT_EQ(l->pieceCount, quads - 1);
    MemoryGeometry* g = Mesh(l->geometry);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->positions[0].size(), 4 * quads);
    EXPECT_EQ(l->geometryNode.sections[0].triangleCount, 2 * quads);
    for (std::uint32_t q = 0; q < quads; ++q) {
      const float y = c.top - static_cast<float>(q) * c.step;
      const std::vector<KVec3> corners = QuadPositions(*g, q);
      const KVec3 expected[4] = {{-16, y, 0}, {16, y, 0}, {-16, y - c.step, 0}, {16, y - c.step, 0}};
      for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(corners[k].x, expected[k].x, 1e-4) << "quad " << q << " corner " << k;
        EXPECT_NEAR(corners[k].y, expected[k].y, 1e-4) << "quad " << q << " corner " << k;
        EXPECT_EQ(corners[k].z, 0.0f);
      }
      const float v = c.starts[q];
      const std::vector<KVec2> uv(g->texCoords[0].begin() + 4 * q, g->texCoords[0].begin() + 4 * q + 4);
      // Quarters are exact in a float, so the coordinates can be compared without a tolerance.
      EXPECT_EQ(uv, (std::vector<KVec2>{{0, v}, {1, v}, {0, v + 0.25f}, {1, v + 0.25f}})) << "quad " << q;
      const std::uint32_t c4 = 4 * q;
      const std::vector<std::uint32_t> six(g->indices.begin() + 6 * q, g->indices.begin() + 6 * q + 6);
      EXPECT_EQ(six, (std::vector<std::uint32_t>{c4 + 1, c4, c4 + 2, c4 + 1, c4 + 2, c4 + 3})) << "quad " << q;
    }
    // The bounds hold the ladder, not the half steps past its ends.
    KVec2 lo, hi;
    l->GetBounds(lo, hi);
    EXPECT_EQ(lo, (KVec2{-16, c.bottom}));
    EXPECT_FLOAT_EQ(hi.y, c.bottom + c.height);
    float radius = 0;
    l->GetRadius(radius);
    // Measured from the middle of the ladder to a corner of its bounds.
    EXPECT_FLOAT_EQ(radius, std::hypot(16.0f, c.height / 2));
  }
}

// The height limit must be checked before any mesh is requested: 1e9 / 32 would be over 31 million
// pieces.
TEST_F(VertLadderTest, LaddersThatCannotBeDrawnBuildNothing) {
  struct Case {
    const char* name;
    const char* material;
    std::vector<KVec2> wayPoints;
    const char* logged;
  } cases[] = {
      // No material: no piece height to divide by.
      {"missing material", "nowhere.tga", {{0, 0}, {0, 100}}, "has no height"},
      {"missing material, no way points", "nowhere.tga", {}, "has no height"},
      {"too high", "ladder.tga", {{0, 0}, {0, 1e9f}}, "too high"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.meshes.requests.clear();
    // Way points go in through memory, so the empty list is set as an array of no elements.
    auto* l = MakeWith<ClassVertLadder>(Object("ClassVertLadder", c.material, {}), c.wayPoints);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(device.meshes.requests.empty());
    EXPECT_FALSE(l->geometry);
    EXPECT_EQ(l->pieceCount, 0u);
    EXPECT_NE(LogText().find(c.logged), std::string::npos);
    float radius = 0;
    l->GetRadius(radius);
    // With no piece height, a division by it must not leak into the radius the engine asks for.
    EXPECT_TRUE(std::isfinite(radius));
    // A ladder without a mesh still gets its frames, so Update has to cope with the empty
    // geometry.
    l->Update(1 / 60.0f);
  }
}

// NaN fails every ordered comparison, so a plain "shorter than a piece" test would let it through.
// The ladder must fall back to the height of one piece, 32, and keep NaN out of the vertices.
TEST_F(VertLadderTest, WayPointsTheScriptMadeUnusableGiveOnePiece) {
  auto* l = MakeWith<ClassVertLadder>(Object("ClassVertLadder", "ladder.tga", {}), {{0, 0}, {0, std::nanf("")}});
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->ladderHeight, 32);
  EXPECT_EQ(l->pieceCount, 1u);
  ASSERT_NE(Mesh(l->geometry), nullptr);
  EXPECT_TRUE(Finite(*Mesh(l->geometry)));
}

}  // namespace
}  // namespace objectstest
