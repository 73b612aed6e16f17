// Edging strips ("ClassEdging"): a textured band of constant width along an
// open line of points, two vertices per point with mitred joins, the texture's
// height across the band and its width repeating along the line.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "kengine/land/Contour.h"
#include "kengine/land/GeometryEntity.h"

namespace KEngine {

// A join's vertex lies at most this many half widths from its point; sharper
// turns are cut back along the mitre.
inline constexpr float kMitreLimit = 4.0f;

struct EdgingStrip {
  std::vector<KVec3> positions;   // 2m: left, then right of each point
  std::vector<KVec2> texCoords;   // (running length / L, 0 left or 1 right)
  std::vector<std::uint32_t> indices;  // 2m - 2 triangles, counter-clockwise
};

// The band of half width h along the points, texture length L; empty below 2
// points. Every vertex is finite for finite points, whatever the turns.
EdgingStrip BuildEdgingStrip(std::span<const KVec2> points, float halfWidth, float textureLength);

class KEdging : public KGeometryEntity {
 public:
  KEdging(Script::KClass* cls, const char* name);
  ~KEdging() override;

  void Init() override;
  // "contour" reads the point list block and builds the strip at once.
  bool Read(const char* variable, KArchive& archive) override;
  void Write(KArchive& archive) override;
  // The points' box grown by 30 on every side; (-30, -30)-(30, 30) without points.
  void GetBounds(KVec2& min, KVec2& max) override;

  // Rebuilds the geometry with the material and scale of the moment.
  void BuildStrip();

  KPointList& Points() { return points_; }

  KUnknownPtr<RenderGeometry> geometry;
  float scale = 1.0f;

 private:
  KPointList points_;
};

}  // namespace KEngine
