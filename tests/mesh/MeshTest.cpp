// Mesh files: what a load uploads (welded vertices, normals per frame), the
// files it refuses, and the cache.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "fixture/geometry/GeometryDevice.h"
#include "fixture/geometry/MeshWriter.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/core/Log.h"
#include "kengine/mesh/Mesh.h"

namespace {

using namespace KEngine;
using namespace fixture::geometry;

// Members are destroyed in reverse order, so the mesh handle goes before the device its geometry
// came from. TearDown empties the cache earlier still, while all members exist.
class MeshTest : public ::testing::Test {
 protected:
  void SetUp() override { StartLog((folder.Path() / "test.log").c_str()); }
  void TearDown() override { FreeMeshes(); }

  // Every call starts with a new KMesh and drops the previous one. After a failed load the mesh is
  // still set, so a test can look at what the failure left in it.
  bool Load(const MeshSpec& spec) {
    mesh = MakeManaged<KMesh>();
    return mesh->LoadFromBytes(WriteMesh(spec).bytes);
  }
  void Save(const char* name, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before anything tries to load it.
    std::ofstream(folder.Path() / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  std::string LogText() {
    std::ifstream in(folder.Path() / "test.log");
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  fixtures::ScratchFolder folder;
  GeometryDevice device;
  UseDevice use{&device};
  KUnknownPtr<KMesh> mesh;
};

TEST_F(MeshTest, OneTriangleFlat) {
  ASSERT_TRUE(Load(OneTriangle()));
  ASSERT_EQ(device.requests.size(), 1u);
  EXPECT_EQ(device.requests[0].kind, RenderGeometry::kNormals);
  EXPECT_EQ(device.requests[0].vertices, 3);
  EXPECT_EQ(device.requests[0].triangles, 1);
  EXPECT_EQ(device.requests[0].frames, 1);
  MemoryGeometry* g = device.Last();
  EXPECT_EQ(g->indices, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(g->positions[0], (std::vector<KVec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  // The expected normal is the cross product of the edges (1, 0, 0) and (0, 1, 0).
  for (const KVec3& n : g->normals[0]) EXPECT_EQ(n, (KVec3{0, 0, 1}));
  EXPECT_EQ(g->commits, 1);
  EXPECT_EQ(mesh->geometry.Get(), g);
  ASSERT_EQ(mesh->clips.Count(), 1u);
  EXPECT_STREQ(mesh->clips[0].name.c_str(), "idle");
  EXPECT_EQ(mesh->clips[0].rate, 10.0f);

  MeshSpec textured = OneTriangle();
  textured.texCoords = {{0, 0}, {1, 0}, {0, 1}};
  textured.texIndices = {{0, 1, 2}};
  ASSERT_TRUE(Load(textured));
  EXPECT_EQ(device.requests.back().kind, 6);
  // Position and texture indices agree at every corner, so no vertex has to be split and the count
  // stays at 3.
  EXPECT_EQ(device.requests.back().vertices, 3);
  EXPECT_EQ(device.Last()->texCoords[0], textured.texCoords);
}

TEST_F(MeshTest, SmoothingSharesNormalsAcrossGroups) {
  // Two triangles bent along their shared edge (1,0)-(0,1): the first lies in
  // z = 0 with normal (0, 0, 1), the second has normal (-1, -1, 1) / sqrt 3.
  const float r3 = 1 / std::sqrt(3.0f);
  // Two triangles have 6 corners, and welding both ends of the shared edge leaves 4 vertices. Mode
  // 0 welds nothing, and mode 1 welds regardless of groups. Mode 2 welds where the group masks
  // have a bit in common: 1 & 2 is 0, so 6 remain, while 3 & 2 is 2, so 4 remain. The unknown mode
  // 7 behaves like mode 0.
  struct Case {
    std::uint8_t mode;
    std::vector<std::uint32_t> groups;
    int vertices;
  } cases[] = {{0, {}, 6}, {1, {}, 4}, {2, {1, 2}, 6}, {2, {3, 2}, 4}, {7, {}, 6}};
  for (const Case& c : cases) {
    MeshSpec s = TwoTriangles(1, c.mode);
    s.groups = c.groups;
    ASSERT_TRUE(Load(s)) << int(c.mode);
    MemoryGeometry* g = device.Last();
    EXPECT_EQ(g->GetVertexCount(), c.vertices) << int(c.mode);
    if (c.vertices == 4) {
      // The shared corners get the normalised sum of both face normals.
      const KVec3 sum{-r3, -r3, 1 + r3};
      // The sum is about (-0.577, -0.577, 1.577) with length 1.776, so the shared normal is about
      // (-0.325, -0.325, 0.888).
      const float len = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
      const KVec3& shared = g->normals[0][g->indices[1]];
      EXPECT_NEAR(shared.x, sum.x / len, 1e-6);
      EXPECT_NEAR(shared.z, sum.z / len, 1e-6);
      EXPECT_EQ(g->normals[0][g->indices[0]], (KVec3{0, 0, 1}));  // (0, 0) belongs to one triangle
    } else {
      EXPECT_EQ(g->normals[0][g->indices[1]], (KVec3{0, 0, 1}));
      // Index 3 is the first corner of the second triangle. Unwelded, it keeps that triangle's own
      // normal.
      EXPECT_NEAR(g->normals[0][g->indices[3]].x, -r3, 1e-6);
    }
  }
}

TEST_F(MeshTest, DegenerateTriangleSpreadsNoNaN) {
  MeshSpec s = TwoTriangles(0, 1);
  s.positions.push_back({1, 0, 0});
  // positions holds vertexCount entries for each frame, so both must grow together. The new vertex
  // 4 repeats the place of vertex 1.
  s.vertexCount = 5;
  s.triangles.push_back({1, 4, 2});  // (1,0), (1,0), (0,1): no area
  ASSERT_TRUE(Load(s));
  for (const KVec3& n : device.Last()->normals[0]) {
    EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
  }
  // The triangle without area has a zero cross product, and normalising that alone would divide by
  // zero. It must add nothing to the corners it shares, which keep the normal of the flat
  // triangles.
  EXPECT_EQ(device.Last()->normals[0][device.Last()->indices[1]], (KVec3{0, 0, 1}));
}

// The spec fills the optional parts too, namely groups, texture coordinates and a clip with an
// empty name, so that the cuts also fall inside those.
TEST_F(MeshTest, EveryTruncationFails) {
  MeshSpec s = TwoTriangles(1, 2);
  s.clips = {{"a", 1, 5}, {"", 0, 1}};
  s.groups = {1, 1};
  s.texCoords = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  s.texIndices = {{0, 1, 2}, {1, 3, 2}};
  const MeshBytes m = WriteMesh(s);
  // The complete file has to load, or the failures below would prove nothing about the cuts.
  ASSERT_TRUE(MakeManaged<KMesh>()->LoadFromBytes(m.bytes));
  for (std::size_t cut = 0; cut < m.bytes.size(); ++cut) {
    // The span ends at the cut, but the remaining bytes still lie behind it in memory. A reader
    // that runs past the end would find valid data there and show up as a load that succeeds.
    std::span<const std::uint8_t> part(m.bytes.data(), cut);
    EXPECT_FALSE(MakeManaged<KMesh>()->LoadFromBytes(part)) << cut;
  }
  // Guards the test itself: the file must have enough separate fields for the cuts to be worth
  // making.
  EXPECT_GE(m.fieldEnds.size(), 14u);
}

TEST_F(MeshTest, CountsAndIndicesOutOfRangeAreRefused) {
  // Returns true when the edited mesh is refused. The call with an empty edit checks that the
  // starting mesh is accepted, so each refusal is due to its edit.
  auto bad = [&](auto edit) {
    MeshSpec s = OneTriangle();
    s.texCoords = {{0, 0}, {1, 0}, {0, 1}};
    s.texIndices = {{0, 1, 2}};
    edit(s);
    return !MakeManaged<KMesh>()->LoadFromBytes(WriteMesh(s).bytes);
  };
  // Three vertices allow indices 0 to 2, so 3 is the first one out of range.
  EXPECT_TRUE(bad([](MeshSpec& s) { s.triangles[0][2] = 3; }));   // position index V
  EXPECT_TRUE(bad([](MeshSpec& s) { s.texIndices[0][1] = 3; }));  // texture index U
  EXPECT_FALSE(bad([](MeshSpec&) {}));
  // Counts far beyond the bytes fail before anything is sized by them.
  std::vector<std::uint8_t> bytes = WriteMesh(OneTriangle()).bytes;
  // The sum is 14, the offset of the vertex count.
  const std::size_t vAt = 2 + 2 + 4 + 2 + 4;  // after the clip count and the "idle" clip
  for (std::size_t at : {std::size_t{0}, vAt}) {
    auto b = bytes;
    // The clip count has two bytes and becomes 65535. The vertex count has four, so the next line
    // fills its upper half as well.
    b[at] = b[at + 1] = 0xFF;
    if (at == vAt) b[at + 2] = b[at + 3] = 0xFF;
    EXPECT_FALSE(MakeManaged<KMesh>()->LoadFromBytes(b)) << at;
  }
  const std::vector<std::uint8_t> hugeTriangles = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  EXPECT_FALSE(MakeManaged<KMesh>()->LoadFromBytes(hugeTriangles));
  // Frames x corners beyond the limit: 65535 frames of one vertex, 100 triangles.
  MeshSpec many;
  // Every index here is in range and all positions are present. The refusal is due to the product
  // alone: 65535 frames x 300 corners is 19,660,500.
  many.clips = {{"long", 65535, 1}};
  many.vertexCount = 1;
  many.positions.assign(65535, KVec3{});
  many.triangles.assign(100, {0, 0, 0});
  EXPECT_FALSE(MakeManaged<KMesh>()->LoadFromBytes(WriteMesh(many).bytes));
}

TEST_F(MeshTest, DeviceFailuresAreLogged) {
  struct Case {
    void (*arrange)(GeometryDevice&);
    const char* message;
  } cases[] = {
      {[](GeometryDevice& d) { d.failCreate = true; }, "KMesh::Load: can not create new render mesh."},
      {[](GeometryDevice& d) { d.nullIndices = true; }, "KMesh::Load: can not lock mesh faces."},
      {[](GeometryDevice& d) { d.canLockVertices = false; }, "KMesh::Load: cant lock mesh vertices."},
      {[](GeometryDevice& d) { d.failStream = RenderGeometry::kNormalStream; }, "KMesh::Load: fail to access mesh data."},
  };
  for (const Case& c : cases) {
    // Clears the failure set by the previous case. The assignment changes the device in place, so
    // the pointer held by use stays valid.
    device = GeometryDevice{};
    c.arrange(device);
    lastError = 0;
    EXPECT_FALSE(Load(OneTriangle()));
    EXPECT_EQ(lastError, 1);
    // The log grows from case to case, but the four messages differ, so an earlier case cannot
    // satisfy a later one.
    EXPECT_NE(LogText().find(c.message), std::string::npos) << c.message;
    // Geometry that was created before the failure must not stay attached to the mesh.
    EXPECT_FALSE(mesh->geometry);
  }
}

TEST_F(MeshTest, CacheSharesByNameAndRetriesFailures) {
  Save("Crate.msh", WriteMesh(OneTriangle()).bytes);
  const KString path((folder.Path() / "Crate.msh").string());
  KUnknownPtr<KMesh> a = GetMesh(path);
  ASSERT_TRUE(a);
  std::string upper = (folder.Path() / "CRATE.MSH").string();
  KUnknownPtr<KMesh> b = GetMesh(KString(upper.c_str()));
  // Names are matched without regard to case. The single device request checked below shows that
  // the second call did not load the file again.
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_EQ(MeshCache.Count(), 1u);
  EXPECT_EQ(device.requests.size(), 1u);
  // A missing file is tried again on every request, and logged each time.
  EXPECT_FALSE(GetMesh(KString("missing.msh")));
  EXPECT_FALSE(GetMesh(KString("missing.msh")));
  EXPECT_EQ(Count(LogText(), "Can not load mesh file 'missing.msh'."), 2);
  // Failed loads are not entered in the cache, which is why the second request for the missing
  // file logged again.
  EXPECT_EQ(MeshCache.Count(), 1u);
  FreeMeshes();
  EXPECT_EQ(MeshCache.Count(), 0u);
  EXPECT_TRUE(a);  // the model's handle keeps it
}

}  // namespace
