// The camera that follows the hero, the world bounds and rocket band it stays
// in, and the background fitted to the view.
#include <algorithm>
#include <cmath>

#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/core/Video.h"
#include "game/level/Level.h"
#include "game/level/WorldFrame.h"
#include "game/player/Player.h"
#include "game/player/StoryScript.h"
#include "kengine/sprite/Sprite.h"

namespace fennicks::game {

namespace {

constexpr float kFollowRate = 4.0f;
constexpr float kMinStep = 0.001f;
constexpr std::int32_t kRocketCharacter = 4;

void Follow(float& at, float target, float dt) {
  if (std::fabs(target - at) > kMinStep) at += (target - at) * kFollowRate * dt;
}

// Minimum first, then maximum: a world narrower than the view ends with its
// maximum edge at the view's edge.
void Clamp(float& at, float half, float lo, float hi) {
  if (at - half < lo) at = lo + half;
  if (at + half > hi) at = hi - half;
}

}  // namespace

void UpdateCamera(float dt) {
  KEngine::KVec3& pos = camera.position;
  auto* player = hero.IsAlive() ? dynamic_cast<ClassPlayer*>(hero.Get()) : nullptr;
  if (player != nullptr) {
    const KEngine::KVec3& drawn = player->quadNode.position;
    if (StoryControl.useCustomCameraPositionX)
      Follow(pos.x, StoryControl.customCameraPositionX, dt);
    else if (!StoryControl.detachCameraOnX)
      Follow(pos.x, drawn.x + player->camOffsetX, dt);

    if (StoryControl.useCustomCameraPositionY) {
      Follow(pos.y, StoryControl.customCameraPositionY, dt);
    } else if (!StoryControl.detachCameraOnY) {
      const float d = drawn.y + player->camOffsetY - pos.y;
      if (std::fabs(d) > player->camDeadZoneY) pos.y += d * kFollowRate * dt;
    }
  }

  const float hw = camera.orthoWidth / 2.0f;
  const float hh = camera.orthoHeight / 2.0f;
  Clamp(pos.x, hw, worldMin.x, worldMax.x);
  Clamp(pos.y, hh, worldMin.y, worldMax.y);

  if (gameSession.character == kRocketCharacter) {
    const float top = gameSession.bandMax + 100.0f;
    if (pos.y + hh > top) pos.y = top - hh;
    const float margin = currentProfile != nullptr && currentProfile->width == 1024 ? 70.0f : 100.0f;
    if (pos.y - hh < gameSession.bandMin - margin) pos.y = gameSession.bandMin - margin + hh;
  }
  KEngine::parallaxOrigin = pos;
}

void FitBackground() {
  auto* bg = background.IsAlive() ? background.Get() : nullptr;
  if (bg == nullptr) return;
  auto* sprite = dynamic_cast<KEngine::KSprite*>(bg);
  float* at = bg->Position();
  at[0] = 0.0f;
  at[1] = 0.0f;
  if (sprite != nullptr) sprite->SetScale(1.0f);
  bg->Update(0.01f);
  if (!background.IsAlive()) return;

  KEngine::KVec2 lo, hi;
  bg->GetBounds(lo, hi);
  const float hw = camera.orthoWidth / 2.0f;
  const float hh = camera.orthoHeight / 2.0f;
  if (hi.x >= hw && hi.y >= hh) return;
  // The background is taken as symmetric about its origin; a corner at or
  // below zero cannot be scaled to cover anything.
  if (hi.x <= 0.0f || hi.y <= 0.0f) return;
  const float s = std::max((hw + 4.0f) / hi.x, (hh + 4.0f) / hi.y);
  if (sprite != nullptr) sprite->SetScale(s);
  bg->Update(0.01f);
}

}  // namespace fennicks::game
