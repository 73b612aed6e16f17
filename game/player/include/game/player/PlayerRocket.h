// ClassPlayerRocket, the native class of "ClassPlayerRocket": the hero of the
// rocket levels. It flies forward on its own, is steered up and down within
// the level's flight band and back and forth within the view, speeds up while
// Jump is held, and trails seven fading copies of its picture. Its script
// sees "fAccelerationFactor" and steers the flight through "bSpectator",
// "bStopCamera" and "movingSpeedModifier".
#pragma once
#include <cstdint>

#include "game/player/Player.h"
#include "kengine/core/Vector.h"
#include "kengine/render/RenderNode.h"

namespace fennicks::game {

inline constexpr int kTrailNodeCount = 7;

// Mouse movement in world units not yet turned into velocity: the HUD adds
// to it, the rocket uses it up.
extern KEngine::KVec2 rocketMouseImpulse;

class ClassPlayerRocket : public ClassPlayer {
 public:
  ClassPlayerRocket(KEngine::Script::KClass* cls, const char* name);
  ~ClassPlayerRocket() override;

  void Init() override;
  void Update(float dt) override;
  void Show() override;
  void Hide() override;
  void CollectRenderItems(KEngine::RenderLayers* layers) override;

  float flightSpeed = 100.0f;
  float acceleration = 1.0f;
  float verticalSpeed = 0.0f;
  float horizontalSpeed = 0.0f;
  KEngine::KQuadNode trailNodes[kTrailNodeCount];

  struct Members {
    std::int32_t levelMin = -1, levelMax = -1, spectator = -1, movingSpeedModifier = -1,
                 accelerationFactor = -1, stopCamera = -1, hidden = -1;
  };

 private:
  void Fly(float dt);
  void Spectate(float dt);
  void PlaceTrail(float dt);

  Members members_;
};

}  // namespace fennicks::game
