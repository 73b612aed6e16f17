// The two script classes the level designer marks the map with; both are
// plain sprites to the native code.
#pragma once
#include <cstdint>

#include "kengine/object/KObject.h"

namespace fennicks::game {

enum class MapMarkerKind { kNone, kPin, kWaypoint };

// Looks "ClassWorldMapPin" and "ClassWorldMapWaypoint" up in the program
// loaded now; the map does so once as it loads.
void LookUpMapClasses();
// By the object's class or any of its bases.
MapMarkerKind MarkerKindOf(const KEngine::KObject& object);
// "levelNumber" and "waypointNumber"; 0 (out of range) where the class lacks them.
std::int32_t MarkerLevelNumber(const KEngine::KObject& object);
std::int32_t MarkerWaypointNumber(const KEngine::KObject& object);

}  // namespace fennicks::game
