// The sprite's eight sound slots, heard from parallaxOrigin, and the orphaned
// channels that destroyed sprites leave playing.
#include <bit>
#include <cmath>
#include <cstdint>
#include <list>
#include <memory>

#include "kengine/sprite/Sprite.h"
#include "kengine/world/EntityList.h"

namespace KEngine {
namespace {

// Applies both to the sprite's distance volume and to the volume asked for: below it, PlaySound
// starts nothing.
constexpr float kInaudible = 0.01f;
constexpr std::uint16_t kEffectsGroup = 1;
constexpr std::uint32_t kMaxSoundEntries = 8;
// Full volume up to this distance from the listener, fading to silence over the next kFadeDistance.
constexpr float kNearDistance = 300.0f;
constexpr float kFadeDistance = 200.0f;

// One node per channel; at program exit the nodes go and the channels are
// left alone (the sound library is gone by then).
std::list<KSoundChannel*> orphanSounds;

// A paused channel does not count as finished, so sounds held by PauseWorldSounds are not deleted
// while they wait.
bool Finished(KSoundChannel& channel) { return !channel.IsPlaying() && !channel.IsPaused(); }

template <class Fn>
void ForEachWorldSprite(Fn fn) {
  for (KEntityPtr it = KEntityList.Head(); KEntity* e = it.Alive(); KEntityListType::Advance(it))
    if (KSprite* s = AsSprite(e)) fn(*s);
}

}  // namespace

float GetSoundLength(const KString& name) {
  const KUnknownPtr<SoundCacheEntry> entry = GetSoundCacheEntry(name);
  const SoundCacheEntry* e = entry.Alive();
  return e != nullptr && e->sound ? e->sound->GetLength() : 0.0f;
}

// True means the sound was found and could be heard, not that a channel started: with all eight
// slots taken, or no channel from Play, the result is still true.
bool KSprite::PlaySound(const KString& name, float volume, bool looped) {
  if (soundSystem == nullptr || soundVolume < kInaudible || volume < kInaudible) return false;
  if (!sounds) sounds = std::make_unique<KSpriteSounds>();
  KArray<KUnknownPtr<SoundCacheEntry>>& entries = sounds->entries;
  KUnknownPtr<SoundCacheEntry> entry;
  // The sprite's own entries are tried first; the shared cache is asked only when none of them is
  // alive under this name.
  for (const KUnknownPtr<SoundCacheEntry>& known : entries) {
    const SoundCacheEntry* e = known.Alive();
    if (e != nullptr && KString::Equals(e->name, name)) {
      entry = known;
      break;
    }
  }
  if (!entry.IsAlive()) {
    entry = GetSoundCacheEntry(name);
    // With the list full, a further sound still plays but is looked up again each time.
    if (entry.IsAlive() && entries.Count() < kMaxSoundEntries) entries.Add(entry);
  }
  SoundCacheEntry* e = entry.Alive();
  if (e == nullptr || !e->sound) return false;
  // A new loop replaces the old one, and stopping it first frees its slot for the search below.
  if (looped) StopLoopedSounds();
  for (KSpriteSoundSlot& slot : sounds->slots) {
    if (slot.channel != nullptr) continue;
    KSoundChannel* channel =
        soundSystem->Play(e->sound.get(), kEffectsGroup, volume * soundVolume, looped ? KSoundSystem::kLoop : 0);
    if (channel != nullptr) {
      // The slot keeps the volume before distance scaling, so each update multiplies afresh
      // instead of fading an already faded value.
      slot = {volume, looped, channel};
      oneShotsHeld = oneShotsHeld || !looped;
    }
    break;
  }
  UpdateSoundVolume();
  return true;
}

void KSprite::StopLoopedSounds() {
  if (!sounds) return;
  for (KSpriteSoundSlot& slot : sounds->slots) {
    if (slot.channel == nullptr || !slot.looped) continue;
    delete slot.channel;
    slot = {};
  }
}

void KSprite::UpdateSoundVolume() {
  const float* p = Position();
  const float dx = p[0] - parallaxOrigin.x, dy = p[1] - parallaxOrigin.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  // A NaN distance compares false both times: silent.
  float v = 0.0f;
  if (d <= kNearDistance) {
    v = 1.0f;
  } else if (d <= kNearDistance + kFadeDistance) {
    // At distance 400 this gives 1 - 100 / 200 = 0.5, so a one-shot started with volume 0.8 plays
    // at 0.4.
    v = 1.0f - (d - kNearDistance) / kFadeDistance;
  }
  if (std::bit_cast<std::uint32_t>(v) != std::bit_cast<std::uint32_t>(soundVolume)) soundVolume = v;
  if (!oneShotsHeld || !sounds) return;
  // A looped sound keeps the volume it started with.
  bool held = false;
  for (KSpriteSoundSlot& slot : sounds->slots) {
    if (slot.channel == nullptr || slot.looped) continue;
    if (Finished(*slot.channel)) {
      // Clearing the slot after the delete makes it free for PlaySound, which looks for a null
      // channel.
      delete slot.channel;
      slot = {};
    } else {
      slot.channel->SetVolume(soundVolume * slot.volume);
      held = true;
    }
  }
  // Once the last one-shot has ended, later updates skip the slots until PlaySound sets the flag
  // again.
  oneShotsHeld = held;
}

void KSprite::PauseSounds() {
  if (sounds)
    for (KSpriteSoundSlot& slot : sounds->slots)
      if (slot.channel != nullptr) slot.channel->Pause();
  ForEachChild([](KEntity& child) {
    if (KSprite* s = AsSprite(&child)) s->PauseSounds();
  });
}

void KSprite::ResumeSounds() {
  if (sounds)
    for (KSpriteSoundSlot& slot : sounds->slots)
      if (slot.channel != nullptr) slot.channel->Resume();
  ForEachChild([](KEntity& child) {
    if (KSprite* s = AsSprite(&child)) s->ResumeSounds();
  });
}

// Loops end with the sprite, while one-shots pass to orphanSounds, which then owns their channels.
// Their volume no longer follows the distance.
void KSprite::ReleaseSoundSlots() {
  if (!sounds) return;
  StopLoopedSounds();
  for (KSpriteSoundSlot& slot : sounds->slots) {
    if (slot.channel == nullptr) continue;
    orphanSounds.push_back(slot.channel);
    // The slot must let go of the channel here, or two owners could delete it.
    slot = {};
  }
}

void PauseWorldSounds() {
  // Orphans belong to no sprite, so the walk over the sprites would miss them.
  for (KSoundChannel* channel : orphanSounds) channel->Pause();
  ForEachWorldSprite([](KSprite& s) { s.PauseSounds(); });
}

void ResumeWorldSounds() {
  for (KSoundChannel* channel : orphanSounds) channel->Resume();
  ForEachWorldSprite([](KSprite& s) { s.ResumeSounds(); });
}

void UpdateOrphanSounds() {
  for (auto it = orphanSounds.begin(); it != orphanSounds.end();) {
    if (Finished(**it)) {
      delete *it;
      // erase returns the following node, so the iterator is advanced only when nothing is
      // removed.
      it = orphanSounds.erase(it);
    } else {
      ++it;
    }
  }
}

// Deletes every orphan, even one still playing or paused.
void FreeOrphanSounds() {
  for (KSoundChannel* channel : orphanSounds) delete channel;
  orphanSounds.clear();
}

std::uint32_t OrphanSoundCount() { return static_cast<std::uint32_t>(orphanSounds.size()); }

}  // namespace KEngine
