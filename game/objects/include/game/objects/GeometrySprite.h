// A sprite that draws a mesh of its own instead of its quad: the base of the
// plant and the three ladder classes. The quad still follows the object and
// is shown and hidden with it, but is drawn only in editor mode.
#pragma once
#include <cstdint>

#include "game/objects/GeometryPart.h"
#include "kengine/sprite/Sprite.h"

namespace fennicks::game {

// "ClassLadder": a plain sprite, the native base of the three climbable classes.
class ClassLadder : public KEngine::KSprite {
 public:
  using KSprite::KSprite;
  ~ClassLadder() override;
};

template <class SpriteBase>
class GeometrySprite : public SpriteBase, public GeometryPart {
 public:
  using SpriteBase::SpriteBase;

  void SetUserInt(std::int32_t value) override;
  // The centre of the bounds plus the node's position.
  void GetCenter(KEngine::KVec3& out) override;
  void GetRadius(float& out) override;
  bool RayTest(const KEngine::PickRay& ray, float& distance, KEngine::KVec3& normal) override;
  void Show() override;
  void Hide() override;
  // The mesh into the geometry layer, unless hidden; the sprite's own in editor mode.
  void CollectRenderItems(KEngine::RenderLayers* layers) override;
  void SetColor(const float rgba[4]) override;
  void UpdateSceneNode(const KEngine::KVec3& renderPosition) override;

  KEngine::KVec3 centre;
  float radius = 0.0f;

 protected:
  // centre and radius from the object's own GetBounds.
  void BoundsToSphere();
  // The render device's material of that name (null when there is none)
  // goes into the section; its texture size is returned.
  KEngine::KVec2 UseMaterial(const KEngine::KString& name);
};

extern template class GeometrySprite<KEngine::KSprite>;
extern template class GeometrySprite<ClassLadder>;

}  // namespace fennicks::game
