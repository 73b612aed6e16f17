// Registration of the level object classes and their natives with the
// engine, for the application's RegisterClasses and RegisterNatives.
#pragma once

#include "kengine/world/Entity.h"

namespace fennicks::game {

// The engine's editor flag, the one sprites read too. Nothing in the game
// sets it; while it were set the geometry objects would build nothing, skip
// their simulation and draw their sprite quads instead.
using KEngine::editorMode;

// Appends the factories of "ClassLadder", "ClassVertLadder",
// "ClassRopeLadder", "ClassHorizontalRope", "ClassFlora" and "ClassStripe".
void RegisterLevelObjectClasses();
// Binds natives 400-402 (rope ladder) and 410-411 (horizontal rope).
void RegisterLevelObjectNatives();

}  // namespace fennicks::game
