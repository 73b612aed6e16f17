// Render nodes seen through the camera on a 64 x 64 headless frame. Expected
// pixels follow from the projection by hand: with the game's orthographic
// camera (looking down -z, y up, 64 x 64 units) a world point (x, y) lands on
// pixel (32 + x, 32 - y); with a 90-degree perspective camera at the origin
// looking along +x with z up (aspect 1) a point at distance d lands on
// (32 - 32 y / d, 32 - 32 z / d).
#include "DrawFixture.h"
#include "kengine/render/Camera.h"
#include "kengine/render/RenderLayers.h"
#include "kengine/render/RenderNode.h"

using namespace KEngine;
using namespace prismel_test;

namespace {

constexpr Argb kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

class SceneTest : public DrawTest {
 protected:
  void TearDown() override {
    layers.Clear();
    DrawTest::TearDown();
  }
  void Draw() {
    device->Render(&camera, &layers, nullptr, {}, nullptr);
    ASSERT_EQ(journal().frameWidth, 64);
  }
  static Camera Orthographic() { return OrthographicCamera(64, 64); }
  // A solid quad of the given size centred on (x, y, z).
  static void Place(KQuadNode& q, float x, float y, float z, float w, float h, const float (&rgba)[4]) {
    q.position = {x, y, z};
    q.scale = {w, h, 1};
    std::copy(rgba, rgba + 4, q.color);
  }

  // A one-frame geometry of four corners and two triangles.
  KUnknownPtr<RenderGeometry> Square(const float (&positions)[12], const float (&uv)[8]) {
    auto g = device->CreateGeometry(RenderGeometry::kTexCoords, 4, 2, 1, 0);
    EXPECT_TRUE(g);
    const std::uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::int32_t stride = 0;
    std::memcpy(g->LockVertices(0, RenderGeometry::kPositions, &stride), positions, sizeof positions);
    std::memcpy(g->LockVertices(0, RenderGeometry::kTexCoordStream, &stride), uv, sizeof uv);
    g->UnlockVertices();
    std::memcpy(g->LockIndices(), indices, sizeof indices);
    g->UnlockIndices();
    return g;
  }

