// What lands, edging strips and models share: an entity drawn by one embedded
// geometry node (flagged as level geometry, one section) that follows the
// entity, with the centre and radius of its geometry's box.
#pragma once
#include <cstdint>

#include "kengine/render/RenderNode.h"
#include "kengine/world/Entity.h"

namespace KEngine {

class KGeometryEntity : public KEntity {
 public:
  KGeometryEntity(Script::KClass* cls, const char* name);
  ~KGeometryEntity() override;

  void SetUserInt(std::int32_t value) override;
  // The centre plus the node's position.
  void GetCenter(KVec3& out) override;
  void GetRadius(float& out) override;
  bool RayTest(const PickRay& ray, float& distance, KVec3& normal) override;
  void Show() override;
  void Hide() override;
  // Unless hidden, the node goes into the geometry list.
  void CollectRenderItems(RenderLayers* layers) override;
  void SetColor(const float rgba[4]) override;
  void UpdateSceneNode(const KVec3& renderPosition) override;

  KGeometryNode node;
  KVec3 center;
  float radius = 0.0f;

 protected:
  // centre := the middle of the node's box, radius := half its diagonal, each
  // scaled; both 0 without a geometry.
  void MeasureNode(float scale = 1.0f);
};

}  // namespace KEngine
