// One looped music stream chosen by context, and its lowering ("ducking").
#pragma once

#include "kengine/sound/SoundChannel.h"

namespace fennicks::game {

inline constexpr int kMusicMainMenu = -1;
inline constexpr int kMusicWorldMap = -2;
inline constexpr float kDuckVolume = 0.2f;

// The playing music's channel, or null; owned here and replaced as a whole.
extern KEngine::KSoundChannel* musicChannel;
extern bool duckActive;
extern bool duckHeld;
extern float duckTimer;

// -1 main menu, -2 world map, 0 or more the music of that level's effective
// entry. A missing or empty name leaves the current music playing.
void PlayMusic(int index);
// Replaces the music with the named stream, looped in group 0 at full volume
// (0.2 while ducking). Nothing without a sound system; a file that does not
// load leaves no music playing.
void PlayMusicStream(const char* name);
// Deletes the music channel (shutdown).
void StopMusic();

// Seam: the engine's music service, when it has one, replaces PlayMusicStream's
// own stream handling here (null: the game plays the stream itself).
using MusicStreamHook = void (*)(const char* name);
extern MusicStreamHook musicStreamHook;

void DuckMusic(float seconds);
void DuckMusicHold();
void UnduckMusic();
// The per-frame step, before the sound system's update, only while the world runs.
void UpdateMusicDucking(float dt);

}  // namespace fennicks::game
