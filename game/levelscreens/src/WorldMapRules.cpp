/*
 * Decides the map's rules from plain numbers: how many levels are open, which way the mouse
 * scrolls, where the camera may stand and which marker belongs to which level. The functions share
 * no state and touch no sprite or screen. LayOutMarkers therefore returns its messages and the
 * markers to hide as lists, which the caller must log and apply.
 */
#include "game/levelscreens/WorldMapRules.h"

#include <algorithm>
#include <cstdio>

namespace fennicks::game {

std::int32_t OpenLevelCount(const PlayerProfile& profile, bool quickGame, std::int32_t quickOpened,
                            std::int32_t levelCount) {
  // A normal game opens one level past those completed: 3 done opens 4. With all 10 of 10 done,
  // the 11 is cut back to 10.
  const std::int32_t open = quickGame ? quickOpened : profile.levelsCompleted + 1;
  return std::clamp(open, 0, std::max(levelCount, 0));
}

// Each zone lies at the middle of one edge. For 800 by 600 the upper one spans x 350 to 450 and y
// 30 to 130, the lower one y 470 to 570, borders excluded; at the sides it is y 250 to 350 within
// 100 of the edge.
MapScroll ScrollDirectionAt(float x, float y, std::int32_t w, std::int32_t h) {
  const float W = float(w), H = float(h);
  if (x > W / 2 - 50 && x < W / 2 + 50) {
    if (y > float(h / 10 - 30) && y < float(h / 10 + 70)) return kScrollUp;
    if (y > float(9 * h / 10 - 70) && y < float(9 * h / 10 + 30)) return kScrollDown;
    return kScrollNone;
  }
  if (y > H / 2 - 50 && y < H / 2 + 50) {
    if (x < 100) return kScrollLeft;
    if (x > W - 100) return kScrollRight;
  }
  return kScrollNone;
}

MapView ClampMapView(float x, float y, float viewW, float viewH, float minX, float minY, float maxX, float maxY,
                     std::int32_t guiH) {
  // The view may pass the world's top and bottom by a tenth of the GUI height, the share the black
  // bars take.
  const float hw = viewW / 2, hh = viewH / 2, m = float(guiH / 10);
  if (x - hw < minX) x = minX + hw;
  // In a world narrower than the view both tests apply and the later one wins: for a world of 0 to
  // 600 and a view of 800, x ends at 200, flush with the right edge. The vertical pair favours the
  // top in the same way.
  if (x + hw > maxX) x = maxX - hw;
  if (y - hh < minY - m) y = minY - m + hh;
  if (y + hh > maxY + m) y = maxY + m - hh;
  MapView v{x, y, {}};
  // Scrolling is offered only with more than 20 units left, so an arrow does not show for a tiny
  // remainder.
  v.canScroll[kScrollLeft] = minX + 20 < x - hw;
  v.canScroll[kScrollRight] = x + hw < maxX - 20;
  v.canScroll[kScrollUp] = y + hh < maxY + m - 20;
  v.canScroll[kScrollDown] = minY - m + 20 < y - hh;
  return v;
}

MapPoint MapStart(const MapPoint* pin, float minX, float minY, float maxX, float maxY) {
  if (pin != nullptr) return *pin;
  return {(minX + maxX) / 2, (minY + maxY) / 2};
}

namespace {

std::string Line(const char* format, auto... args) {
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  // snprintf returns the length the full text would have had, so a longer message is cut to the
  // 511 characters actually written.
  return n < 0 ? std::string() : std::string(buffer, std::min<std::size_t>(std::size_t(n), sizeof buffer - 1));
}

}  // namespace

// Gives each open level at most one pin and an ordered list of waypoints, all as indexes into
// `markers`, with -1 for an empty place. The first marker to claim a place keeps it; later ones
// are logged and hidden.
MapLayout LayOutMarkers(const std::vector<MapMarker>& markers, std::int32_t levelCount, std::int32_t openCount) {
  MapLayout out;
  openCount = std::clamp(openCount, 0, std::max(levelCount, 0));
  out.pins.assign(std::size_t(openCount), -1);
  out.waypoints.resize(std::size_t(openCount));
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const MapMarker& mk = markers[i];
    const auto index = std::int32_t(i);
    // Widened before subtracting, so that the smallest 32-bit number cannot overflow.
    const std::int64_t n = std::int64_t(mk.levelNumber) - 1;
    const char* name = mk.name.c_str();
    if (!mk.waypoint) {
      if (n < 0 || n >= levelCount) {
        out.log.push_back(Line("\nError (WorldMap): level number '%i' of level pin '%s' is out of range 1-%i.\n",
                               mk.levelNumber, name, levelCount));
        out.hidden.push_back(index);
      } else if (n >= openCount) {
        // A valid level that is not open yet is no error, so its pin is hidden without a message.
        out.hidden.push_back(index);
      } else if (std::int32_t& slot = out.pins[std::size_t(n)]; slot >= 0) {
        out.log.push_back(Line("\nError (WorldMap): level number '%i' of level pin '%s' matches with another level pin '%s'.\n",
                               mk.levelNumber, name, markers[std::size_t(slot)].name.c_str()));
        out.hidden.push_back(index);
      } else {
        slot = index;
      }
      continue;
    }
    const std::int64_t k = std::int64_t(mk.waypointNumber) - 1;
    if (n < 0 || n >= levelCount) {
      out.log.push_back(Line("\nError (WorldMap): level number '%i' of level waypoint '%s' is out of range 1-%i.\n",
                             mk.levelNumber, name, levelCount));
      out.hidden.push_back(index);
    } else if (k < 0) {
      out.log.push_back(Line("\nError (WorldMap): waypoint number '%i' of level waypoint '%s' is less than 1.\n",
                             mk.waypointNumber, name));
      out.hidden.push_back(index);
    } else if (k >= kMaxWaypoints) {
      // The list grows to the number: a stray huge number must not allocate it.
      out.log.push_back(Line("\nError (WorldMap): waypoint number '%i' of level waypoint '%s' is above %i.\n",
                             mk.waypointNumber, name, std::int32_t(kMaxWaypoints)));
      out.hidden.push_back(index);
    } else if (n >= openCount) {
      out.hidden.push_back(index);
    } else {
      auto& list = out.waypoints[std::size_t(n)];
      // Waypoints may come in any order: number 5 arriving first makes five places, the first four
      // -1 until their markers turn up.
      if (list.size() < std::size_t(k) + 1) list.resize(std::size_t(k) + 1, -1);
      if (std::int32_t& slot = list[std::size_t(k)]; slot >= 0) {
        out.log.push_back(Line("\nError (WorldMap): level number '%i' and waypoint number '%i' of level waypoint '%s' "
                               "matches with another level waypoint '%s'.\n",
                               std::int32_t(n + 1), std::int32_t(k + 1), name,
                               markers[std::size_t(slot)].name.c_str()));
        out.hidden.push_back(index);
      } else {
        slot = index;
      }
    }
  }
  return out;
}

}  // namespace fennicks::game
