// Render nodes: the records that describe one drawable thing in world space.
// Entities embed them and link them into the RenderLayers lists each frame; the
// device reads their fields. The fields are public and plain so the plug-in can
// read them; every operation is defined in the engine (engine_rendernode), which
// also holds the tables of virtual operations: the plug-in reads, never calls.
#pragma once
#include <cstdint>
#include <memory>

#include "kengine/core/KArray.h"
#include "kengine/core/KList.h"
#include "kengine/core/Managed.h"
#include "kengine/core/Vector.h"
#include "kengine/render/RenderDevice.h"

namespace KEngine {

// A camera ray: origin, then unit direction, right and up vectors, each
// perpendicular to the other two.
struct PickRay {
  KVec3 origin;
  KVec3 direction;
  KVec3 right;
  KVec3 up;
};

class KRenderNode {
 public:
  enum Kind : std::int32_t { kGeometry = 1, kLines = 2, kQuad = 5, kParticles = 7 };

  explicit KRenderNode(std::int32_t nodeKind);
  KRenderNode(const KRenderNode&) = delete;
  KRenderNode& operator=(const KRenderNode&) = delete;
  // Leaves the render layer list that holds the node.
  virtual ~KRenderNode();                  // 0
  virtual void Reserved(void* argument);   // 1: does nothing
  virtual void Hide();                     // 2
  virtual void Show();                     // 3
  virtual void SetPosition(const KVec3& p);  // 4
  virtual void SetRotation(const float* rows);  // 5: nine floats, copied as they are
  virtual void SetScale(const KVec3& s);     // 6
  // 7: the first hit along the ray, not the nearest. The base never hits: it
  // writes distance 0 and normal (0, 0, 1).
  virtual bool RayPick(const PickRay& ray, float* distance, KVec3* normal);

  // Takes the node out of its render layer list; nothing when it is in none.
  void Unlink();

  std::int32_t userValue = 0;
  std::uint8_t hidden = 0;
  KVec3 position;
  // Row i is the node's local axis i in world coordinates. A world point is
  // position + sum over i of (local.i x scale.i) x row i.
  float rotation[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  KVec3 scale{1.0f, 1.0f, 1.0f};
  std::int32_t kind;
  std::uint8_t alwaysOn = 1;       // never changed by the engine
  std::uint8_t particleDepth = 0;  // particle nodes: quads keep their own z
  std::uint8_t geometryFlag = 0;   // set by land, edging, model and game geometry owners
  float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  KListLink<KRenderNode> link;     // previous, next, owning list
};

// One textured quad in the node's x-y plane.
class KQuadNode : public KRenderNode {
 public:
  KQuadNode();
  ~KQuadNode() override;
  bool RayPick(const PickRay& ray, float* distance, KVec3* normal) override;
  void SetMaterial(KUnknownPtr<RenderMaterial> m);

  KUnknownPtr<RenderMaterial> material;
  std::uint8_t spare = 0;  // never changed by the engine
  float corners[4] = {-0.5f, -0.5f, 0.5f, 0.5f};  // left, bottom, right, top
  // u at the left edge, v at the lower edge, u at the right edge, v at the upper edge.
  float texRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  std::uint8_t hasTarget = 0;  // set and cleared by script natives only
  float target[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

// One coloured line segment; the colour is 0xAARRGGBB, stored twice.
struct KLineSegment {
  KVec3 start;
  std::uint32_t startColor = 0;
  KVec3 end;
  std::uint32_t endColor = 0;
};
static_assert(sizeof(KLineSegment) == 32);

// Coloured line segments for debug markers.
class KLineNode : public KRenderNode {
 public:
  KLineNode();
  ~KLineNode() override;
  // Frees the old segments; n zero-filled ones take their place.
  void SetSegmentCount(std::uint32_t n);
  // Ignored for an index at or above the count.
  void SetSegment(std::uint32_t index, const KVec3& start, const KVec3& end, float r, float g, float b, float a);

  std::uint32_t segmentCount = 0;
  std::unique_ptr<KLineSegment[]> segments;
};

// A run of triangles of a geometry drawn with one material.
struct KGeometrySection {
  KUnknownPtr<RenderMaterial> material;
  std::uint32_t firstTriangle = 0;
  std::uint32_t triangleCount = 0;
};

// A RenderGeometry drawn in sections, at one frame or blended between two.
class KGeometryNode : public KRenderNode {
 public:
  KGeometryNode();
  ~KGeometryNode() override;
  bool RayPick(const PickRay& ray, float* distance, KVec3* normal) override;
  // A different geometry replaces the current one and resets the frame and
  // interpolation; the same geometry changes nothing.
  void SetGeometry(KUnknownPtr<RenderGeometry> g);
  // Wraps the frame into the geometry's frame count; interpolation is kept only
  // towards a different, valid next frame. Nothing without a live geometry.
  void SetFrame(std::uint32_t frame, bool interpolate, std::uint32_t next, float factor);
  // The geometry's bounds at the shown frame (blended when interpolating);
  // false with lastError 1 without a live geometry.
  bool GetBounds(KVec3* min, KVec3* max) const;

  KUnknownPtr<RenderGeometry> geometry;
  KUnknownPtr<Managed> extra;  // released with the node; the engine sets no meaning
  std::uint32_t frame = 0;
  std::uint8_t interpolate = 0;
  std::uint32_t nextFrame = 0;
  float factor = 0.0f;
  KArray<KGeometrySection> sections{2};  // sized by the node's owner
};

// One ready-made particle quad for the device.
struct KParticleCorner {
  float dx = 0.0f, dy = 0.0f, dz = 0.0f;  // offset from the centre; dz stays 0
  float u = 0.0f, v = 0.0f;
};
struct KRenderParticle {
  std::uint8_t hidden = 0;  // 1: not drawn
  KVec3 position;           // the centre in the node's frame
  std::uint32_t color = 0;  // 0xAARRGGBB
  KParticleCorner corners[4];
};

// A particle set: one quad per render record.
class KParticleNode : public KRenderNode {
 public:
  KParticleNode();
  ~KParticleNode() override;

  KUnknownPtr<RenderMaterial> material;
  KArray<KRenderParticle> particles{32};
};

}  // namespace KEngine
