// ClassPlayerCharacter, the native class of "ClassPlayerCharacter": the
// walking hero. Its script moves it; native code turns the keys, the story
// script and the mouse steering into the "Actions" bits, keeps the hero's
// surface walker and moves it on the script's request (natives 300-306),
// eases the camera down while the hero ducks, drops a ground shadow and,
// under -debug, draws a cross at the walker.
#pragma once
#include <cstdint>

#include "game/player/Player.h"
#include "kengine/collision/CollisionWorld.h"
#include "kengine/render/RenderNode.h"

namespace fennicks::game {

inline constexpr const char* kShadowMaterial = "Data\\Gfx\\Player\\shadow.tga";

class ClassPlayerCharacter : public ClassPlayer {
 public:
  ClassPlayerCharacter(KEngine::Script::KClass* cls, const char* name);
  ~ClassPlayerCharacter() override;

  void Init() override;
  void Update(float dt) override;
  void AddToScene(KEngine::KSceneTree* root) override;
  void CollectRenderItems(KEngine::RenderLayers* layers) override;
  // Steering with hysteresis: a point must pass 130 (x) or 150 (y) units to
  // start steering and come back within 80 or 100 to stop it.
  void SteerTowards(const float point[2]) override;

  // The "Actions" bits of this frame from the keys, the story script, the
  // mouse steering and the debug keys.
  void ReadControls();
  // "bWalker" and "vWalkerPosition" from the walker.
  void PublishWalker();

  // The walker natives' work.
  void WalkerStep(float dx, float dy);
  void SaveWalker() const;
  void RestoreWalker();
  void PlaceWalker(float x, float y);

  bool Ducking() const;

  KEngine::KLineNode debugCross;
  KEngine::KSurfaceWalker walker;
  KEngine::KSurfaceWalker shadowProbe;
  KEngine::KQuadNode shadowNode;

  struct Members {
    std::int32_t ducking = -1, walkerFlag = -1, walkerPosition = -1, bvMin = -1, bvMax = -1;
  };

 private:
  Members members_;
};

// The one walker save slot of native 301, shared by every player character.
extern KEngine::KSurfaceWalker savedWalker;

}  // namespace fennicks::game
