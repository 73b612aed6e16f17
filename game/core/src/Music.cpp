#include "game/core/Music.h"

namespace fennicks::game {

KEngine::KSoundChannel* musicChannel = nullptr;
bool duckActive = false;
bool duckHeld = false;
float duckTimer = 0.0f;
MusicStreamHook musicStreamHook = nullptr;

void PlayMusic(int) {}
void PlayMusicStream(const char*) {}
void StopMusic() {}
void DuckMusic(float) {}
void DuckMusicHold() {}
void UnduckMusic() {}
void UpdateMusicDucking(float) {}

}  // namespace fennicks::game
