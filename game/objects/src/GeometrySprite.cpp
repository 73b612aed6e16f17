/*
 * Keeps a second scene node, the one that carries the mesh, in step with the sprite's own.
 * Position, colour, visibility and user value go to both, while centre, radius and picking come
 * from the mesh side alone. A derived class calls UseMaterial, fills its mesh and then calls
 * BoundsToSphere, which it must repeat when its bounds change, because the sphere is stored and
 * not worked out on request.
 */
#include "game/objects/GeometrySprite.h"

#include <algorithm>
#include <cmath>

#include "game/objects/LevelObjects.h"
#include "kengine/material/KMaterial.h"
#include "kengine/render/RenderLayers.h"

namespace fennicks::game {

using namespace KEngine;

ClassLadder::~ClassLadder() = default;

template <class SpriteBase>
void GeometrySprite<SpriteBase>::SetUserInt(std::int32_t value) {
  SpriteBase::SetUserInt(value);
  geometryNode.userValue = value;
}

template <class SpriteBase>
void GeometrySprite<SpriteBase>::GetCenter(KVec3& out) {
  const KVec3& p = geometryNode.position;
  out = {centre.x + p.x, centre.y + p.y, centre.z + p.z};
}

template <class SpriteBase>
void GeometrySprite<SpriteBase>::GetRadius(float& out) {
  out = radius;
}

template <class SpriteBase>
bool GeometrySprite<SpriteBase>::RayTest(const PickRay& ray, float& distance, KVec3& normal) {
  return geometryNode.RayPick(ray, &distance, &normal);
}

template <class SpriteBase>
void GeometrySprite<SpriteBase>::Show() {
  SpriteBase::Show();
  geometryNode.Show();
}

template <class SpriteBase>
void GeometrySprite<SpriteBase>::Hide() {
  SpriteBase::Hide();
  geometryNode.Hide();
}

template <class SpriteBase>
void GeometrySprite<SpriteBase>::CollectRenderItems(RenderLayers* layers) {
  if (this->hidden) return;
  if (editorMode) {
    SpriteBase::CollectRenderItems(layers);
    return;
  }
  layers->lists[RenderLayers::kGeometryLayer].PushFront(&geometryNode);
}

template <class SpriteBase>
void GeometrySprite<SpriteBase>::SetColor(const float rgba[4]) {
  float c[4];
  std::copy(rgba, rgba + 4, c);  // rgba may be the Color variable itself
  SpriteBase::SetColor(c);
  std::copy(c, c + 4, geometryNode.color);
}

template <class SpriteBase>
void GeometrySprite<SpriteBase>::UpdateSceneNode(const KVec3& renderPosition) {
  geometryNode.SetPosition(renderPosition);
  SpriteBase::UpdateSceneNode(renderPosition);
}

template <class SpriteBase>
void GeometrySprite<SpriteBase>::BoundsToSphere() {
  KVec2 min, max;
  // The derived class's override answers here, so its size fields must be set first. Corners (-30,
  // -40) and (30, 40) give centre (0, 0) and radius 50.
  this->GetBounds(min, max);
  centre = {(min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f, 0.0f};
  radius = std::hypot(max.x - centre.x, max.y - centre.y);
}

template <class SpriteBase>
KVec2 GeometrySprite<SpriteBase>::UseMaterial(const KString& name) {
  KUnknownPtr<RenderMaterial> material = KMaterial::GetMaterial(name.c_str());
  // Assigned even when null, so an earlier material does not linger; the size returned is then
  // zero.
  geometryNode.sections[0].material = material;
  const RenderMaterial* m = material.Alive();
  return m ? KVec2{static_cast<float>(m->GetWidth()), static_cast<float>(m->GetHeight())} : KVec2{};
}

// The member bodies are visible only here, so another base class needs its own line or its members
// are not found at link time.
template class GeometrySprite<KSprite>;
template class GeometrySprite<ClassLadder>;

}  // namespace fennicks::game
