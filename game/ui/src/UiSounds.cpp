#include "game/ui/UiSounds.h"

#include <memory>

#include "kengine/sound/SoundSystem.h"

namespace fennicks::game {
namespace {

constexpr std::uint16_t kEffects = 1;

struct KeptSample {
  const char* file;
  float volume;
  std::unique_ptr<KEngine::KSound> sound;
  KEngine::KSoundSystem* owner = nullptr;  // the system that loaded it

  void Play() {
    KEngine::KSoundSystem* system = KEngine::soundSystem;
    if (system == nullptr) return;
    // A sample of a system since replaced is not played through the new one.
    if (owner != system) sound.reset();
    if (!sound) {
      sound = system->LoadSound(KEngine::KString(file), 1);
      owner = system;
      if (!sound) return;  // tried again next time
    }
    system->Play(sound.get(), kEffects, volume, KEngine::KSoundSystem::kAutoDelete);
  }
};

KeptSample click{"Data\\Sound\\menu_click.ogg", 0.6f, nullptr};
KeptSample whoosh{"Data\\Sound\\menu_blow.ogg", 1.0f, nullptr};

}  // namespace

void PlayMenuClick() { click.Play(); }
void PlayWhoosh() { whoosh.Play(); }

void FreeUiSounds() {
  click.sound.reset();
  whoosh.sound.reset();
  click.owner = whoosh.owner = nullptr;
}

}  // namespace fennicks::game
