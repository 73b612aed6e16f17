// The world map's rules that need no level loaded: which levels are open,
// where the profile stands, which way the view scrolls and how far it may go,
// and how pins and waypoints of the map file are sorted into levels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fennicks::game {

struct PlayerProfile;

enum MapScroll : std::int32_t { kScrollNone = -1, kScrollLeft = 0, kScrollRight = 1, kScrollUp = 2, kScrollDown = 3 };

// Levels shown: quickGameLevelsOpened in a quick game, else levelsCompleted + 1;
// at most the number of levels.
std::int32_t OpenLevelCount(const PlayerProfile& profile, bool quickGame, std::int32_t quickOpened,
                            std::int32_t levelCount);

// A normal game's profile level before the map shows it: past the end the
// second game starts; in the first game second-game levels are stepped over.
// secondGameLevel(i) tells whether level i belongs to the second game.
template <class IsSecondGame>
void SettleProfileLevel(PlayerProfile& profile, std::int32_t levelCount, IsSecondGame secondGameLevel);

// The arrow the mouse (GUI units) points at on a w x h GUI, before the
// can-scroll flags are applied.
MapScroll ScrollDirectionAt(float x, float y, std::int32_t w, std::int32_t h);

struct MapView {
  float x, y;              // camera position
  bool canScroll[4];       // left, right, up, down
};
// Keeps a view of viewW x viewH inside the world (the margin m = h / 10 above
// and below) and says which ways it may still scroll.
MapView ClampMapView(float x, float y, float viewW, float viewH, float minX, float minY, float maxX, float maxY,
                     std::int32_t guiH);

// Where the map opens: on the selected level's pin, or on the middle of the
// world when the map has no pin for it.
struct MapPoint {
  float x, y;
};
MapPoint MapStart(const MapPoint* pin, float minX, float minY, float maxX, float maxY);

// One pin or waypoint of the map file, in entity-list order.
struct MapMarker {
  bool waypoint = false;
  std::int32_t levelNumber = 0;     // counted from 1
  std::int32_t waypointNumber = 0;  // counted from 1
  std::string name;
};
// The markers sorted into levels: pins[level] and waypoints[level][k] hold the
// marker's index, -1 where none; hidden lists the markers to hide and log the
// lines to write, in order.
// Waypoints per level beyond this are refused.
inline constexpr std::int64_t kMaxWaypoints = 1024;

struct MapLayout {
  std::vector<std::int32_t> pins;
  std::vector<std::vector<std::int32_t>> waypoints;
  std::vector<std::int32_t> hidden;
  std::vector<std::string> log;
};
MapLayout LayOutMarkers(const std::vector<MapMarker>& markers, std::int32_t levelCount, std::int32_t openCount);

}  // namespace fennicks::game

#include "game/core/Profiles.h"

namespace fennicks::game {

template <class IsSecondGame>
void SettleProfileLevel(PlayerProfile& profile, std::int32_t levelCount, IsSecondGame secondGameLevel) {
  if (profile.level >= levelCount) {
    profile.secondGame = true;
    profile.level = 0;
    profile.score = 0;
    profile.lives = 3;
    return;
  }
  if (profile.secondGame) return;
  while (profile.level < levelCount && profile.level >= 0 && secondGameLevel(profile.level)) ++profile.level;
  if (profile.level >= levelCount) profile.level = 0;
}

}  // namespace fennicks::game
