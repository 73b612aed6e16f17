/*
 * Turns a contour into a drawable and optionally solid shape. Init triangulates first, then
 * fetches the material, and adds collision last. Texture coordinates depend on both the geometry
 * and the material's size, so Build and SetMaterial each recompute them. Reading a contour block
 * replaces just the outline data; the drawn shape changes at the next Build.
 */
#include "kengine/land/Land.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kengine/collision/CollisionWorld.h"
#include "kengine/fs/File.h"
#include "kengine/land/EntityVars.h"
#include "kengine/land/GeometryUpload.h"
#include "kengine/land/Triangulate.h"
#include "kengine/material/KMaterial.h"
#include "kengine/object/KArchive.h"
#include "kengine/render/RenderLayers.h"

namespace KEngine {

KLand::KLand(Script::KClass* cls, const char* name) : KGeometryEntity(cls, name) {}

KLand::~KLand() = default;

void KLand::Init() {
  // A material that fails to build is destroyed with its children, and a land
  // read inside that material's body is one of them: the handle keeps the
  // memory, and a land destroyed by its own request stops there.
  const KUnknownPtr<KLand> self(this);
  KEntity::Init();
  if (!self.IsAlive()) return;
  // Comes before SetMaterial, which gives the section its material only if geometry exists.
  Build();
  const KString material = EntityVar(*this, "Material", EntityVar::kString).String(*this);
  KUnknownPtr<RenderMaterial> built = KMaterial::GetMaterial(material.c_str());
  if (!self.IsAlive()) return;
  SetMaterial(std::move(built));
  if (EntityVar(*this, "bOccluder", EntityVar::kWord).Int(*this) != 0) AddCollision();
}

void KLand::AddCollision() {
  // The outline as the builder took it: counter-clockwise, so the segments face outwards.
  LandPolygon outline;
  FillLandPolygon(contour_, outline);
  if (outline.vertices.empty()) return;
  const bool platform = EntityVar(*this, "bPlatform", EntityVar::kWord).Int(*this) != 0;
  const float* at = Position();
  // The buffer holds the outer contour's points and edges first, so its first n edges are the
  // outline and the holes get no segments.
  const std::uint32_t n = contour_.Count();
  for (std::uint32_t e = 0; e < n; ++e) {
    const KVec2& a = outline.vertices[outline.edges[e][0]];
    const KVec2& b = outline.vertices[outline.edges[e][1]];
    // The position is added once, here, so the segments stay where the land stood at this call.
    AddCollisionSegment({a.x + at[0], a.y + at[1]}, {b.x + at[0], b.y + at[1]}, platform);
  }
}

void KLand::Build() {
  geometry.Reset();
  LandPolygon polygon;
  FillLandPolygon(contour_, polygon);
  const auto triangles = TriangulateLand(polygon);
  const std::uint32_t n = static_cast<std::uint32_t>(polygon.vertices.size());
  // CreateGeometry takes signed 32-bit counts; larger ones build nothing.
  if (n > 0 && renderDevice != nullptr && n <= INT32_MAX && triangles.size() <= INT32_MAX) {
    geometry = renderDevice->CreateGeometry(RenderGeometry::kTexCoords, static_cast<std::int32_t>(n),
                                            static_cast<std::int32_t>(triangles.size()), 1, 0);
  }
  if (RenderGeometry* g = geometry.Alive()) {
    if (std::uint32_t* indices = g->LockIndices()) {
      // Each copy returns the place after its three indices, where the next triangle starts.
      for (const auto& t : triangles) indices = std::copy(t.begin(), t.end(), indices);
      g->UnlockIndices();
    }
    if (g->CanLockVertices()) {
      land::FillStream(*g, 0, RenderGeometry::kPositions, n, [&](std::uint32_t i, float* out) {
        out[0] = polygon.vertices[i].x;
        out[1] = polygon.vertices[i].y;
        return std::size_t{3};
      });
      g->UnlockVertices();
    }
  }
  // Runs without geometry too, so the node lets go of the old one and its section draws no
  // triangles.
  node.SetGeometry(geometry);
  node.sections[0].firstTriangle = 0;
  node.sections[0].triangleCount = geometry ? static_cast<std::uint32_t>(geometry->GetTriangleCount()) : 0;
  // During Init no material is set yet, so the inverse sizes are still zero and these coordinates
  // are provisional until SetMaterial.
  UpdateTexCoords();
  // Needs the geometry already attached to the node, whose bounds it reads.
  MeasureNode();
}

void KLand::SetMaterial(KUnknownPtr<RenderMaterial> material) {
  // Cleared first, so a dead material leaves no scale from the one before it.
  inverseWidth = inverseHeight = 0.0f;
  if (RenderMaterial* m = material.Alive()) {
    // A texture of no size maps nothing rather than dividing by zero.
    if (const std::uint32_t w = m->GetWidth()) inverseWidth = 1.0f / static_cast<float>(w);
    if (const std::uint32_t h = m->GetHeight()) inverseHeight = 1.0f / static_cast<float>(h);
  }
  if (geometry) node.sections[0].material = material;
  UpdateTexCoords();
}

void KLand::UpdateTexCoords() {
  RenderGeometry* g = geometry.Alive();
  if (g == nullptr || !g->CanLockVertices()) return;
  const std::int32_t count = g->GetVertexCount();
  std::int32_t stride = 0;
  // Positions are read back from the geometry, so this works without the contour or the polygon
  // buffer. They stay in use during the fill below, which is why the unlock comes last.
  const auto* positions = static_cast<const std::byte*>(g->LockVertices(0, RenderGeometry::kPositions, &stride));
  if (positions != nullptr && stride > 0 && count > 0) {
    const KVec2 offset = EntityVar(*this, "TextureOffset", EntityVar::kVec2).Vec2(*this);
    const float* at = Position();
    land::FillStream(*g, 0, RenderGeometry::kTexCoordStream, static_cast<std::uint32_t>(count),
                     [&](std::uint32_t i, float* out) {
                       float xy[2];
                       // The stride counts bytes, so the pair is found by byte offset and copied
                       // out.
                       std::memcpy(xy, positions + std::size_t{i} * static_cast<std::size_t>(stride), sizeof xy);
                       // With a 256 x 128 texture, no offset and the land at (100,50), the vertex
                       // (28,14) gets u = 128 / 256 = 0.5 and v = -64 / 128 = -0.5. The position
                       // is baked in, so a moved land needs another call to keep its texture fixed
                       // in the world.
                       out[0] = (xy[0] + offset.x + at[0]) * inverseWidth;
                       out[1] = -(xy[1] + offset.y + at[1]) * inverseHeight;
                       return std::size_t{2};
                     });
  }
  g->UnlockVertices();
}

bool KLand::Read(const char* variable, KArchive& archive) {
  if (std::string_view(variable) == "contour") return ReadContourBlock(contour_, archive.Tokenizer());
  return KGeometryEntity::Read(variable, archive);
}

void KLand::Write(KArchive& archive) {
  // The base class's data goes first, then the block that Read recognises as "contour".
  KGeometryEntity::Write(archive);
  WriteContourBlock(contour_, archive.File());
}







void KLand::GetBounds(KVec2& min, KVec2& max) {
  min = max = {};
  const auto points = contour_.Points();
  if (points.empty()) return;
  // Starts from a real point; starting from zero would stretch the box to the origin, so (10,10)
  // and (20,30) would give a box from (0,0).
  min = max = points[0];
  for (const KVec2& p : points) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y)};
  }
}


}  // namespace KEngine
