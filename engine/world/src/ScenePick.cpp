/*
 * Finds the scene objects under a viewport point, nearest first. The point becomes a segment from
 * the near plane to the far distance; the tree offers the cells that segment crosses, and the
 * visitor ray-tests their objects. Each hit adds a handle and a small sort record, and after the
 * sort the record's index leads back to its handle.
 */
#include <cmath>

#include "kengine/world/SceneTree.h"

namespace KEngine {

namespace {

KVec3 Add(const KVec3& a, const KVec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
KVec3 Sub(const KVec3& a, const KVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
KVec3 Scale(const KVec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
KVec3 Cross(const KVec3& a, const KVec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector comes back unchanged, which avoids dividing by zero.
KVec3 Unit(KVec3 v) {
  const float l = Vec3Length(v);
  return l != 0.0f ? Scale(v, 1.0f / l) : v;
}

class PickVisitor final : public KSceneVisitor {
 public:
  PickVisitor(const PickRay& pickRay, float maximum) : ray(pickRay), maxDistance(maximum) {}

  void Visit(KSceneTree* cell) override {
    for (KSceneObjectPtr o = cell->objects.Head(); o; SceneObjectList::Advance(o)) {
      float distance = 0.0f;
      KVec3 normal;
      if (!o->RayTest(ray, distance, normal)) continue;
      handles.Add(o);
      // The index is that of the handle just added, so the handle must go in first.
      hits.Add(KSortRecord{Key(distance), 0, handles.Count() - 1});
    }
  }

  // Hits past the end of the pick segment sort last instead of wrapping to the front.
  std::uint16_t Key(float distance) const {
    // On a segment of length 100, a hit at 25 gives 16383.75 and so the key 16383.
    const float q = std::trunc(distance / maxDistance * 65535.0f);
    // Written as a negated test so that a NaN also gets the last key.
    if (!(q < 65535.0f)) return 65535;
    if (!(q > 0.0f)) return 0;
    return static_cast<std::uint16_t>(q);
  }

  KArray<KSortRecord> hits{32};
  KArray<KSceneObjectPtr> handles{32};
  PickRay ray;
  float maxDistance;
};

}  // namespace

std::uint32_t ScenePick(KSceneTree* root, const Camera& camera, const KViewport& viewport, const KVec2& point,
                        KArray<KSceneObjectPtr>& output) {
  // Without a width or height the point has no place in the viewport.
  if (root == nullptr || viewport.width == 0 || viewport.height == 0) return 0;
  if (camera.projection != Camera::kPerspective && camera.projection != Camera::kOrthographic) return 0;
  const KVec3 F = Unit(camera.forward);
  const KVec3 R = Unit(Cross(F, camera.up));
  // Worked out anew because camera.up need not be at right angles to the forward direction.
  const KVec3 U = Unit(Cross(R, F));
  const float w = static_cast<float>(viewport.width), h = static_cast<float>(viewport.height);
  // Offsets from the viewport's centre, -0.5 to 0.5 inside it: x 600 in a viewport at 0 of width
  // 800 gives 0.25. The y offset is negated so that up is positive.
  const float nx = (point.x - (static_cast<float>(viewport.x) + w / 2.0f)) / w;
  const float ny = -(point.y - (static_cast<float>(viewport.y) + h / 2.0f)) / h;

  KVec3 A, B;
  const KVec3 nearCentre = Add(camera.position, Scale(F, camera.nearDistance));
  if (camera.projection == Camera::kPerspective) {
    // The field of view is vertical and in degrees: 90 with a near distance of 1 gives H = 2, and
    // W follows from the aspect ratio.
    const float H = 2.0f * camera.nearDistance * std::tan(camera.fieldOfView * 0.017453293f / 2.0f);
    const float W = H * w / h;
    A = Add(Add(nearCentre, Scale(R, W * nx)), Scale(U, H * ny));
    // The far end is measured from the camera, not from A; the orthographic branch measures it
    // from A.
    B = Add(camera.position, Scale(Unit(Sub(A, camera.position)), camera.farDistance));
  } else {
    A = Add(Add(nearCentre, Scale(R, camera.orthoWidth * nx)), Scale(U, camera.orthoHeight * ny));
    B = Add(A, Scale(F, camera.farDistance));
  }

  const KVec3 d = Sub(B, A);
  PickRay ray;
  ray.origin = A;
  ray.up = Unit(Cross(R, d));
  ray.right = Unit(Cross(d, ray.up));
  ray.direction = Unit(d);
  PickVisitor visitor(ray, Vec3Length(d));
  // The tree is flat, so x and y alone choose the cells; height counts only in RayTest.
  root->VisitSegment({A.x, A.y}, {B.x, B.y}, visitor);

  RadixSort16(visitor.hits.Data(), visitor.hits.Count());
  output.SetSize(visitor.hits.Count());
  for (std::uint32_t i = 0; i < visitor.hits.Count(); ++i) output[i] = visitor.handles[visitor.hits[i].index];
  return output.Count();
}

}  // namespace KEngine
