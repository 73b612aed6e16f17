/*
 * Defines the overlay's destructor out of line with the default body.
 */
#include "kengine/render/RenderDevice.h"

namespace KEngine {

RenderOverlay::~RenderOverlay() = default;

}  // namespace KEngine
