/*
 * Answers debug and view size queries through optional pointers: without a flag debugging is off,
 * without a camera the view is 800 by 600.
 */
#include "game/player/PlayerHooks.h"

#include "kengine/render/Camera.h"

namespace fennicks::game {

PlayerHooks playerHooks;

bool PlayerDebugMode() { return playerHooks.debugMode != nullptr && *playerHooks.debugMode; }

float PlayerViewWidth() { return playerHooks.camera != nullptr ? playerHooks.camera->orthoWidth : 800.0f; }

float PlayerViewHeight() { return playerHooks.camera != nullptr ? playerHooks.camera->orthoHeight : 600.0f; }

}  // namespace fennicks::game
