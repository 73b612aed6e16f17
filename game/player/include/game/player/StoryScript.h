// Story scripts: level objects whose scripts run the story moments of a level.
// The one in control (the lowest "runOrder" that has updated) publishes its
// camera and control settings every frame in StoryControl, which the camera,
// the heroes and the HUD read.
#pragma once
#include <cstdint>

#include "kengine/sprite/Sprite.h"

namespace fennicks::game {

class ClassStoryScript;

struct StoryControlState {
  ClassStoryScript* activeStoryScript = nullptr;  // not counted: it resets this in its destructor
  bool detachCameraOnX = false;
  bool detachCameraOnY = false;
  bool suppressPlayerActions = false;
  std::int32_t forcedPlayerActions = 0;
  bool useCustomCameraPositionX = false;
  bool useCustomCameraPositionY = false;
  bool hideArtifactArrow = false;
  float customCameraPositionX = 0.0f;
  float customCameraPositionY = 0.0f;
};

extern StoryControlState StoryControl;

class ClassStoryScript : public KEngine::KSprite {
 public:
  ClassStoryScript(KEngine::Script::KClass* cls, const char* name);
  // Ends the control when this script holds it.
  ~ClassStoryScript() override;

  void Update(float dt) override;

  struct Vars {
    std::int32_t runOrder = -1, detachCameraOnX = -1, detachCameraOnY = -1, suppressPlayerActions = -1,
                 forcedPlayerActions = -1, useCustomCameraPositionX = -1, useCustomCameraPositionY = -1,
                 customCameraPositionX = -1, customCameraPositionY = -1, hideArtifactArrow = -1;
  };

  std::int32_t RunOrder() const;

 private:
  void Publish() const;
  Vars vars_;
};

// No script in control; every setting cleared.
void ResetStoryControl();

}  // namespace fennicks::game
