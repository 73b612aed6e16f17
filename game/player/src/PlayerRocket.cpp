/*
 * Flies the rocket through a level, or moves it freely as a spectator, and draws a fading trail
 * behind it. Update polls the controls, runs Fly or Spectate, lets debug actions and
 * ClassPlayer::Update follow, and places the trail last. Fly keeps its speeds between frames and
 * reads its limits from script variables. Keys take precedence over the mouse movement pending in
 * rocketMouseImpulse.
 */
#include "game/player/PlayerRocket.h"

#include <cmath>

#include "CoreLinks.h"
#include "ScriptMembers.h"
#include "game/player/PlayerHooks.h"
#include "game/player/StoryScript.h"
#include "kengine/render/RenderLayers.h"

namespace fennicks::game {

using detail::MemberKind;

// Pending mouse movement, shared by all rockets. An axis is drained only while the rocket can be
// steered and no key for that axis is active.
KEngine::KVec2 rocketMouseImpulse;

namespace {

using Members = ClassPlayerRocket::Members;
constexpr detail::MemberSpec<Members> kMembers[] = {
    {"LevelMin", MemberKind::Vec2, &Members::levelMin},
    {"LevelMax", MemberKind::Vec2, &Members::levelMax},
    {"bSpectator", MemberKind::Word, &Members::spectator},
    {"movingSpeedModifier", MemberKind::Float, &Members::movingSpeedModifier},
    {"fAccelerationFactor", MemberKind::Float, &Members::accelerationFactor},
    {"bStopCamera", MemberKind::Word, &Members::stopCamera},
    {"bHidden", MemberKind::Word, &Members::hidden},
};
detail::ClassCache rocketMembers{kMembers};

constexpr float kMaxAcceleration = 3.0f;
constexpr float kSpectatorSpeed = 300.0f;

// Turns the pending mouse movement p into speed: the step p x dt x 100 is
// added whole, even when it is larger than what was pending (from 100
// frames per second down), so the gain depends on the frame rate.
void TakeMouse(float& speed, float& p, float dt) {
  // A remainder this small counts as spent, and the speed dies away instead.
  if (std::fabs(p) <= 0.001f) {
    speed -= speed * dt * 10.0f;
    return;
  }
  const float step = p * dt * 100.0f;
  // With p at 10 and dt at 0.005 the step is 5 and 5 stay pending. At dt 0.02 the step is 20, and
  // subtracting it would leave -10, which would push the rocket back on the next frame.
  if (std::fabs(step) <= std::fabs(p)) {
    p -= step;
  } else {
    p = 0.0f;
  }
  speed += step;
}

// At dt 0.02 a fifth of the speed goes: 100 becomes 80.
void Damp(float& speed, float dt) { speed -= speed * dt * 10.0f; }

void Clamp(float& speed, float limit) {
  if (speed > limit) speed = limit;
  if (speed < -limit) speed = -limit;
}

}  // namespace

ClassPlayerRocket::ClassPlayerRocket(KEngine::Script::KClass* cls, const char* name) : ClassPlayer(cls, name) {
  members_ = rocketMembers.For(*this);
}

ClassPlayerRocket::~ClassPlayerRocket() = default;

void ClassPlayerRocket::Init() {
  KSprite::Init();
  // PlaceTrail takes each node's direction from its last position, so the nodes need a sensible
  // start.
  for (KEngine::KQuadNode& node : trailNodes) node.SetPosition(quadNode.position);
  camOffsetY = 0.0f;
  camOffsetX = 350.0f;
  flightSpeed = detail::CurrentLevelFacts().flightSpeedMultiplier * 100.0f;
  acceleration = 1.0f;
  detail::WriteFloat(ScriptData(), members_.accelerationFactor, 1.0f);
  rocketMouseImpulse = {};
  verticalSpeed = 0.0f;
  horizontalSpeed = 0.0f;
}

void ClassPlayerRocket::Show() {
  KSprite::Show();
  for (KEngine::KQuadNode& node : trailNodes) node.Show();
}

void ClassPlayerRocket::Hide() {
  KSprite::Hide();
  for (KEngine::KQuadNode& node : trailNodes) node.Hide();
}

void ClassPlayerRocket::CollectRenderItems(KEngine::RenderLayers* layers) {
  KSprite::CollectRenderItems(layers);
  // This is the object's own flag, not the script's bHidden, which PlaceTrail applies to the
  // nodes.
  if (hidden) return;
  for (KEngine::KQuadNode& node : trailNodes) layers->lists[KEngine::RenderLayers::kQuadLayer].PushFront(&node);
}

void ClassPlayerRocket::Fly(float dt) {
  std::byte* data = ScriptData();
  float* position = Position();
  // A rocket that has lost a life flies on into nothing: not into the goal.
  const bool stopCamera = detail::ReadInt(data, members_.stopCamera) != 0 || detail::LifeLost();
  const bool steering = !stopCamera && !StoryControl.suppressPlayerActions;

  if (!stopCamera && !StoryControl.detachCameraOnX) position[0] += acceleration * flightSpeed * dt;
  camDeadZoneY = PlayerViewHeight() * 0.5f - 100.0f;

  if (actionMap.IsActive(kActionJump) && steering) {
    // Rises by a share of the remaining gap, so it slows near the maximum. Without thrust it falls
    // evenly, from 3 to 1 in two thirds of a second.
    acceleration += (kMaxAcceleration - acceleration) * dt * 3.0f;
    if (acceleration > kMaxAcceleration) acceleration = kMaxAcceleration;
  } else {
    acceleration -= dt * 3.0f;
    if (acceleration < 1.0f) acceleration = 1.0f;
  }
  detail::WriteFloat(data, members_.accelerationFactor, acceleration);

  const float o = camOffsetX;
  const float modifier = detail::ReadFloat(data, members_.movingSpeedModifier);
  // With a modifier of 1 and dt 0.02 a key adds 40 per frame, reaching the limit of 400 from rest
  // in ten frames. A modifier of 0, also what an absent variable reads as, makes the limit 0 and
  // stops all steering.
  const float impulse = modifier * 2000.0f * dt;
  const float limit = modifier * 400.0f;

  if (!steering) {
    Damp(verticalSpeed, dt);
  } else if (actionMap.IsActive(kActionUp)) {
    verticalSpeed += impulse;
  } else if (actionMap.IsActive(kActionDown)) {
    verticalSpeed -= impulse;
  } else {
    TakeMouse(verticalSpeed, rocketMouseImpulse.y, dt);
  }
  Clamp(verticalSpeed, limit);
  position[1] += dt * verticalSpeed;
  // While the story script suppresses the player's actions the level bounds do not hold the
  // rocket.
  if (!StoryControl.suppressPlayerActions) {
    const float top = detail::ReadVec2(data, members_.levelMax).y;
    const float bottom = detail::ReadVec2(data, members_.levelMin).y;
    if (position[1] > top) position[1] = top;
    if (position[1] < bottom) position[1] = bottom;
  }

  if (!steering) {
    Damp(horizontalSpeed, dt);
  } else if (actionMap.IsActive(kActionLeft)) {
    horizontalSpeed -= impulse;
  } else if (actionMap.IsActive(kActionRight)) {
    horizontalSpeed += impulse;
  } else {
    TakeMouse(horizontalSpeed, rocketMouseImpulse.x, dt);
  }
  Clamp(horizontalSpeed, limit);

  const float halfW = PlayerViewWidth() * 0.5f;
  camOffsetX -= dt * horizontalSpeed;
  // With a view 800 wide the offset stays between -200 and 350, so the 350 set by Init is already
  // the upper end. Clearing the speed lets opposite input act at once.
  if (camOffsetX > halfW - 50.0f) {
    camOffsetX = halfW - 50.0f;
    horizontalSpeed = 0.0f;
  }
  if (camOffsetX < 200.0f - halfW) {
    camOffsetX = 200.0f - halfW;
    horizontalSpeed = 0.0f;
  }
  // The rocket moves by the opposite of the offset's change, so their sum stays the same: 350 to
  // 348 moves it 2 forward. Sideways steering thus shifts the rocket within the view, not the view
  // itself.
  position[0] -= camOffsetX - o;
}

void ClassPlayerRocket::Spectate(float dt) {
  const float s = kSpectatorSpeed * dt;
  camOffsetX = 0.0f;
  camOffsetY = 0.0f;
  float* position = Position();
  // Each key is tested on its own, so opposite keys cancel out. No level bounds apply here.
  if (actionMap.IsActive(kActionLeft)) position[0] -= s;
  if (actionMap.IsActive(kActionRight)) position[0] += s;
  if (actionMap.IsActive(kActionUp)) position[1] += s;
  if (actionMap.IsActive(kActionDown)) position[1] -= s;
}

void ClassPlayerRocket::Update(float dt) {
  actionMap.Update();
  std::int32_t actions = 0;
  // Cleared first; the debug actions are merged in further down with whatever was set in between.
  SetActions(0);
  if (detail::ReadInt(ScriptData(), members_.spectator) == 0) {
    Fly(dt);
  } else {
    Spectate(dt);
  }
  HandleDebugActions(actions);
  if (actions != 0) SetActions(Actions() | actions);
  ClassPlayer::Update(dt);
  // Runs last, so the trail follows the position and look the rocket has after its update.
  PlaceTrail(dt);
}

// Each node lags k units behind the one before it (the first behind the
// rocket), in the direction where it was, the frame's forward flight taken
// out; the alphas halve from node to node.
void ClassPlayerRocket::PlaceTrail(float dt) {
  const float* c = quadNode.color;
  float alpha = c[3];
  KEngine::KVec3 p = quadNode.position;
  // Zero at acceleration 1, which puts every node on the rocket; at 3 the spacing is about 14.3
  // units.
  const float k = (acceleration - 1.0f) * 50.0f / 7.0f;
  const bool hide = detail::ReadInt(ScriptData(), members_.hidden) != 0;
  for (KEngine::KQuadNode& node : trailNodes) {
    if (hide) {
      node.Hide();
    } else {
      node.Show();
    }
    // node.position is still last frame's place, while p is already the new place of the node
    // ahead.
    KEngine::KVec3 d{node.position.x - p.x, node.position.y - p.y, node.position.z - p.z};
    d.x -= flightSpeed * dt;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A node on the point with no forward flight has no direction: it stays there.
    if (length > 0.0f) p = {p.x + k * d.x / length, p.y + k * d.y / length, p.z + k * d.z / length};
    node.SetPosition(p);
    // Shape, rotation, material and texture part are copied each frame, so the trail keeps up when
    // the rocket's change.
    std::copy(std::begin(quadNode.corners), std::end(quadNode.corners), node.corners);
    node.SetRotation(quadNode.rotation);
    node.SetMaterial(quadNode.material);
    std::copy(std::begin(quadNode.texRect), std::end(quadNode.texRect), node.texRect);
    alpha *= 0.5f;
    node.color[0] = c[0];
    node.color[1] = c[1];
    node.color[2] = c[2];
    node.color[3] = alpha;
  }
}

}  // namespace fennicks::game
