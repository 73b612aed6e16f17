/*
 * Draws a textured band along an open line of points. Init takes the material and scale from the
 * object's script variables and then builds the strip; reading a contour block builds it again
 * with whatever material and scale are set at that moment. Each build first drops the old geometry
 * and hands a new one to the node only once it is completely filled, so a build that stops early
 * leaves nothing to draw.
 */
#include "kengine/land/Edging.h"

#include <algorithm>
#include <cmath>

#include "kengine/fs/File.h"
#include "kengine/land/EntityVars.h"
#include "kengine/land/GeometryUpload.h"
#include "kengine/material/KMaterial.h"
#include "kengine/object/KArchive.h"
#include "kengine/render/RenderLayers.h"

namespace KEngine {

KEdging::KEdging(Script::KClass* cls, const char* name) : KGeometryEntity(cls, name) {}

KEdging::~KEdging() = default;

void KEdging::Init() {
  // As for land: the material's failed build may destroy this edging with it.
  const KUnknownPtr<KEdging> self(this);
  KEntity::Init();
  if (!self.IsAlive()) return;
  const KString material = EntityVar(*this, "Material", EntityVar::kString).String(*this);
  KUnknownPtr<RenderMaterial> built = KMaterial::GetMaterial(material.c_str());
  if (!self.IsAlive()) return;
  // Set before BuildStrip, which takes the band's width and texture length from this material.
  node.sections[0].material = std::move(built);
  const float wanted = EntityVar(*this, "Scale", EntityVar::kFloat).Float(*this);
  // The scale divides the texture coordinates, so NaN, infinite, negative and tiny values fall
  // back to 1.
  scale = std::isfinite(wanted) && wanted > 0.001f ? wanted : 1.0f;
  BuildStrip();
}

void KEdging::BuildStrip() {
  geometry.Reset();
  node.SetGeometry(nullptr);
  node.sections[0].triangleCount = 0;
  center = {};
  radius = 0.0f;
  const std::uint32_t m = points_.Count();
  // The vertex count 2 * m is passed on as a signed 32-bit number, hence the upper bound.
  if (m < 2 || renderDevice == nullptr || m > INT32_MAX / 2) return;
  // A material without a texture size counts as none.
  float w = 256.0f, h = 256.0f;
  if (RenderMaterial* material = node.sections[0].material.Alive()) {
    if (material->GetWidth() != 0 && material->GetHeight() != 0) {
      w = static_cast<float>(material->GetWidth());
      h = static_cast<float>(material->GetHeight());
    }
  }
  // The texture's height spans the band and its width repeats along it. A 256 x 64 texture at
  // scale 1 reaches 32 units to either side and repeats every 256 units.
  const EdgingStrip strip = BuildEdgingStrip(points_.Points(), h * scale * 0.5f, w * scale);
  // Two vertices per point and two triangles per segment: 3 points give 6 vertices, 4 triangles
  // and 12 indices.
  const auto vertices = static_cast<std::int32_t>(2 * m);
  KUnknownPtr<RenderGeometry> made =
      renderDevice->CreateGeometry(RenderGeometry::kTexCoords, vertices, vertices - 2, 1, 0);
  RenderGeometry* g = made.Alive();
  if (g == nullptr) return;
  std::uint32_t* indices = g->LockIndices();
  if (indices == nullptr) return;
  std::copy(strip.indices.begin(), strip.indices.end(), indices);
  const bool filled =
      land::FillStream(*g, 0, RenderGeometry::kPositions, 2 * m,
                       [&](std::uint32_t i, float* out) {
                         out[0] = strip.positions[i].x, out[1] = strip.positions[i].y, out[2] = 0.0f;
                         return std::size_t{3};
                       }) &&
      land::FillStream(*g, 0, RenderGeometry::kTexCoordStream, 2 * m, [&](std::uint32_t i, float* out) {
        out[0] = strip.texCoords[i].x, out[1] = strip.texCoords[i].y;
        return std::size_t{2};
      });
  // Both unlocks run whether or not the streams were filled.
  g->UnlockIndices();
  g->UnlockVertices();
  if (!filled) return;  // a half-written strip stays unbuilt
  geometry = std::move(made);
  node.SetGeometry(geometry);
  node.sections[0].firstTriangle = 0;
  node.sections[0].triangleCount = 2 * m - 2;
  // Measures through the node, so the geometry must already be attached.
  MeasureNode();
}

bool KEdging::Read(const char* variable, KArchive& archive) {
  if (std::string_view(variable) != "contour") return KGeometryEntity::Read(variable, archive);
  if (!ReadContourBlock(points_, archive.Tokenizer())) return false;
  BuildStrip();
  return true;
}

void KEdging::Write(KArchive& archive) {
  KGeometryEntity::Write(archive);
  WriteContourBlock(points_, archive.File());
}








// The box of the line's points grown by 30 on every side, whatever the band's real width: (0,0)
// and (100,20) give (-30,-30) to (130,50). Without points it is a 60 x 60 box around the origin.
void KEdging::GetBounds(KVec2& min, KVec2& max) {
  min = {-30.0f, -30.0f};
  max = {30.0f, 30.0f};
  const auto points = points_.Points();
  if (points.empty()) return;
  KVec2 lo = points[0], hi = points[0];
  for (const KVec2& p : points) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  min = {lo.x - 30.0f, lo.y - 30.0f};
  max = {hi.x + 30.0f, hi.y + 30.0f};
}


}  // namespace KEngine
