// Land polygons ("ClassLand"): a flat textured shape given by an outline with
// holes in the object's local x-y plane, triangulated once at Init into one
// geometry, textured in world units, and optionally made solid as static
// collision segments along the outline.
#pragma once
#include <cstdint>

#include "kengine/land/Contour.h"
#include "kengine/land/GeometryEntity.h"

namespace KEngine {

class KLand : public KGeometryEntity {
 public:
  KLand(Script::KClass* cls, const char* name);
  ~KLand() override;

  void Init() override;
  // "contour" reads the outline block; other tokens are variables.
  bool Read(const char* variable, KArchive& archive) override;
  void Write(KArchive& archive) override;
  // The outline's box in local coordinates (holes ignored); zero without points.
  void GetBounds(KVec2& min, KVec2& max) override;

  // Triangulates the contour into a new geometry (none below 3 points).
  void Build();
  // Texture size from the material; the node's section draws with it.
  void SetMaterial(KUnknownPtr<RenderMaterial> material);
  // u, v from world x, y: one texel per world unit, v growing downwards.
  void UpdateTexCoords();

  KContour& Contour() { return contour_; }
  const KContour& Contour() const { return contour_; }

  KUnknownPtr<RenderGeometry> geometry;
  float inverseWidth = 0.0f;
  float inverseHeight = 0.0f;

 private:
  void AddCollision();

  KContour contour_;
};

}  // namespace KEngine
