// Stands in for the GUI particle systems until their module exists: there are
// none to update, draw or destroy. Delete this file when that module defines these.
#include "kengine/gui/GuiParticleHooks.h"

namespace KEngine {

void UpdateGuiParticleSystems(float) {}
void RenderGuiParticleSystems(RenderCanvas*) {}
void DestroyGuiParticleSystems() {}

}  // namespace KEngine
