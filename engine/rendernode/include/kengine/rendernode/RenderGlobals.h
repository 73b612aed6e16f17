// The one camera and the one set of render layers of the run: the game moves
// the camera and fills the layers, the device and picking read them.
#pragma once
#include "kengine/render/Camera.h"
#include "kengine/render/RenderLayers.h"

namespace KEngine {

extern Camera camera;
extern RenderLayers renderLayers;

}  // namespace KEngine
