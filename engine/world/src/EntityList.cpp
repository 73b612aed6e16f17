#include "kengine/world/EntityList.h"

namespace KEngine {

KEntityListType KEntityList;

void PurgeDestroyedEntities() {
  KEntityPtr current = KEntityList.Head();
  while (KEntity* e = current.Alive()) {
    // Taken first: the destructor unlinks the entity.
    KEntityPtr next = e->listLink.next;
    if (e->destroyed) KEngine::Destroy(e);
    current = std::move(next);
  }
}

void DestroyAllEntities() {
  while (KEntityList.Count() != 0) {
    KEntity* head = KEntityList.Head().Alive();
    // The list holds live entities only; a dead head would never leave.
    if (head == nullptr) break;
    KEngine::Destroy(head);
  }
}

}  // namespace KEngine
