/*
 * Sorts map objects into pins and waypoints by script class and reads the numbers they carry.
 * LookUpMapClasses fills the two shared class pointers; until it has run, MarkerKindOf answers
 * kNone for every object.
 */
#include "WorldMapClasses.h"

#include "game/objects/ObjectVar.h"
#include "kengine/script/Program.h"

namespace fennicks::game {

namespace {

const KEngine::Script::KClass* pinClass = nullptr;
const KEngine::Script::KClass* waypointClass = nullptr;

bool DerivesFrom(const KEngine::KObject& object, const KEngine::Script::KClass* cls) {
  if (cls == nullptr) return false;
  // Starts at the object's own class, so both an exact match and a class derived from `cls` count.
  for (const KEngine::Script::KClass* c = object.Class(); c != nullptr; c = c->base)
    if (c == cls) return true;
  return false;
}

}  // namespace

void LookUpMapClasses() {
  pinClass = KEngine::Script::KClass::Find("ClassWorldMapPin");
  waypointClass = KEngine::Script::KClass::Find("ClassWorldMapWaypoint");
}

MapMarkerKind MarkerKindOf(const KEngine::KObject& object) {
  // The pin class is tested first and wins if both would match.
  if (DerivesFrom(object, pinClass)) return MapMarkerKind::kPin;
  if (DerivesFrom(object, waypointClass)) return MapMarkerKind::kWaypoint;
  return MapMarkerKind::kNone;
}

std::int32_t MarkerLevelNumber(const KEngine::KObject& object) {
  return ObjectVar(object, "levelNumber", ObjectVar::kWord).Int(object, 0);
}

std::int32_t MarkerWaypointNumber(const KEngine::KObject& object) {
  return ObjectVar(object, "waypointNumber", ObjectVar::kWord).Int(object, 0);
}

}  // namespace fennicks::game
