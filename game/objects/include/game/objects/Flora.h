// "ClassFlora": a plant drawn as one picture on a mesh of two columns and
// three rows; the top row sways sideways with a sine of time, the middle row
// (where the swaying part ends) and the bottom row stay.
#pragma once

#include "game/objects/GeometrySprite.h"
#include "game/objects/ObjectVar.h"

namespace fennicks::game {

class ClassFlora : public GeometrySprite<KEngine::KSprite> {
 public:
  ClassFlora(KEngine::Script::KClass* cls, const char* name);
  ~ClassFlora() override;

  void Init() override;
  void Update(float dt) override;
  // The picture's rectangle; the sway is not included.
  void GetBounds(KEngine::KVec2& min, KEngine::KVec2& max) override;

  float textureWidth = 0.0f;   // the material's width times "Scale"
  float textureHeight = 0.0f;  // its height times "Scale"
  float swingClock = 0.0f;     // seconds of swaying, from a random phase

 private:
  void BuildGeometry();
  // Rows at the current swingClock; positions only unless `full`.
  void WriteMesh(bool full);

  ObjectVar material_, swingPart_, swingAmplitude_, swingFrequency_;
};

}  // namespace fennicks::game
