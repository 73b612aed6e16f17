// "ClassHorizontalRope": a rope between two points along which a body hangs
// and slides. The rope's script says where the body is ("bodyPos") and
// whether it hangs (natives 410 and 411); the rope sags under it on a damped
// spring, bends into two straight runs through the body and tells the script
// where the body is in the world ("bodyXY").
#pragma once
#include <cstdint>
#include <vector>

#include "game/objects/GeometrySprite.h"
#include "game/objects/ObjectVar.h"

namespace fennicks::game {

class ClassHorizontalRope : public GeometrySprite<ClassLadder> {
 public:
  ClassHorizontalRope(KEngine::Script::KClass* cls, const char* name);
  ~ClassHorizontalRope() override;

  void Init() override;
  void Update(float dt) override;
  // The ends' box grown by 30; the sag is not included.
  void GetBounds(KEngine::KVec2& min, KEngine::KVec2& max) override;

  // Native 410: hangs the body at the rope point below world x, unsagged.
  void PlaceBody(float x);
  // Native 411.
  void DetachBody() { bodyAttached = false; }
  void Simulate(float dt);

  float textureWidth = 0.0f;
  float textureHeight = 0.0f;  // the band's width
  KEngine::KVec2 ropeStart;    // left end, local
  KEngine::KVec2 ropeEnd;      // right end, local
  float ropeLength = 0.0f;     // at least 40
  std::uint32_t segmentCount = 0;
  std::vector<KEngine::KVec2> points;  // segmentCount + 1; empty while unbuilt
  bool bodyAttached = false;
  float sag = 0.0f;  // of the body point, up positive
  float sagSpeed = 0.0f;

 private:
  void BuildGeometry();
  KEngine::KVec2 Vertex(std::uint32_t i) const;
  void UpdateGeometry();

  ObjectVar wayPoints_, material_, length_, bodyPos_, bodyXY_, ready_;
};

}  // namespace fennicks::game
