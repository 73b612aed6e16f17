// "ClassVertLadder": an upright ladder between two heights, drawn from a
// texture of four pieces stacked in whole pieces. Built once at Init.
#pragma once
#include <cstdint>

#include "game/objects/GeometrySprite.h"
#include "game/objects/ObjectVar.h"

namespace fennicks::game {

class ClassVertLadder : public GeometrySprite<ClassLadder> {
 public:
  ClassVertLadder(KEngine::Script::KClass* cls, const char* name);
  ~ClassVertLadder() override;

  void Init() override;
  // The ladder's own height and the texture's width, without the half pieces
  // drawn past its ends.
  void GetBounds(KEngine::KVec2& min, KEngine::KVec2& max) override;

  float textureWidth = 0.0f;
  float textureHeight = 0.0f;
  float ladderBottom = 0.0f;
  float ladderHeight = 0.0f;
  std::uint32_t pieceCount = 0;  // n; the mesh has n + 1 quads; 0 while unbuilt

 private:
  void BuildGeometry();

  ObjectVar material_, wayPoints_, ready_;
};

}  // namespace fennicks::game
