#include "game/player/StoryScript.h"

#include "ScriptMembers.h"

namespace fennicks::game {

using detail::VarKind;

StoryControlState StoryControl;

namespace {

detail::ClassCache<ClassStoryScript::Vars> storyVars;

ClassStoryScript::Vars LocateStoryVars(const KEngine::Script::KClass& cls, std::uint32_t size) {
  ClassStoryScript::Vars v;
  auto word = [&](const char* name) { return detail::LocateVar(cls, size, name, VarKind::Word); };
  v.runOrder = word("runOrder");
  v.detachCameraOnX = word("detachCameraOnX");
  v.detachCameraOnY = word("detachCameraOnY");
  v.suppressPlayerActions = word("suppressPlayerActions");
  v.forcedPlayerActions = word("forcedPlayerActions");
  v.useCustomCameraPositionX = word("useCustomCameraPositionX");
  v.useCustomCameraPositionY = word("useCustomCameraPositionY");
  v.customCameraPositionX = detail::LocateVar(cls, size, "customCameraPositionX", VarKind::Float);
  v.customCameraPositionY = detail::LocateVar(cls, size, "customCameraPositionY", VarKind::Float);
  v.hideArtifactArrow = word("hideArtifactArrow");
  return v;
}

}  // namespace

void ResetStoryControl() { StoryControl = StoryControlState{}; }

void ForgetStoryScriptProgram() { storyVars.Forget(); }

ClassStoryScript::ClassStoryScript(KEngine::Script::KClass* cls, const char* name) : KSprite(cls, name) {
  vars_ = storyVars.For(*this, LocateStoryVars);
}

ClassStoryScript::~ClassStoryScript() {
  if (StoryControl.activeStoryScript == this) ResetStoryControl();
}

std::int32_t ClassStoryScript::RunOrder() const {
  return detail::ReadInt(detail::InstanceData(*this), vars_.runOrder);
}

void ClassStoryScript::Publish() const {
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
