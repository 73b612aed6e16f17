#pragma once
// The level-screen world with a program that declares the map's pin and
// waypoint classes, and a map level built in memory: the test lists its
// markers, the map's level start makes them as sprites of 40 x 40 units in a
// scene tree over a world of x -1000..1000, y -500..500, seen through an
// orthographic view of 800 x 600 (one GUI unit per world unit).

#include <string>
#include <vector>

#include "LevelScreenWorld.h"
#include "game/levelscreens/WorldMapScreen.h"

namespace levelscreens_test {

struct Marker {
  std::string name;
  bool waypoint = false;
  std::int32_t level = 1;     // levelNumber
  std::int32_t number = 0;  // waypointNumber
  float x = 0.0f, y = 0.0f;
};

class WorldMapWorld : public LevelScreenWorld {
 public:
  WorldMapWorld();
  void SetUp() override;
  void TearDown() override;

  // Opens the map over the stand-in HUD and runs frames until it is shown.
  fennicks::game::WorldMapScreen* OpenMap(bool quick);
  // The live sprite of that name, or null.
  KEngine::KSprite* Sprite(const std::string& name) const;
  // Where a world point shows on the GUI for the current camera.
  void MouseAtWorld(float x, float y);
  void MouseAt(std::int32_t x, std::int32_t y);
  // A pin is clicked off its centre: the pick ray through the exact centre
  // runs along the quad's diagonal, between its two triangles.
  void ClickAtWorld(float x, float y);

  // Pins 1-3 on a row, two waypoints leading to level 2, one to level 3 and
  // a pin with the bad level number 0. Listed in the order the map meets them.
  std::vector<Marker> markers;
  // False: the level start reads the markers, then fails, as a damaged file does.
  bool mapStarts = true;
  bool debugMode = false;
};

}  // namespace levelscreens_test
