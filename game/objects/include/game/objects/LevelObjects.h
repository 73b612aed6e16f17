// Registration of the level object classes and their natives with the
// engine, for the application's RegisterClasses and RegisterNatives.
#pragma once

namespace fennicks::game {

// The engine's editor flag. Nothing in the game sets it; while it were set
// the geometry objects would build nothing, skip their simulation and draw
// their sprite quads instead.
extern bool editorMode;

// Appends the factories of "ClassLadder", "ClassVertLadder",
// "ClassRopeLadder", "ClassHorizontalRope", "ClassFlora" and "ClassStripe".
void RegisterLevelObjectClasses();
// Binds natives 400-402 (rope ladder) and 410-411 (horizontal rope).
void RegisterLevelObjectNatives();

}  // namespace fennicks::game
