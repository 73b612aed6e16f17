// The music stream by context, and ducking it under spoken lines.
#include "game/core/Music.h"

#include <memory>

#include "game/core/GameState.h"
#include "kengine/sound/SoundSystem.h"

namespace fennicks::game {

// Null while no stream plays through the sound system. StopMusic deletes the channel, so no copy
// of this pointer may outlive that call.
KEngine::KSoundChannel* musicChannel = nullptr;
bool duckActive = false;
// A held duck outlasts its timer; UpdateMusicDucking will not end it.
bool duckHeld = false;
float duckTimer = 0.0f;
MusicStreamHook musicStreamHook = nullptr;

namespace {

// The stream the channel plays; it goes with the channel.
std::unique_ptr<KEngine::KSound> musicSound;

void RestoreVolume() {
  if (musicChannel != nullptr) musicChannel->SetVolume(1.0f);
}

void Lower() {
  if (duckActive) return;
  duckActive = true;
  if (musicChannel != nullptr) musicChannel->SetVolume(kDuckVolume);
}

}  // namespace

void StopMusic() {
  // The channel goes before the stream it plays from.
  delete musicChannel;
  musicChannel = nullptr;
  musicSound.reset();
}

void PlayMusicStream(const char* name) {
  // A hook replaces playback entirely: the channel already playing is neither stopped nor changed.
  if (musicStreamHook != nullptr) {
    musicStreamHook(name);
    return;
  }
  if (KEngine::soundSystem == nullptr) return;
  // The old music ends before the load, so a failed load leaves silence.
  StopMusic();
  musicSound = KEngine::soundSystem->LoadSound(KEngine::KString(name), 1);
  if (musicSound == nullptr) return;
  musicChannel = KEngine::soundSystem->Play(musicSound.get(), 0, duckActive ? kDuckVolume : 1.0f,
                                            KEngine::KSoundSystem::kLoop);
  if (musicChannel == nullptr) musicSound.reset();
}

void PlayMusic(int index) {
  const char* name = nullptr;
  if (index == kMusicMainMenu) {
    name = "Data\\Music\\MainMenu.ogg";
  } else if (index == kMusicWorldMap) {
    name = "Data\\Music\\Map.ogg";
  } else if (index >= 0) {
    if (const LevelEntry* entry = EffectiveLevelEntry(index)) name = entry->music.c_str();
  }
  // Without a name, the present music and its duck carry on.
  if (name == nullptr || *name == '\0') return;
  if (duckActive) {
    duckTimer = 0.0f;
    duckHeld = false;
    duckActive = false;
    RestoreVolume();
  }
  PlayMusicStream(name);
}

void DuckMusic(float seconds) {
  Lower();
  // The longer wait wins: with 2 seconds left, a request for 1 changes nothing and one for 3 gives
  // 3.
  if (duckTimer < seconds) duckTimer = seconds;
}

void DuckMusicHold() {
  Lower();
  duckHeld = true;
}

void UnduckMusic() {
  if (!duckActive) return;
  duckHeld = false;
  // While the timer still runs, only the hold is released; UpdateMusicDucking raises the volume
  // later.
  if (duckTimer <= 0.0f) {
    duckTimer = 0.0f;
    duckActive = false;
    RestoreVolume();
  }
}

void UpdateMusicDucking(float dt) {
  if (!duckActive || !(duckTimer > 0.0f)) return;
  duckTimer -= dt;
  if (duckTimer <= 0.0f && !duckHeld) {
    duckActive = false;
    RestoreVolume();
  }
}

}  // namespace fennicks::game
