// The game's script natives that belong to the application (303, 304, 310-331,
// 412-415). String arguments are engine string holders: the natives read the
// text only; the script program frees every holder it passed.
#pragma once

namespace fennicks::game {

// Binds the natives into the script program's table (after the engine's and
// the heroes'/level objects' natives).
void RegisterLevelNatives();

}  // namespace fennicks::game
