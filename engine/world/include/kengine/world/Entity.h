// Entities: objects of the object tree with a place in the world, a position
// in the level plane with a depth, an optional parent entity they move with,
// a script thread that runs while they are active, a colour and a place in the
// scene quadtree. KEntity is the native class of "ClassEntity".
#pragma once
#include <cstdint>

#include "kengine/core/KList.h"
#include "kengine/core/Vector.h"
#include "kengine/world/SceneObject.h"

namespace KEngine {

struct RenderLayers;
class KEntity;
using KEntityPtr = KUnknownPtr<KEntity>;

// Engine-wide depth scale, 1.0 at start; the level info sets it.
extern float depthScale;
// The game's reference point for parallax (its camera position).
extern KVec3 parallaxOrigin;
// The engine's editor flag: nothing in the program sets it.
extern bool editorMode;

class KEntity : public KSceneObject {
 public:
  KEntity(Script::KClass* cls, const char* name);
  // Leaves KEntityList, then the scene cell.
  ~KEntity() override;

  void Init() override;
  void Update(float dt) override;
  // Entities only; the child leaves KEntityList once it is attached.
  bool Attach(KObjectPtr child) override;
  // An own child leaves for the front of KEntityList.
  bool Detach(KObjectPtr child) override;

  void GetCenter(KVec3& out) override;
  void GetRadius(float& out) override;

  virtual void Destroy();
  virtual void Show();
  virtual void Hide();
  virtual void SetActive(bool active);
  virtual void ResumeScript();
  virtual void PauseScript();
  virtual void AddToScene(KSceneTree* root);
  virtual void RemoveFromScene();
  virtual void CollectRenderItems(RenderLayers* layers);
  virtual void LocalToWorld(KVec3& out, const KVec3& in);
  virtual void WorldToLocal(KVec3& out, const KVec3& in);
  virtual void GetAttachmentPoint(KVec3& out, const char* name);
  virtual void SetColor(const float rgba[4]);
  virtual void GetBounds(KVec2& min, KVec2& max);
  virtual void UpdateSceneNode(const KVec3& renderPosition);

  // A point of this entity's frame in the world, through the live parents.
  void TransformToWorld(KVec3& out, const KVec3& in);
  void GetWorldPosition2D(float& x, float& y);
  void GetRenderPosition(KVec3& out);
  // Depth factor := world z cut to tenths; depth key := the thousandths left.
  void RefreshDepth();
  // AddToScene (or RemoveFromScene for null) on this entity and its subtree.
  void SetSceneRecursive(KSceneTree* root);

  // The instance's "Position" (three floats) and "Offset" variables.
  float* Position() const { return position_; }
  float& Offset() const { return *offset_; }
  // The instance's "Color" (four floats, white from construction).
  float* Color() const { return color_; }
  // The entity's live parent entity, or null.
  KEntity* ParentEntity() const;

  // The class of "ClassEntity", found by name on first use and kept.
  static Script::KClass* StaticClass();
  static bool IsEntityClass(const Script::KClass* cls);
  // The object as an entity, or null when it is none.
  static KEntity* From(KObject* object);
  // Forgets what was found in the program by name (StaticClass, the
  // "OnDestroy" slot): for a process that loads another program.
  static void ForgetProgram();

  // Members are ordered by how often the frame reads them: the fields every
  // update reads first, those only loads and events read last, so that the
  // walk over a large level touches as few cache lines per entity as it can.
  KManagedListLink<KEntity> listLink;  // links of KEntityList
  // Set whenever the entity goes to the front of KEntityList: a smaller
  // value stands nearer the head.
  std::int64_t listOrder = 0;
  std::uint8_t parallax = 1;
  std::uint8_t destroyed = 0;
  std::uint8_t scriptPaused = 0;
  std::uint8_t isStatic = 0;
  std::uint8_t hidden = 0;
  std::uint8_t active = 1;
  KVec3 lastPosition;
  float depthFactor = 1.0f;
  std::int32_t depthKey = 0;

 protected:
  // Calls fn on each child entity from the first; stops when the child just
  // called is no longer alive.
  template <class Fn>
  void ForEachChild(Fn fn);
  // The instance's data while its script thread lives, else null. Kept
  // here: the thread's own field lies on a line the frame need not read.
  std::byte* InstanceData() const;

 private:
  void PlaceSelf();
  std::int32_t colorOffset_ = -1;
  float* position_;
  float* offset_;
  std::byte* instanceData_ = nullptr;
  // The depth RefreshDepth last worked out and the pair it gave: the same
  // depth with the pair untouched since needs no new arithmetic.
  bool depthKnown_ = false;
  std::uint32_t depthFromBits_ = 0;
  std::uint32_t depthFactorBits_ = 0;
  std::int32_t depthKeyGiven_ = 0;

  // Read at load, on events or for attached entities only.
  // Offsets of the class's variables; -1 when the class lacks one.
  std::int32_t bStaticOffset_ = -1;
  std::int32_t tagOffset_ = -1;
  float* color_;
  // Used when the instance has no such variable.
  float ownPosition_[3] = {0.0f, 0.0f, 0.0f};
  float ownOffset_ = 0.0f;
  float ownColor_[4] = {1.0f, 1.0f, 1.0f, 1.0f};

 public:
  KSceneTree* sceneTree = nullptr;
};

template <class Fn>
void KEntity::ForEachChild(Fn fn) {
  KObjectPtr child = FirstChild();
  while (child) {
    if (KEntity* e = From(child.Get())) fn(*e);
    if (!child.IsAlive()) break;
    child = child->NextSibling();
  }
}

}  // namespace KEngine
