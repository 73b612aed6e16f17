// The music by context (main menu, world map, level) and the script natives'
// ducking, over the engine's one music stream and its ducking state.
#pragma once

#include "kengine/sound/Music.h"

namespace fennicks::game {

inline constexpr int kMusicMainMenu = -1;
inline constexpr int kMusicWorldMap = -2;
inline constexpr float kDuckVolume = KEngine::kDuckedMusicVolume;

// The state is the engine's: one channel, lowered or not, held or timed.
using KEngine::duckActive;
using KEngine::duckHeld;
using KEngine::duckTimer;
using KEngine::musicChannel;
using KEngine::StopMusic;
using KEngine::UpdateMusicDucking;

// -1 main menu, -2 world map, 0 or more the music of that level's effective
// entry. A missing or empty name leaves the current music playing.
void PlayMusic(int index);

// The ducking natives' operations.
inline void DuckMusic(float seconds) { KEngine::DuckMusicFor(seconds); }
inline void DuckMusicHold() { KEngine::DuckMusicAndHold(); }
inline void UnduckMusic() { KEngine::ReleaseMusicDuck(); }

}  // namespace fennicks::game
