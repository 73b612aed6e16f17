// What the GUI calls of the GUI particle systems (engine/particles defines them).
#pragma once

namespace KEngine {

class RenderCanvas;

// Updates every system of the GUI particle list (the game's GUI update).
void UpdateGuiParticleSystems(float dt);
// Draws every system of the list (the root, after its widgets).
void RenderGuiParticleSystems(RenderCanvas* canvas);
// Destroys every system of the list (the game's shut-down).
void DestroyGuiParticleSystems();

}  // namespace KEngine
