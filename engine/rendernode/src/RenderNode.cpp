/*
 * Implements the state changes common to all nodes, and the quad, line and particle nodes. Setters
 * only write fields, which the device reads later. Each destructor takes the node out of its layer
 * list before its own members go. Quad picking turns the corners into two world triangles and
 * leaves the hit test to the shared segment routine. A line node needs its segment count set
 * before segments are stored, since the count bounds the index.
 */
#include "kengine/render/RenderNode.h"

#include <algorithm>
#include <cstring>

#include "VecOps.h"
#include "kengine/render/RenderLayers.h"
#include "kengine/rendernode/PackColor.h"
#include "kengine/rendernode/RayTests.h"

namespace KEngine {

using namespace vec;

KRenderNode::KRenderNode(std::int32_t nodeKind) : kind(nodeKind) {}

KRenderNode::~KRenderNode() { Unlink(); }

void KRenderNode::Unlink() { RenderNodeList::Unlink(this); }

void KRenderNode::Reserved(void*) {}
// Most frames give a node what it holds already: storing it again would
// dirty a line of every node in a large level for nothing.
void KRenderNode::Hide() {
  if (hidden != 1) hidden = 1;
}
void KRenderNode::Show() {
  if (hidden != 0) hidden = 0;
}
void KRenderNode::SetPosition(const KVec3& p) {
  // Compares bytes, not values: 0.0 against -0.0 counts as a change and is stored.
  if (std::memcmp(&position, &p, sizeof p) != 0) position = p;
}
// Nothing is normalised here, while geometry picking relies on perpendicular unit rows to invert
// the rotation.
void KRenderNode::SetRotation(const float* rows) { std::memcpy(rotation, rows, sizeof rotation); }
void KRenderNode::SetScale(const KVec3& s) { scale = s; }

bool KRenderNode::RayPick(const PickRay&, float* distance, KVec3* normal) {
  *distance = 0.0f;
  *normal = KVec3{0.0f, 0.0f, 1.0f};
  return false;
}

// Quad ----------------------------------------------------------------------

KQuadNode::KQuadNode() : KRenderNode(kQuad) {}

// Unlinks while the material is still held; the base destructor's second call then finds no list
// and does nothing.
KQuadNode::~KQuadNode() { Unlink(); }

void KQuadNode::SetMaterial(KUnknownPtr<RenderMaterial> m) { material = std::move(m); }

bool KQuadNode::RayPick(const PickRay& ray, float* distance, KVec3* normal) {
  // The corners span the ray's right and up vectors, so an unrotated quad faces
  // the ray; the node's rotation and position then place them in the world.
  const float left = corners[0] * scale.x, bottom = corners[1] * scale.y;
  // Default corners with scale.x 4 run from -2 to 2; scale.z plays no part.
  const float right = corners[2] * scale.x, top = corners[3] * scale.y;
  auto world = [&](float x, float y) {
    const KVec3 l = Add(Scale(ray.right, x), Scale(ray.up, y));
    return Add(position, Add(Add(Scale(Row(rotation, 0), l.x), Scale(Row(rotation, 1), l.y)), Scale(Row(rotation, 2), l.z)));
  };
  const KVec3 lowerLeft = world(left, bottom), lowerRight = world(right, bottom);
  const KVec3 upperRight = world(right, top), upperLeft = world(left, top);
  const float d = Length(Sub(position, ray.origin));
  // The segment reaches twice the distance to the node's position. An origin exactly there gives
  // zero length, which misses.
  const KVec3 end = Add(ray.origin, Scale(ray.direction, 2.0f * d));
  // The triangles share the lower left to upper right diagonal; the second is tried only when the
  // first misses, and a miss leaves the outputs unwritten.
  return RayHitsTriangle(lowerLeft, lowerRight, upperRight, ray.origin, end, distance, normal) ||
         RayHitsTriangle(lowerLeft, upperRight, upperLeft, ray.origin, end, distance, normal);
}

// Lines ---------------------------------------------------------------------

KLineNode::KLineNode() : KRenderNode(kLines) {}

KLineNode::~KLineNode() { Unlink(); }

void KLineNode::SetSegmentCount(std::uint32_t n) {
  segments.reset();
  // Zeroed before the allocation, so if that throws, the node is left empty and not with a count
  // over a null array.
  segmentCount = 0;
  if (n > 0) segments = std::make_unique<KLineSegment[]>(n);
  segmentCount = n;
}

void KLineNode::SetSegment(std::uint32_t index, const KVec3& start, const KVec3& end, float r, float g, float b,
                           float a) {
  if (index >= segmentCount) return;
  const std::uint32_t color = PackColorARGB(r, g, b, a);
  // Both ends get the same packed colour: r 1, g 0.5, b 0, a 1 gives 0xFFFF7F00, as 127.5
  // truncates to 0x7F.
  segments[index] = KLineSegment{start, color, end, color};
}

// Particles -----------------------------------------------------------------

KParticleNode::KParticleNode() : KRenderNode(kParticles) {}

KParticleNode::~KParticleNode() { Unlink(); }

}  // namespace KEngine
