// The scene settings the game hands the device with every frame. The engine
// neither reads nor writes them; the plug-in decides what each one does.
#pragma once

namespace KEngine {

struct RenderSettings {
  bool fog = true;                                  // distance fog over the scene
  float clearColor[4] = {0.5f, 0.5f, 0.5f, 1.0f};   // what the frame starts as (r, g, b, a)
  float fogColor[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  float ambientColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float lightDirection[3] = {0.0f, 0.0f, -1.0f};
};

}  // namespace KEngine
