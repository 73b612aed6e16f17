#include "kengine/world/EntityList.h"

namespace KEngine {

KEntityListType KEntityList;
std::uint64_t entityListVersion = 0;

namespace {
std::int64_t nextListOrder = 0;
}

void PushFrontOfEntityList(KEntity* entity) {
  ++entityListVersion;
  entity->listOrder = --nextListOrder;
  KEntityList.PushFront(KEntityPtr(entity));
}

void RemoveFromEntityList(KEntity* entity) {
  ++entityListVersion;
  KEntityList.Remove(KEntityPtr(entity));
}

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
