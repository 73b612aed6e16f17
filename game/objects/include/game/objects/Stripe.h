// "ClassStripe": a straight textured band from the entity's position to
// "EndPoint", as wide as its material is high, the texture repeating along
// it. An entity, not a sprite: it has no quad of its own.
#pragma once

#include "game/objects/ObjectVar.h"
#include "kengine/land/GeometryEntity.h"

namespace fennicks::game {

class ClassStripe : public KEngine::KGeometryEntity {
 public:
  ClassStripe(KEngine::Script::KClass* cls, const char* name);
  ~ClassStripe() override;

  void Init() override;
  // Follows "EndPoint" when the script moved it.
  void Update(float dt) override;
  void GetRadius(float& out) override;
  void CollectRenderItems(KEngine::RenderLayers* layers) override;
  // The box of the origin and the end point.
  void GetBounds(KEngine::KVec2& min, KEngine::KVec2& max) override;

  KEngine::KUnknownPtr<KEngine::RenderGeometry> geometry;
  KEngine::KVec2 stripeEnd;  // "EndPoint" as last applied
  float stripeLength = 0.0f;
  float textureWidth = 0.0f;
  float textureHeight = 0.0f;  // the band's width
  // No material or no geometry: neither updated nor drawn.
  bool broken = false;

 private:
  // Turns the band towards "EndPoint"; rewrites it when its length changed or `force`.
  void Apply(bool force);
  void WriteVertices();

  ObjectVar material_, endPoint_;
};

}  // namespace fennicks::game
