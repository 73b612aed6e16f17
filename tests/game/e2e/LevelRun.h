// Playing the sample levels through the running game: the hand-overs around
// a level (loading screen, cut-scenes, HUD, end of level, world map,
// congratulations), the hero's moves, and what a run earns.
#pragma once
#include <cstdint>
#include <vector>

#include "GameDriver.h"
#include "game/player/Player.h"

namespace fennicks::game {
class HudScreen;
}

namespace e2e {

// Virtual keys the runs press. Jump is on K: the whole game binds it in the
// controls first, the level test binds it in the profile.
inline constexpr WPARAM kKeySpace = 0x20, kKeyEnter = 0x0D, kKeyUp = 0x26, kKeyRight = 0x27, kKeyDown = 0x28,
                        kKeyJump = 0x4B;

// What the run earned, worked out by hand from the levels' layout.
struct RunTotals {
  std::int32_t score = 0;                 // the run's score at its end
  std::int32_t levels = 0;                // levels completed
  std::vector<std::int32_t> levelScores;  // the score made in each level
  float seconds = 0.0f;                   // play time, at least
};

// The generated level list is the sample one (three levels, the rocket's last).
bool SampleLevelsPresent();

// Movies are read as loose files only: with none on disk every cut-scene is
// skipped unseen, and the waits expect exactly that.
extern bool moviesOnDisk;

fennicks::game::ClassPlayer* Hero();
float HeroX();
float HeroY();

// A loading screen is on its way: waits for it to build `level`, passes it
// with a key and any begin cut-scenes, and returns the HUD once play runs
// (the first level's waiting controls tip dismissed).
fennicks::game::HudScreen* EnterLevel(GameDriver& game, std::int32_t level);

// The meadow from the start of play to its goal, checked on the way; adds the
// level's score to the run. The HUD is up and play runs.
void PlayMeadow(GameDriver& game, RunTotals& run);
// The forest (across the pit on the rope) and the sky (the rocket), likewise.
void PlayForest(GameDriver& game, RunTotals& run);
void PlaySky(GameDriver& game, RunTotals& run);

// The end-of-level screen of the level just won: its figures checked, then a
// key after its two seconds. With `last` the congratulations follow and are
// passed with their notice; otherwise the world map opens on the next level,
// which Enter starts.
void FinishLevel(GameDriver& game, const RunTotals& run, bool last);

// From the main menu: New game, then every level of the list to the
// congratulations and their notice; ends when the top scores are on the way.
void PlayEveryLevel(GameDriver& game, RunTotals& run);

}  // namespace e2e
