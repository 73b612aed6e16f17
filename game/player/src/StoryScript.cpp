/*
 * Lets one story script at a time control the player and camera through the shared StoryControl.
 * Each script competes in its Update; the winner copies its script variables there on each of its
 * updates, and the player classes read them. Destroying the active script resets the state, which
 * leaves control open to the next script that updates.
 */
#include "game/player/StoryScript.h"

#include "ScriptMembers.h"

namespace fennicks::game {

using detail::MemberKind;

StoryControlState StoryControl;

namespace {

using Vars = ClassStoryScript::Vars;
constexpr detail::MemberSpec<Vars> kVars[] = {
    {"runOrder", MemberKind::Word, &Vars::runOrder},
    {"detachCameraOnX", MemberKind::Word, &Vars::detachCameraOnX},
    {"detachCameraOnY", MemberKind::Word, &Vars::detachCameraOnY},
    {"suppressPlayerActions", MemberKind::Word, &Vars::suppressPlayerActions},
    {"forcedPlayerActions", MemberKind::Word, &Vars::forcedPlayerActions},
    {"useCustomCameraPositionX", MemberKind::Word, &Vars::useCustomCameraPositionX},
    {"useCustomCameraPositionY", MemberKind::Word, &Vars::useCustomCameraPositionY},
    {"customCameraPositionX", MemberKind::Float, &Vars::customCameraPositionX},
    {"customCameraPositionY", MemberKind::Float, &Vars::customCameraPositionY},
    {"hideArtifactArrow", MemberKind::Word, &Vars::hideArtifactArrow},
};
detail::ClassCache storyVars{kVars};

}  // namespace

void ResetStoryControl() { StoryControl = StoryControlState{}; }

ClassStoryScript::ClassStoryScript(KEngine::Script::KClass* cls, const char* name) : KSprite(cls, name) {
  vars_ = storyVars.For(*this);
}

ClassStoryScript::~ClassStoryScript() {
  // Only the active script may reset: otherwise destroying a waiting one would take control from
  // the script that holds it.
  if (StoryControl.activeStoryScript == this) ResetStoryControl();
}

std::int32_t ClassStoryScript::RunOrder() const {
  return detail::ReadInt(detail::InstanceData(*this), vars_.runOrder);
}

void ClassStoryScript::Publish() const {
  // Without live script data d is null and the fields below read as 0 or false, so the script
  // stays active but forces and suppresses nothing.
  const std::byte* d = detail::InstanceData(*this);
  StoryControl.detachCameraOnX = detail::ReadInt(d, vars_.detachCameraOnX) != 0;
  StoryControl.detachCameraOnY = detail::ReadInt(d, vars_.detachCameraOnY) != 0;
  StoryControl.suppressPlayerActions = detail::ReadInt(d, vars_.suppressPlayerActions) != 0;
  StoryControl.forcedPlayerActions = detail::ReadInt(d, vars_.forcedPlayerActions);
  StoryControl.useCustomCameraPositionX = detail::ReadInt(d, vars_.useCustomCameraPositionX) != 0;
  StoryControl.useCustomCameraPositionY = detail::ReadInt(d, vars_.useCustomCameraPositionY) != 0;
  StoryControl.customCameraPositionX = detail::ReadFloat(d, vars_.customCameraPositionX);
  StoryControl.customCameraPositionY = detail::ReadFloat(d, vars_.customCameraPositionY);
  StoryControl.hideArtifactArrow = detail::ReadInt(d, vars_.hideArtifactArrow) != 0;
}

// The lowest run order wins: with 5 active, a script with 3 takes over, while another 5 waits,
// since a tie keeps the current one. An absent runOrder reads as 0. Publishing straight after
// taking over replaces the previous script's settings in the same step.
void ClassStoryScript::Update(float dt) {
  ClassStoryScript* active = StoryControl.activeStoryScript;
  if (active == this) {
    Publish();
  } else if (active == nullptr || RunOrder() < active->RunOrder()) {
    StoryControl.activeStoryScript = this;
    Publish();
  }
  KSprite::Update(dt);
}

}  // namespace fennicks::game
