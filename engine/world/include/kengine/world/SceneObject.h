// What the scene quadtree stores: an object of the object tree with scene
// links and the cell that holds it.
#pragma once
#include <cstdint>

#include "kengine/core/KList.h"
#include "kengine/core/Vector.h"
#include "kengine/object/KObject.h"
#include "kengine/render/RenderNode.h"

namespace KEngine {

class KSceneTree;

class KSceneObject : public KObject {
 public:
  KSceneObject(Script::KClass* cls, const char* name) : KObject(cls, name) {}
  // Leaves the list of its cell.
  ~KSceneObject() override;

  virtual void GetCenter(KVec3& out) = 0;
  virtual void GetRadius(float& out) = 0;
  virtual bool RayTest(const PickRay& ray, float& distance, KVec3& normal);

  KSceneTree* cell = nullptr;
  // When the object was last placed in its cell: the cell's list runs from
  // the latest placement to the earliest (see KSceneTree::PutInOrder).
  std::uint64_t placedAt = 0;
  // What the cell would keep, copied at placement: a centre strictly inside
  // keepMin..keepMax with a radius above keepRadiusAbove and at most
  // keepRadiusUpTo. An object that stays put is then checked without
  // reading its cell, which is cold when objects are many.
  KVec2 keepMin, keepMax;
  float keepRadiusAbove = 0.0f;
  float keepRadiusUpTo = -1.0f;
  // Last: a frame that leaves the object in its cell does not read the links.
  KManagedListLink<KSceneObject> sceneLink;  // links of the cell's object list
};

using KSceneObjectPtr = KUnknownPtr<KSceneObject>;
using SceneObjectList = KManagedList<KSceneObject, &KSceneObject::sceneLink>;

}  // namespace KEngine
