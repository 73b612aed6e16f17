// The music by context.
#include "game/core/Music.h"

#include "game/core/GameState.h"

namespace fennicks::game {

void PlayMusic(int index) {
  const char* name = nullptr;
  if (index == kMusicMainMenu) {
    name = "Data\\Music\\MainMenu.ogg";
  } else if (index == kMusicWorldMap) {
    name = "Data\\Music\\Map.ogg";
  } else if (index >= 0) {
    if (const LevelEntry* entry = EffectiveLevelEntry(index)) name = entry->music.c_str();
  }
  if (name == nullptr || *name == '\0') return;
  if (duckActive) KEngine::CancelMusicDuck();
  KEngine::PlayMusicStream(KEngine::KString(name));
}

}  // namespace fennicks::game
