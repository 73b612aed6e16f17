// What the ropes, ladders, plants and stripes share: a renderer geometry of
// positions and texture coordinates drawn by one geometry node, the ways they
// build and rewrite it, and the offset that gives a polyline its width.
#pragma once
#include <cstdint>
#include <cstring>

#include "kengine/core/Vector.h"
#include "kengine/render/RenderDevice.h"
#include "kengine/render/RenderNode.h"

namespace fennicks::game {

// Most quads (rope segments, ladder pieces, chain points) that level data may
// ask one object for; longer objects are refused before anything is allocated.
inline constexpr std::uint32_t kMaxQuads = 4096;

// The edge offset at p of a band along prev -> p -> next, for a half width of
// 1: (0, -1) on a straight run from left to right, along the bisector at a
// bend, growing as 1 / sin of half the angle. Coincident or folded-back
// points would make it infinite; it is cut back to kMaxMiter in length.
inline constexpr float kMaxMiter = 4.0f;
KEngine::KVec2 MiterOffset(KEngine::KVec2 prev, KEngine::KVec2 p, KEngine::KVec2 next);

// How quad i's two triangles take their vertices: a strip shares two
// vertices with the neighbouring quad (first vertex 2i), separate quads have
// four of their own (first vertex 4i). Both are (c+1, c, c+2), (c+1, c+2, c+3).
enum class QuadIndices { kStrip, kSeparate };

// One vertex as the classes write it; z is always 0 (the node carries depth).
struct MeshVertex {
  KEngine::KVec2 position;
  KEngine::KVec2 uv;
};

// The mesh and its node. The node is flagged as level geometry and has one
// section, whose material the owner sets.
struct GeometryPart {
  GeometryPart();

  // geometry := a new geometry of positions and texture coordinates from the
  // render device (the old one released); false when none could be made.
  bool Create(std::uint32_t vertices, std::uint32_t triangles);
  // Writes the index pattern of `quads` quads; false when the lock fails.
  bool WriteIndices(QuadIndices pattern, std::uint32_t quads);
  // Writes texture coordinates, then positions, of vertices 0..count-1 from
  // vertex(i); only positions when `positionsOnly`. False when a lock fails.
  template <class Vertex>
  bool WriteVertices(std::uint32_t count, Vertex vertex, bool positionsOnly = false);
  // The section draws `triangles` triangles from the first; the node shows
  // the geometry made last.
  void AttachGeometry(std::uint32_t triangles);

  KEngine::KUnknownPtr<KEngine::RenderGeometry> geometry;
  KEngine::KGeometryNode geometryNode;
  std::uint32_t vertexCount = 0;  // of the geometry made last

 private:
  bool Lock(std::int32_t stream, std::uint32_t floats, std::byte*& base, std::int32_t& stride);
};

template <class Vertex>
bool GeometryPart::WriteVertices(std::uint32_t count, Vertex vertex, bool positionsOnly) {
  KEngine::RenderGeometry* g = geometry.Alive();
  if (g == nullptr || count > vertexCount) return false;
  g->CanLockVertices();  // asked before every write; its answer does not matter
  std::byte* uvs = nullptr;
  std::byte* positions = nullptr;
  std::int32_t uvStride = 0, positionStride = 0;
  const bool locked = (positionsOnly || Lock(KEngine::RenderGeometry::kTexCoordStream, 2, uvs, uvStride)) &&
                      Lock(KEngine::RenderGeometry::kPositions, 3, positions, positionStride);
  if (locked) {
    for (std::uint32_t i = 0; i < count; ++i) {
      const MeshVertex v = vertex(i);
      const float xyz[3] = {v.position.x, v.position.y, 0.0f};
      std::memcpy(positions + std::size_t{i} * std::size_t(positionStride), xyz, sizeof xyz);
      if (uvs) std::memcpy(uvs + std::size_t{i} * std::size_t(uvStride), &v.uv, sizeof v.uv);
    }
  }
  g->UnlockVertices();
  return locked;
}

}  // namespace fennicks::game
