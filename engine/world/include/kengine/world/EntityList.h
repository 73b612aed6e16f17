// The one global list of top-level entities: every entity without a live
// parent after its Init and every entity detached from an entity parent. The
// most recently added is first. The list's handles keep its entities in
// memory; an entity leaves it in its destructor.
#pragma once
#include "kengine/core/KList.h"
#include "kengine/world/Entity.h"

namespace KEngine {

using KEntityListType = KManagedList<KEntity, &KEntity::listLink>;
extern KEntityListType KEntityList;

// Once per frame before the world update: runs the destructor of every
// destroyed entity in the list (the memory goes with the last handle).
void PurgeDestroyedEntities();
// Level unload: runs the destructor of every entity in the list, without
// "OnDestroy" and without detaching children first.
void DestroyAllEntities();

// Binds the entity natives 80, 85, 86 and 90 to 92.
void RegisterEntityNatives();

}  // namespace KEngine
