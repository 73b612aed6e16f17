/*
 * Ties an entity to one scene node that draws its geometry. State that both sides hold, such as
 * visibility, color and user value, goes to the base class and the node together. Derived classes
 * attach geometry to the node and then call MeasureNode, whose local center and radius feed the
 * queries here.
 */
#include "kengine/land/GeometryEntity.h"

#include <algorithm>

#include "kengine/render/RenderLayers.h"

namespace KEngine {

KGeometryEntity::KGeometryEntity(Script::KClass* cls, const char* name) : KEntity(cls, name) {
  node.geometryFlag = 1;
  // Derived classes use sections[0] without checking, so it must exist from construction.
  node.sections.SetSize(1);
}

KGeometryEntity::~KGeometryEntity() = default;

void KGeometryEntity::SetUserInt(std::int32_t value) {
  KEntity::SetUserInt(value);
  node.userValue = value;
}

// Follows the node's position, thus the one last given to UpdateSceneNode.
void KGeometryEntity::GetCenter(KVec3& out) {
  out = {center.x + node.position.x, center.y + node.position.y, center.z + node.position.z};
}

void KGeometryEntity::GetRadius(float& out) { out = radius; }

bool KGeometryEntity::RayTest(const PickRay& ray, float& distance, KVec3& normal) {
  return node.RayPick(ray, &distance, &normal);
}

void KGeometryEntity::Show() {
  KEntity::Show();
  node.Show();
}

void KGeometryEntity::Hide() {
  KEntity::Hide();
  node.Hide();
}

void KGeometryEntity::CollectRenderItems(RenderLayers* layers) {
  if (!hidden) layers->lists[RenderLayers::kGeometryLayer].PushFront(&node);
}

void KGeometryEntity::SetColor(const float rgba[4]) {
  KEntity::SetColor(rgba);
  std::copy(rgba, rgba + 4, node.color);
}

void KGeometryEntity::UpdateSceneNode(const KVec3& renderPosition) {
  node.SetPosition(renderPosition);
  KEntity::UpdateSceneNode(renderPosition);
}

// The sphere around the node's scaled box. Bounds (0,0,0) to (6,8,0) at scale 2 give center
// (6,8,0) and radius 10; without bounds both stay zero.
void KGeometryEntity::MeasureNode(float scale) {
  center = {};
  radius = 0.0f;
  KVec3 lo, hi;
  if (!node.GetBounds(&lo, &hi)) return;
  lo = {lo.x * scale, lo.y * scale, lo.z * scale};
  hi = {hi.x * scale, hi.y * scale, hi.z * scale};
  center = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
  radius = Vec3Length({hi.x - center.x, hi.y - center.y, hi.z - center.z});
}

}  // namespace KEngine
