/*
 * Creates, fills and attaches the mesh of a geometry object, and computes the joints of bent
 * bands. Create comes first, then indices and vertices, and AttachGeometry last; a step that
 * returns false lets the caller stop before the node is given the mesh.
 */
#include "game/objects/GeometryPart.h"

#include <cmath>

namespace fennicks::game {

using namespace KEngine;

// The offset is for a half width of 1, along the bisector of the two directions. For prev (-1, 0),
// p (0, 0) and next (1, 0): a0 = pi, a1 = 0, s = 1, m = pi/2, result (0, -1). Where an angle jumps
// by 2 pi, s and the direction of m both change sign, so the result does not jump.
KVec2 MiterOffset(KVec2 prev, KVec2 p, KVec2 next) {
  const float a0 = std::atan2(prev.y - p.y, prev.x - p.x);
  const float a1 = std::atan2(next.y - p.y, next.x - p.x);
  const float s = std::sin((a0 - a1) / 2.0f);
  // Folded back (or a neighbour on the point) gives s = 0 and an infinite
  // offset; the sign of s still tells the side.
  float k;
  if (std::fabs(s) * kMaxMiter >= 1.0f) {
    k = -1.0f / s;
  } else {
    k = std::signbit(s) ? kMaxMiter : -kMaxMiter;
  }
  const float m = (a0 + a1) / 2.0f;
  return {std::cos(m) * k, std::sin(m) * k};
}

GeometryPart::GeometryPart() {
  geometryNode.geometryFlag = 1;
  geometryNode.sections.SetSize(1);
}

bool GeometryPart::Create(std::uint32_t vertices, std::uint32_t triangles) {
  // The old mesh is dropped before this test, so a failure leaves no geometry and a count of 0.
  geometry.Reset();
  vertexCount = 0;
  if (renderDevice == nullptr || vertices > INT32_MAX || triangles > INT32_MAX) return false;
  geometry = renderDevice->CreateGeometry(RenderGeometry::kTexCoords, static_cast<std::int32_t>(vertices),
                                          static_cast<std::int32_t>(triangles), 1, 0);
  if (!geometry.IsAlive()) {
    geometry.Reset();
    return false;
  }
  vertexCount = vertices;
  return true;
}

bool GeometryPart::WriteIndices(QuadIndices pattern, std::uint32_t quads) {
  RenderGeometry* g = geometry.Alive();
  if (g == nullptr) return false;
  std::uint32_t* out = g->LockIndices();
  if (out == nullptr) return false;
  const std::uint32_t perQuad = pattern == QuadIndices::kStrip ? 2 : 4;
  for (std::uint32_t i = 0; i < quads; ++i) {
    const std::uint32_t c = perQuad * i;
    // Quad 1 gives 3, 2, 4, 3, 4, 5 in a strip, where neighbours share an edge, and 5, 4, 6, 5, 6,
    // 7 otherwise.
    const std::uint32_t six[6] = {c + 1, c, c + 2, c + 1, c + 2, c + 3};
    std::memcpy(out + std::size_t{i} * 6, six, sizeof six);
  }
  g->UnlockIndices();
  return true;
}

void GeometryPart::AttachGeometry(std::uint32_t triangles) {
  KGeometrySection& section = geometryNode.sections[0];
  section.firstTriangle = 0;
  section.triangleCount = triangles;
  if (geometryNode.geometry.Get() != geometry.Get()) geometryNode.SetGeometry(geometry);
}

bool GeometryPart::Lock(std::int32_t stream, std::uint32_t floats, std::byte*& base, std::int32_t& stride) {
  base = static_cast<std::byte*>(geometry->LockVertices(0, stream, &stride));
  // With a narrower stride one vertex's floats would run into the next.
  return base != nullptr && stride >= static_cast<std::int32_t>(floats * sizeof(float));
}

}  // namespace fennicks::game
