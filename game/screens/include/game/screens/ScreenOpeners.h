// Openers of the screens that later modules add (loading, world map, options,
// top scores, about, profiles). The main menu decides what to open and calls
// the opener; an opener not filled yet opens nothing.
#pragma once
#include <cstdint>
#include <functional>

namespace fennicks::game {

class Screen;

struct ScreenOpeners {
  std::function<void(Screen* opener, bool quickGame)> worldMap;
  std::function<void(Screen* opener, bool quickGame, std::int32_t level, std::int32_t character)> loading;
  std::function<void(Screen* opener)> options;
  std::function<void(Screen* opener, std::int32_t highlightedRank)> topScores;
  std::function<void(Screen* opener)> about;
  std::function<void(Screen* opener)> profiles;
};

inline ScreenOpeners screenOpeners;

}  // namespace fennicks::game
