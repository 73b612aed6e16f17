#include "kengine/world/SceneObject.h"

namespace KEngine {

KSceneObject::~KSceneObject() {
  // Leaving the list drops its references; ours keeps the count above zero.
  ++HeaderOf(this)->refCount;
  if (sceneLink.list) static_cast<SceneObjectList*>(sceneLink.list)->Remove(KSceneObjectPtr(this));
  cell = nullptr;
  sceneLink.prev = nullptr;
  sceneLink.next = nullptr;
  --HeaderOf(this)->refCount;
}

bool KSceneObject::RayTest(const PickRay&, float&, KVec3&) { return false; }

}  // namespace KEngine