  Camera camera = Orthographic();
  RenderLayers layers;
};

TEST_F(SceneTest, OrthographicQuadsBackToFrontWithAlpha) {
  KQuadNode solid, glass, behind;
  Place(solid, 8, 8, 0, 16, 16, {1, 0, 0, 1});       // x 0..16, y 0..16: pixels 32..47, 16..31
  Place(glass, 16, 8, 10, 16, 16, {0, 0, 1, 0.5f});   // nearer: drawn over the right half of `solid`
  Place(behind, 8, 8, -10, 32, 32, {0, 1, 0, 1});     // farther: drawn first, listed first
  layers.lists[RenderLayers::kQuadLayer].PushFront(&glass);
  layers.lists[RenderLayers::kQuadLayer].PushFront(&solid);
  layers.lists[RenderLayers::kQuadLayer].PushFront(&behind);
  Draw();
  EXPECT_TRUE(Near(At(36, 24), kRed));
  EXPECT_TRUE(Near(At(44, 24), 0xFF7F0080u, 1));  // blue at 128 over red
  EXPECT_TRUE(Near(At(52, 24), 0xFF008080u, 1));  // blue at 128 over green
  EXPECT_TRUE(Near(At(28, 24), kGreen));           // `behind` spans x -8..24
  EXPECT_TRUE(Near(At(20, 24), kBlack));
  EXPECT_TRUE(Near(At(36, 38), kGreen));
  EXPECT_TRUE(Near(At(36, 41), kBlack));            // y below -8
  // Hidden nodes and nodes beyond the far plane are not drawn.
  solid.hidden = 1;
  glass.position.z = -1000;
  Draw();
  EXPECT_TRUE(Near(At(36, 24), kGreen));
  EXPECT_TRUE(Near(At(44, 24), kGreen));
}

TEST_F(SceneTest, TexturedMeshThroughThePerspectiveCamera) {
  camera = Camera{};
  camera.aspect = 1;
  camera.nearDistance = 1;
  // Quadrants of 8 x 8 texels: SDL's software rasteriser places texel edges
  // within a texel of where they belong in triangles, so the checks stay
  // clear of them.
  auto texture = Quadrants(16, kRed, kGreen, kBlue, kWhite);
  auto material = Material(texture, 1);
  // A square at distance 10, y and z from -5 to 5: pixels 16..47 on both axes.
  auto g = Square({10, 5, 5, 10, -5, 5, 10, -5, -5, 10, 5, -5}, {0, 0, 1, 0, 1, 1, 0, 1});
  ASSERT_TRUE(g);
  KGeometryNode node;
  node.geometry = g;
  node.sections.SetSize(1);
  node.sections[0] = {material, 0, 2};
  layers.lists[RenderLayers::kGeometryLayer].PushFront(&node);
  Draw();
  EXPECT_TRUE(Near(At(24, 24), kRed));
  EXPECT_TRUE(Near(At(40, 24), kGreen));
  EXPECT_TRUE(Near(At(24, 40), kBlue));
  EXPECT_TRUE(Near(At(40, 40), kWhite));
  for (auto [x, y] : {std::pair{14, 32}, {50, 32}, {32, 14}, {32, 50}}) EXPECT_TRUE(Near(At(x, y), kBlack)) << x << "," << y;
  // Twice as far (node moved by 10 along x): half the size, pixels 24..39.
  node.position = {10, 0, 0};
  Draw();
  EXPECT_TRUE(Near(At(26, 26), kRed));
  EXPECT_TRUE(Near(At(37, 37), kWhite));
  EXPECT_TRUE(Near(At(22, 32), kBlack));
  // A section beyond the triangles and indices beyond the vertices draw nothing.
  node.sections[0] = {material, 5, 2};
  Draw();
  EXPECT_TRUE(Near(At(32, 32), kBlack));
  node.sections[0] = {material, 0, 2};
  const std::uint32_t wild[6] = {0, 1, 99, 0, 2, 3};  // the first triangle names no vertex 99
  std::memcpy(g->LockIndices(), wild, sizeof wild);
  g->UnlockIndices();
  Draw();
  EXPECT_TRUE(Near(At(26, 26), kBlack));  // above the diagonal: the first triangle
  EXPECT_TRUE(Near(At(26, 37), kBlue));   // below it: the second
}

TEST_F(SceneTest, TextureCoordinatesBeyondOneRepeatTheTexture) {
  auto material = Material(Quadrants(16, kRed, kGreen, kRed, kGreen), 1);
  // x -32..32, y -8..8 (rows 24..39) with u from -1 to 1: the texture twice,
  // red and green bands 16 pixels wide.
  auto g = Square({-32, 8, 0, 32, 8, 0, 32, -8, 0, -32, -8, 0}, {-1, 0, 1, 0, 1, 1, -1, 1});
  KGeometryNode node;
  node.geometry = g;
  node.sections.SetSize(1);
  node.sections[0] = {material, 0, 2};
  layers.lists[RenderLayers::kGeometryLayer].PushFront(&node);
  Draw();
  const Argb bands[4] = {kRed, kGreen, kRed, kGreen};
  for (int b = 0; b < 4; ++b) {
    EXPECT_TRUE(Near(At(4 + 16 * b, 27), bands[b])) << "band " << b;
    EXPECT_TRUE(Near(At(11 + 16 * b, 36), bands[b])) << "band " << b;
  }
  EXPECT_TRUE(Near(At(32, 20), kBlack));
}

TEST_F(SceneTest, LinesAndParticles) {
  KLineNode lines;
  lines.SetSegmentCount(1);
  // World y -10.5 is pixel row 42.5: the one-pixel line covers row 42.
  lines.SetSegment(0, {-20, -10.5f, 0}, {20, -10.5f, 0}, 0, 1, 0, 1);
  KParticleNode particles;
  particles.particles.SetSize(3);
  const float centres[3] = {-16, 16, 0};
  const std::uint32_t colors[3] = {0xFFFF0000u, 0x800000FFu, 0xFFFFFFFFu};
  for (std::uint32_t i = 0; i < 3; ++i) {
    KRenderParticle& p = particles.particles[i];
    p.position = {centres[i], 8, 0};
    p.color = colors[i];
    const float d[4][2] = {{-4, -4}, {4, -4}, {4, 4}, {-4, 4}};
    for (int k = 0; k < 4; ++k) p.corners[k] = {d[k][0], d[k][1], 0, 0, 0};
  }
  particles.particles[2].hidden = 1;
  layers.lists[RenderLayers::kLineLayer].PushFront(&lines);
  layers.lists[RenderLayers::kParticleLayer].PushFront(&particles);
  Draw();
  EXPECT_TRUE(Near(At(20, 42), kGreen));
  EXPECT_TRUE(Near(At(51, 42), kGreen));
  EXPECT_TRUE(Near(At(32, 40), kBlack));
  EXPECT_TRUE(Near(At(32, 44), kBlack));
  EXPECT_TRUE(Near(At(56, 42), kBlack));  // the segment ends at x 20
  // Particles at (-16, 8) and (16, 8), 8 x 8: pixels 12..19 and 44..51, rows 20..27.
  EXPECT_TRUE(Near(At(16, 24), kRed));
  EXPECT_TRUE(Near(At(48, 24), 0xFF000080u, 1));  // blue at 128 over black
  EXPECT_TRUE(Near(At(32, 24), kBlack));          // the hidden one
  EXPECT_TRUE(Near(At(16, 30), kBlack));
}

// A rectangle of texture shows the same picture whichever of its corners the
// node lists first.
TEST_F(SceneTest, TexturedRectanglesWhicheverCornerComesFirst) {
  auto material = Material(Quadrants(16, kRed, kGreen, kBlue, kWhite), 1);
  KParticleNode particles;
  particles.material = material;
  particles.particles.SetSize(4);
  // Counter-clockwise from the lower left; v = 0 is the texture's top row.
  const float d[4][2] = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
  const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  const float centres[4][2] = {{-16, 16}, {16, 16}, {-16, -16}, {16, -16}};
  for (std::uint32_t i = 0; i < 4; ++i) {
    KRenderParticle& p = particles.particles[i];
    p.position = {centres[i][0], centres[i][1], 0};
    p.color = 0xFFFFFFFFu;
    for (std::uint32_t k = 0; k < 4; ++k) {
      const std::uint32_t c = (k + i) % 4;  // particle i starts at corner i
      p.corners[k] = {d[c][0], d[c][1], 0, uv[c][0], uv[c][1]};
    }
  }
  layers.lists[RenderLayers::kParticleLayer].PushFront(&particles);
  Draw();
  for (int i = 0; i < 4; ++i) {
    const int x = 32 + int(centres[i][0]), y = 32 - int(centres[i][1]);
    EXPECT_TRUE(Near(At(x - 4, y - 4), kRed)) << "particle " << i;
    EXPECT_TRUE(Near(At(x + 4, y - 4), kGreen)) << "particle " << i;
    EXPECT_TRUE(Near(At(x - 4, y + 4), kBlue)) << "particle " << i;
    EXPECT_TRUE(Near(At(x + 4, y + 4), kWhite)) << "particle " << i;
  }
  particles.material = nullptr;
}

// Materials that draw alike (one texture, one blend mode) share a call into
// SDL, but never past a node that draws otherwise: the nearest node is seen.
TEST_F(SceneTest, MaterialsOfOneTextureKeepTheDrawingOrder) {
  auto red = Texture(2, 2, {kRed, kRed, kRed, kRed});
  auto green = Texture(2, 2, {kGreen, kGreen, kGreen, kGreen});
  auto far = Material(red, 0), middle = Material(green, 0), near = Material(red, 0);
  KQuadNode a, b, c, d;
  Place(a, 0, 0, -10, 16, 16, {1, 1, 1, 1});
  Place(b, 0, 0, 0, 16, 16, {1, 1, 1, 1});
  Place(c, 0, 0, 10, 16, 16, {1, 1, 1, 1});
  Place(d, 16, 0, 10, 16, 16, {1, 1, 1, 1});  // beside them, in a later layer
  a.material = far;
  b.material = middle;
  c.material = near;
  d.material = middle;
  layers.lists[RenderLayers::kQuadLayer].PushFront(&c);
  layers.lists[RenderLayers::kQuadLayer].PushFront(&b);
  layers.lists[RenderLayers::kQuadLayer].PushFront(&a);
  KQuadNode over;  // the later layer covers the right half of the three
  Place(over, 4, 0, -20, 8, 16, {1, 1, 1, 1});
  over.material = middle;
  layers.lists[RenderLayers::kParticleLayer].PushFront(&over);
  layers.lists[RenderLayers::kParticleLayer].PushFront(&d);
  Draw();
  EXPECT_TRUE(Near(At(29, 32), kRed));    // `c` over `b` over `a`
  EXPECT_TRUE(Near(At(35, 32), kGreen));  // `over`, drawn after the quad layer whatever its depth
  EXPECT_TRUE(Near(At(48, 32), kGreen));  // `d`
  // The middle one alone in front.
  c.position.z = -20;
  Draw();
  EXPECT_TRUE(Near(At(29, 32), kGreen));
  for (KQuadNode* n : {&a, &b, &c, &d, &over}) n->material = nullptr;
}

TEST_F(SceneTest, UnusableCameraDrawsNoScene) {
  KQuadNode q;
  Place(q, 0, 0, 0, 64, 64, {1, 1, 1, 1});
  layers.lists[RenderLayers::kQuadLayer].PushFront(&q);
  camera.forward = {0, 0, 0};
  Draw();
  EXPECT_TRUE(Near(At(32, 32), kBlack));
  camera = Orthographic();
  camera.orthoWidth = 0;
  Draw();
  EXPECT_TRUE(Near(At(32, 32), kBlack));
  camera = Orthographic();
  Draw();
  EXPECT_TRUE(Near(At(32, 32), kWhite));
}

}  // namespace
