/*
 * Keeps one looping music channel and lowers its volume while a duck is active. A duck can be
 * timed, held or both, and the volume comes back when the later of the two ends.
 * UpdateMusicDucking has to be called regularly, or a timed duck never runs out.
 */
#include "kengine/sound/Music.h"

#include "kengine/sound/SoundSystem.h"

namespace KEngine {

KSoundChannel* musicChannel = nullptr;
bool duckActive = false;
bool duckHeld = false;
float duckTimer = 0.0f;

namespace {

constexpr std::uint16_t kMusicGroup = 0;

void SetMusicVolume(float volume) {
  if (musicChannel) musicChannel->SetVolume(volume);
}

void Lower() {
  if (!duckActive) SetMusicVolume(kDuckedMusicVolume);
  duckActive = true;
}

void Restore() {
  duckTimer = 0.0f;
  duckActive = false;
  SetMusicVolume(kMusicVolume);
}

}  // namespace

void PlayMusicStream(const KString& name) {
  if (soundSystem == nullptr) return;
  StopMusic();
  // The channel plays on after the sound object goes: a stream opens its own
  // library object for every playback.
  std::unique_ptr<KSound> sound = soundSystem->LoadSound(name, 1);
  if (!sound) return;
  // Without kAutoDelete the channel stays ours, so KSoundSystem::Update cannot delete it behind
  // musicChannel. A track started during a duck begins lowered.
  musicChannel = soundSystem->Play(sound.get(), kMusicGroup, duckActive ? kDuckedMusicVolume : kMusicVolume,
                                   KSoundSystem::kLoop);
}

void StopMusic() {
  delete musicChannel;
  musicChannel = nullptr;
}

void UpdateMusicDucking(float dt) {
  if (!duckActive || !(duckTimer > 0.0f)) return;
  duckTimer -= dt;
  if (duckTimer <= 0.0f && !duckHeld) Restore();
}

void DuckMusicFor(float seconds) {
  Lower();
  // The longer wait wins: with 5 s left, a request for 2 s changes nothing.
  if (seconds >= duckTimer) duckTimer = seconds;
}

void DuckMusicAndHold() {
  Lower();
  duckHeld = true;
}

void ReleaseMusicDuck() {
  if (!duckActive) return;
  duckHeld = false;
  if (!(duckTimer > 0.0f)) Restore();
}

void CancelMusicDuck() {
  duckHeld = false;
  Restore();
}

}  // namespace KEngine
