// Models ("ClassModel"): a mesh drawn through a geometry node, its first clip
// played in a loop (optionally blending neighbouring frames), with a uniform
// scale and three rotation angles applied every frame. KBasicModel is what
// the application base binds "ClassModel" to before the world's registration
// replaces it: an object with an empty geometry node that does nothing.
#pragma once
#include "kengine/land/EntityVars.h"
#include "kengine/land/GeometryEntity.h"
#include "kengine/mesh/Mesh.h"
#include "kengine/object/KObject.h"

namespace KEngine {

class KBasicModel : public ClassObject {
 public:
  KBasicModel(Script::KClass* cls, const char* name) : ClassObject(cls, name) {}
  ~KBasicModel() override;
  // Nothing at all, children included.
  void Update(float dt) override;

  KGeometryNode node;
};

class KModel : public KGeometryEntity {
 public:
  KModel(Script::KClass* cls, const char* name);
  ~KModel() override;

  void Init() override;
  void Update(float dt) override;
  // The node's box at its frame, x and y times the scale it draws with;
  // (-20, -20)-(20, 20) without a geometry.
  void GetBounds(KVec2& min, KVec2& max) override;

  // Moves the first clip on by dt seconds and shows its frame.
  void Animate(float dt);
  // The scale the node draws with: Scale, or 1 for a static model.
  float DrawnScale() const;

  KUnknownPtr<KMesh> mesh;
  const KMeshClip* clip = nullptr;  // the mesh's first clip; the mesh keeps it
  float time = 0.0f;                // frames into the clip, in [0, frame count)

 private:
  EntityVar meshVar_, materialVar_, scaleVar_, anglesVar_, lerpVar_, speedVar_;
};

// Appends the factory of "ClassModel" for the plain model object.
void RegisterBasicModelFactory();
// Appends the factory of "ClassModel" for KModel.
void RegisterModelFactory();

}  // namespace KEngine
