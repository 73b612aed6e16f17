// The game's script natives that belong to the application (303, 304, 310,
// 311, 314-317, 320, 324-331, 412-415). String arguments are engine string
// holders owned by the script program, which frees each one it passed: the
// natives only read the text. A call without a calling object is logged and
// does nothing.
#pragma once
#include <cstdint>

#include "kengine/core/Vector.h"

namespace fennicks::game {

// Binds the natives into the script program's table.
void RegisterLevelNatives();

// What the natives do, for native code too.
void FadeOverlayIn(std::int32_t kind, float seconds);
void FadeOverlayOut(std::int32_t kind, float seconds);
// Half the visible world area (the view is the camera position +- this).
KEngine::KVec2 ViewHalfSize();
// Adds points weighted by the run's difficulty factor to the hero's score;
// nothing without a hero or when the sum would not fit.
void AddPlayerScore(std::int32_t points);

}  // namespace fennicks::game
