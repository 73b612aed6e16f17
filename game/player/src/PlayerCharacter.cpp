/*
 * Turns controls, script variables and a surface walker into the movement, camera offset and
 * ground shadow of the walking player character. Update first settles the frame's action mask,
 * then eases the camera and places the shadow, and ends in ClassPlayer::Update, which so runs with
 * the new actions already set. WalkerStep, RestoreWalker and PlaceWalker change the walker and end
 * in PublishWalker, which keeps the script's copy in step. SteerTowards only records a direction,
 * which ReadControls uses on a later call.
 */
#include "game/player/PlayerCharacter.h"

#include "CoreLinks.h"
#include "ScriptMembers.h"
#include "game/player/PlayerHooks.h"
#include "game/player/StoryScript.h"
#include "kengine/material/KMaterial.h"
#include "kengine/render/RenderLayers.h"

namespace fennicks::game {

using detail::MemberKind;
using KEngine::KSurfaceWalker;

// One slot shared by all characters, so a saved walker outlives the object that saved it. A new
// save overwrites the last one.
KSurfaceWalker savedWalker;

namespace {

using Members = ClassPlayerCharacter::Members;
constexpr detail::MemberSpec<Members> kMembers[] = {
    {"bDucking", MemberKind::Word, &Members::ducking},
    {"bWalker", MemberKind::Word, &Members::walkerFlag},
    {"vWalkerPosition", MemberKind::Vec2, &Members::walkerPosition},
    {"bvMin", MemberKind::Vec2, &Members::bvMin},
    {"bvMax", MemberKind::Vec2, &Members::bvMax},
};
detail::ClassCache characterMembers{kMembers};

// How far below the point 5 units above the walker the shadow probe looks.
constexpr float kProbeLift = 5.0f;
// Measured from the lifted point, so the probe reaches 245 units below the walker itself.
constexpr float kProbeDrop = 250.0f;

}  // namespace

ClassPlayerCharacter::ClassPlayerCharacter(KEngine::Script::KClass* cls, const char* name) : ClassPlayer(cls, name) {
  members_ = characterMembers.For(*this);
}

// The nodes are members: they leave their render lists as they go, before
// the player part.
ClassPlayerCharacter::~ClassPlayerCharacter() = default;

void ClassPlayerCharacter::Init() {
  shadowNode.SetMaterial(KEngine::KMaterial::GetMaterial(kShadowMaterial));
  // Without a live material the corners stay as they were. The halves are whole numbers: a width
  // of 65 gives corners from -32 to 32.
  if (KEngine::RenderMaterial* m = shadowNode.material.Alive()) {
    const std::uint32_t hw = m->GetWidth() >> 1, hh = m->GetHeight() >> 1;
    // The cast comes before the minus: hw is unsigned, and negating it first would wrap to a huge
    // positive number.
    shadowNode.corners[0] = -static_cast<float>(hw);
    shadowNode.corners[1] = -static_cast<float>(hh);
    shadowNode.corners[2] = static_cast<float>(hw);
    shadowNode.corners[3] = static_cast<float>(hh);
  }
  KSprite::Init();
}

void ClassPlayerCharacter::AddToScene(KEngine::KSceneTree* root) {
  KSprite::AddToScene(root);  // inserts, then runs "OnSpawn"
  if (!PlayerDebugMode()) return;
  debugCross.SetSegmentCount(2);
  debugCross.SetSegment(0, {-10, -10, 0}, {10, 10, 0}, 1, 0, 0, 1);
  debugCross.SetSegment(1, {10, -10, 0}, {-10, 10, 0}, 1, 0, 0, 1);
}

void ClassPlayerCharacter::CollectRenderItems(KEngine::RenderLayers* layers) {
  KSprite::CollectRenderItems(layers);
  layers->lists[KEngine::RenderLayers::kQuadLayer].PushFront(&shadowNode);
  if (PlayerDebugMode()) layers->lists[KEngine::RenderLayers::kLineLayer].PushFront(&debugCross);
}

bool ClassPlayerCharacter::Ducking() const { return detail::ReadInt(ScriptData(), members_.ducking) != 0; }

// Builds the mask from the story script's forced actions, which apply even when the player's own
// input is suppressed or a life is lost. Opposite keys held together cancel out and also keep
// steering out of that axis: left and right held with steerX at 1 give no horizontal action.
void ClassPlayerCharacter::ReadControls() {
  std::int32_t actions = StoryControl.forcedPlayerActions;
  actionMap.Update();
  if (!StoryControl.suppressPlayerActions && !detail::LifeLost()) {
    const auto active = [this](std::int32_t id) { return actionMap.IsActive(id); };
    if (active(kActionJump)) actions |= kActionJump;
    if (active(kActionAttack)) actions |= kActionAttack;
    const bool left = active(kActionLeft), right = active(kActionRight);
    if (left && !right) {
      actions |= kActionLeft;
    } else if (right && !left) {
      actions |= kActionRight;
    } else if (!left && !right) {
      if (steerX < 0) actions |= kActionLeft;
      if (steerX > 0) actions |= kActionRight;
    }
    const bool up = active(kActionUp), down = active(kActionDown);
    if (up && !down) {
      actions |= kActionUp;
    } else if (down && !up) {
      actions |= kActionDown;
    } else if (!up && !down) {
      // The extra bit tells a vertical action that came from steering from one that came from a
      // key.
      if (steerY > 0) actions |= kActionUp | kSteeredVertically;
      if (steerY < 0) actions |= kActionDown | kSteeredVertically;
    }
  }
  HandleDebugActions(actions);
  SetActions(actions);
}

void ClassPlayerCharacter::Update(float dt) {
  ReadControls();
  const float target = Ducking() ? -100.0f : 0.0f;
  // Closes a share of 5 x dt of the gap: at dt 0.02 ducking moves the offset from 0 to -10, then
  // to -19.
  camOffsetY += (target - camOffsetY) * dt * 5.0f;
  if (PlayerDebugMode()) debugCross.SetPosition({walker.x, walker.y, 0.0f});

  // A scratch walker does the probing, so the character's own walker is not moved.
  shadowProbe = KSurfaceWalker{};
  shadowProbe.x = walker.x;
  // Starting above the walker puts a surface at the walker's own height in the probe's path.
  shadowProbe.y = walker.y + kProbeLift;
  KSurfaceWalker::MoveInAir(shadowProbe, {0.0f, -kProbeDrop});
  const float d = walker.y - shadowProbe.y;
  // Full strength up to a distance of 100, then fading evenly: 175 gives 0.5. The two tests below
  // hold the ends, as the formula alone gives about 1.67 at distance 0.
  float alpha = 1.0f - (d - 100.0f) / 150.0f;
  if (d < 100.0f) alpha = 1.0f;
  if (d > 250.0f) alpha = 0.0f;
  shadowNode.color[3] = alpha;
  shadowNode.SetPosition({shadowProbe.x, shadowProbe.y, quadNode.position.z});

  ClassPlayer::Update(dt);
}

void ClassPlayerCharacter::SteerTowards(const float point[2]) {
  // The limits are chosen from the old steering before it is cleared, so steering starts late and
  // stops late. With dx at 100, a character already steering sideways goes on, while an idle one
  // stays still until dx passes 130.
  const float tx = steerX != 0 ? 80.0f : 130.0f;
  const float ty = steerY != 0 ? 100.0f : 150.0f;
  steerX = 0;
  steerY = 0;
  const float* p = Position();
  const float dx = point[0] - p[0];
  if (dx > tx) {
    steerX = 1;
    // Sideways steering comes first: height is looked at only once the point is within the
    // horizontal limit.
    return;
  }
  if (dx < -tx) {
    steerX = -1;
    return;
  }
  const std::byte* data = ScriptData();
  // The two y values are relative to the position: 0 and 120 put the compared height 60 above it.
  const float middle = (detail::ReadVec2(data, members_.bvMin).y + detail::ReadVec2(data, members_.bvMax).y) * 0.5f;
  const float dy = point[1] - (p[1] + middle);
  if (dy > ty) steerY = 1;
  if (dy < -ty) steerY = -1;
}

void ClassPlayerCharacter::PublishWalker() {
  std::byte* data = ScriptData();
  detail::WriteInt(data, members_.walkerFlag, walker.onSurface ? 1 : 0);
  detail::WriteVec2(data, members_.walkerPosition, {walker.x, walker.y});
}

void ClassPlayerCharacter::WalkerStep(float dx, float dy) {
  if (walker.onSurface) {
    // On a surface only dx counts; dy is used in the air alone.
    KSurfaceWalker::MoveAlong(walker, dx);
  } else {
    KSurfaceWalker::MoveInAir(walker, {dx, dy});
  }
  PublishWalker();
}

void ClassPlayerCharacter::SaveWalker() const { savedWalker = walker; }

void ClassPlayerCharacter::RestoreWalker() {
  walker = savedWalker;
  PublishWalker();
}

void ClassPlayerCharacter::PlaceWalker(float x, float y) {
  // Must be cleared, or the next WalkerStep would move along a surface instead of through the air
  // from the new point.
  walker.onSurface = 0;
  walker.x = x;
  walker.y = y;
  PublishWalker();
}

}  // namespace fennicks::game
