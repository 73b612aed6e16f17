// What the heroes read of modules that are built over this one: the
// application's "-debug" switch and the camera. The application and the
// frame code point these at their own globals once; until then debug mode is
// off and the view is 800 x 600.
#pragma once

namespace KEngine {
struct Camera;
}

namespace fennicks::game {

struct PlayerHooks {
  const bool* debugMode = nullptr;
  const KEngine::Camera* camera = nullptr;  // its orthographic width and height are the view
};

extern PlayerHooks playerHooks;

bool PlayerDebugMode();
float PlayerViewWidth();
float PlayerViewHeight();

}  // namespace fennicks::game
