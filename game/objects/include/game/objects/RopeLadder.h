// "ClassRopeLadder": a ladder of rope hanging from its position (the pivot)
// that the hero grabs, climbs and swings on. Its script grabs and lets go
// (natives 400-402) and climbs by changing "pendulumR"; the part above the
// grab point swings as a rigid pendulum pushed by "swingForce", the rest
// follows as a damped chain, and "pendulumXY" tells the script where the
// grab point is in the world.
#pragma once
#include <cstdint>
#include <vector>

#include "game/objects/GeometrySprite.h"
#include "game/objects/ObjectVar.h"

namespace fennicks::game {

struct ChainPoint {
  KEngine::KVec2 position;  // local, from the pivot
  KEngine::KVec2 velocity;
};

class ClassRopeLadder : public GeometrySprite<ClassLadder> {
 public:
  ClassRopeLadder(KEngine::Script::KClass* cls, const char* name);
  ~ClassRopeLadder() override;

  void Init() override;
  void Update(float dt) override;
  // The pivot and every chain point, grown by 30.
  void GetBounds(KEngine::KVec2& min, KEngine::KVec2& max) override;

  // Native 400: the hero takes the ladder at the height of `point` with its
  // horizontal speed.
  void GrabAt(KEngine::KVec2 point, float speed);
  // Native 401.
  void Release() { grabbed = false; }
  // Native 402: halves and turns the swing while it moves away from the vertical.
  void DampSwing();
  void Simulate(float dt);

  float textureWidth = 0.0f;
  float textureHeight = 0.0f;  // the ladder's width
  std::uint32_t segmentCount = 0;     // pieces, each a quarter of the texture
  std::uint32_t pointsPerSegment = 0;
  std::uint32_t pointCount = 0;       // 0: the ladder was not built
  float spacing = 0.0f;
  std::vector<ChainPoint> points;
  bool grabbed = false;
  float swingSpeed = 0.0f;  // radians per scaled second
  float swingAngle = 0.0f;  // from hanging straight down, positive towards +x

 private:
  void BuildGeometry();
  // Node k of the chain: the pivot for 0, else point k - 1.
  KEngine::KVec2 Node(std::uint32_t k) const;
  void WritePositions(bool withTexture);

  std::vector<KEngine::KVec2> miters_;  // per node, rewritten with the positions
  ObjectVar wayPoints_, material_, length_, pendulumR_, pendulumXY_, swingForce_, ready_;
};

}  // namespace fennicks::game
