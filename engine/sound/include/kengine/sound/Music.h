// Background music: one looped stream in the music group, and its ducking
// (lowered to 0.2 for a time, or held lowered until released).
#pragma once
#include "kengine/core/KString.h"

namespace KEngine {

class KSoundChannel;

// The current music's channel, or null; owned here.
extern KSoundChannel* musicChannel;
// The music is lowered; held: until ReleaseMusicDuck; timer: seconds of
// timed lowering left.
extern bool duckActive;
extern bool duckHeld;
extern float duckTimer;

inline constexpr float kDuckedMusicVolume = 0.2f;
inline constexpr float kMusicVolume = 1.0f;

// Replaces the music with the named file, looped (lowered while ducked). A
// file that does not load leaves no music. Nothing without a sound system.
void PlayMusicStream(const KString& name);
// Deletes the music channel (before the sound system goes).
void StopMusic();
// Once per frame: runs the duck timer down; the music comes back when it
// runs out unless the lowering is held.
void UpdateMusicDucking(float dt);
// Lowers the music for at least `seconds` (the timer never shrinks).
void DuckMusicFor(float seconds);
void DuckMusicAndHold();
// Ends the hold; a running timer still keeps the music lowered to its end.
void ReleaseMusicDuck();
// Back to normal at once: before new music starts.
void CancelMusicDuck();

}  // namespace KEngine
