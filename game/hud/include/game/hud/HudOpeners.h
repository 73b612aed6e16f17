// Screens the HUD and the loading screen open that belong to the module built
// over this one (pause menu, end of level, lost life, world map, top scores,
// the cut-scene player). That module fills the table; an entry not filled
// opens nothing.
#pragma once
#include <cstdint>
#include <functional>

namespace fennicks::game {

class Screen;
class HudScreen;

struct HudOpeners {
  std::function<void(HudScreen* hud)> pauseMenu;
  std::function<void(HudScreen* hud, bool allDone)> endOfLevel;
  std::function<void(HudScreen* hud, bool keyDelay)> lostLife;
  std::function<void(Screen* opener, bool quickGame)> worldMap;
  std::function<void(Screen* opener, std::int32_t place)> topScores;
  // The begin (or end) cut-scenes of a level from the given index.
  std::function<void(Screen* opener, std::int32_t level, bool endCutscenes, bool allDone, std::int32_t index)> movie;
};

inline HudOpeners hudOpeners;

}  // namespace fennicks::game
