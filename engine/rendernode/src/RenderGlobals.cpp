/*
 * Defines the run's single camera and single set of render layers.
 */
#include "kengine/rendernode/RenderGlobals.h"

namespace KEngine {

Camera camera;
RenderLayers renderLayers;

}  // namespace KEngine
