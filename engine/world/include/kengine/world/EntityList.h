// The one global list of top-level entities: every entity without a live
// parent after its Init and every entity detached from an entity parent. The
// most recently added is first. The list's handles keep its entities in
// memory; an entity leaves it in its destructor.
#pragma once
#include <cstdint>

#include "kengine/core/KList.h"
#include "kengine/world/Entity.h"

namespace KEngine {

using KEntityListType = KManagedList<KEntity, &KEntity::listLink>;
extern KEntityListType KEntityList;

// Goes up whenever an entity joins or leaves KEntityList, so that a walk
// that planned its way through the list can tell that the plan is stale.
// Every change of the list goes through the two calls below.
extern std::uint64_t entityListVersion;
// Puts the entity at the front of KEntityList, with its listOrder.
void PushFrontOfEntityList(KEntity* entity);
// Takes the entity out of KEntityList.
void RemoveFromEntityList(KEntity* entity);

// Once per frame before the world update: runs the destructor of every
// destroyed entity in the list (the memory goes with the last handle).
void PurgeDestroyedEntities();
// Level unload: runs the destructor of every entity in the list, without
// "OnDestroy" and without detaching children first.
void DestroyAllEntities();

// Binds the entity natives 80, 85, 86 and 90 to 92.
void RegisterEntityNatives();

}  // namespace KEngine
