// The places in the update where the touch tests and the sound slots run.
// Touch events and sounds are not built yet: a sprite touches nothing and its
// slots stay free.
#include "kengine/sprite/Sprite.h"

namespace KEngine {

void KSprite::UpdateTouches() {}

void KSprite::UpdateSounds() {}

}  // namespace KEngine
