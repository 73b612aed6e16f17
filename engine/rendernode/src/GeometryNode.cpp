/*
 * Shows a shared geometry at one frame or blended between two, and answers bounds and picking for
 * that state. The frame setter records what is shown; the bounds blend the two frames' boxes with
 * the same factor. Picking uses that box to reject a ray before it locks any buffer, then walks
 * the triangles of one frame, unblended. The geometry has to be set before the frame, because the
 * frame wraps against the count of the geometry held at that moment.
 */
#include <cstddef>
#include <cstring>

#include "VecOps.h"
#include "kengine/core/Log.h"
#include "kengine/render/RenderNode.h"
#include "kengine/rendernode/RayTests.h"

namespace KEngine {

using namespace vec;

KGeometryNode::KGeometryNode() : KRenderNode(kGeometry) {}

KGeometryNode::~KGeometryNode() { Unlink(); }

void KGeometryNode::SetGeometry(KUnknownPtr<RenderGeometry> g) {
  // Null counts as equal to a geometry that is no longer live, so clearing such a node returns
  // here and keeps its frame.
  if (g.Alive() == geometry.Alive()) return;
  geometry = std::move(g);
  // nextFrame and factor keep their old values: the bounds and the pick read them only while
  // interpolate is set.
  frame = 0;
  interpolate = 0;
}

void KGeometryNode::SetFrame(std::uint32_t wanted, bool interpolateWanted, std::uint32_t next, float blend) {
  RenderGeometry* g = geometry.Alive();
  if (g == nullptr) return;
  const std::int32_t count = g->GetFrameCount();
  // Cleared before the checks, so a refused next frame ends any earlier blend.
  interpolate = 0;
  // A geometry without frames has nothing to wrap into: show its frame 0.
  if (count <= 0) {
    frame = 0;
    return;
  }
  const auto frames = static_cast<std::uint32_t>(count);
  frame = wanted % frames;  // the frame reduced by the count while at least the count
  // Unlike wanted, next is not wrapped: with 10 frames, wanted 23 shows frame 3, while next 10 is
  // refused. The comparison uses the wrapped frame, so wanted 13 with next 3 does not blend.
  if (interpolateWanted && next < frames && next != frame) {
    interpolate = 1;
    nextFrame = next;
    factor = blend;
  }
}

bool KGeometryNode::GetBounds(KVec3* min, KVec3* max) const {
  RenderGeometry* g = geometry.Alive();
  if (g == nullptr) {
    lastError = 1;
    return false;
  }
  // The box is in the geometry's own space; the node's position, rotation and scale are not
  // applied.
  g->GetBounds(static_cast<std::int32_t>(frame), min, max);
  if (interpolate) {
    KVec3 nextMin, nextMax;
    g->GetBounds(static_cast<std::int32_t>(nextFrame), &nextMin, &nextMax);
    // With factor 0.25, minima of 0 and 4 blend to 0 x 0.75 + 4 x 0.25 = 1.
    const float keep = 1.0f - factor;
    *min = Add(Scale(*min, keep), Scale(nextMin, factor));
    *max = Add(Scale(*max, keep), Scale(nextMax, factor));
  }
  lastError = 0;
  return true;
}

namespace {

// The first triangle in index order that the local segment hits.
bool WalkTriangles(RenderGeometry& g, const std::uint32_t* indices, std::int32_t frame, const KVec3& s,
                   const KVec3& e, float* distance, KVec3* normal) {
  std::int32_t stride = 0;
  const auto* base = static_cast<const std::byte*>(g.LockVertices(frame, RenderGeometry::kPositions, &stride));
  bool hit = false;
  const std::int32_t vertices = g.GetVertexCount();
  const std::int32_t triangles = g.GetTriangleCount();
  // A position is three floats; a smaller step would overlap them.
  if (base != nullptr && stride >= static_cast<std::int32_t>(3 * sizeof(float))) {
    // Copied as bytes, since the stride need not keep each vertex aligned for floats.
    auto vertex = [&](std::uint32_t index) {
      KVec3 v;
      std::memcpy(&v, base + std::size_t{index} * static_cast<std::size_t>(stride), sizeof v);
      return v;
    };
    for (std::int32_t t = 0; t < triangles && !hit; ++t) {
      const std::uint32_t* tri = indices + std::size_t{3} * static_cast<std::size_t>(t);
      // Indices come from mesh data: one outside the vertices skips its triangle.
      if (tri[0] >= static_cast<std::uint32_t>(vertices) || tri[1] >= static_cast<std::uint32_t>(vertices) ||
          tri[2] >= static_cast<std::uint32_t>(vertices))
        continue;
      hit = RayHitsTriangle(vertex(tri[0]), vertex(tri[1]), vertex(tri[2]), s, e, distance, normal);
    }
  }
  g.UnlockVertices();
  return hit;
}

}  // namespace

bool KGeometryNode::RayPick(const PickRay& ray, float* distance, KVec3* normal) {
  RenderGeometry* g = geometry.Alive();
  if (g == nullptr) return false;
  KVec3 min, max;
  if (!GetBounds(&min, &max)) return false;
  const KVec3 centre = Scale(Add(min, max), 0.5f);
  const float d = Length(Sub(Add(position, centre), ray.origin));
  const KVec3 end = Add(ray.origin, Scale(ray.direction, 2.0f * d));

  // Into the node's local space: rotation rows, then the scale per axis.
  auto local = [&](const KVec3& p) {
    // The rows are perpendicular unit axes, so a dot product with each undoes the rotation.
    // Unrotated, with position.x 10 and scale.x 2, world x 14 becomes local 2.
    const KVec3 rel = Sub(p, position);
    return KVec3{Dot(Row(rotation, 0), rel) / scale.x, Dot(Row(rotation, 1), rel) / scale.y,
                 Dot(Row(rotation, 2), rel) / scale.z};
  };
  const KVec3 s = local(ray.origin);
  const KVec3 e = local(end);
  if (!SegmentHitsBox(s, e, min, max)) return false;

  const std::uint32_t* indices = g->LockIndices();
  bool hit = false;
  if (indices != nullptr && g->CanLockVertices()) {
    // Takes the frame nearer to the blend; a factor of exactly 0.5 stays on the current one.
    const std::uint32_t shown = interpolate && factor > 0.5f ? nextFrame : frame;
    hit = WalkTriangles(*g, indices, static_cast<std::int32_t>(shown), s, e, distance, normal);
  }
  g->UnlockIndices();
  return hit;
}

}  // namespace KEngine
