// The two interface samples: the menu click and the dialog whoosh. Each is
// loaded on first use (one playback at a time) and kept for the run; without
// a sound system, or while the file will not load, nothing plays.
#pragma once

namespace fennicks::game {

void PlayMenuClick();  // "Data\Sound\menu_click.ogg", effects, volume 0.6
void PlayWhoosh();     // "Data\Sound\menu_blow.ogg", effects, volume 1.0
// Lets the kept samples go (before the sound system is freed).
void FreeUiSounds();

}  // namespace fennicks::game
