#include "kengine/world/Entity.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "kengine/core/Log.h"
#include "kengine/script/NativeArgs.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "kengine/world/EntityList.h"
#include "kengine/world/SceneTree.h"

namespace KEngine {

float depthScale = 1.0f;
KVec3 parallaxOrigin;
bool editorMode = false;

namespace {

Script::KClass* entityClass = nullptr;
// The "OnDestroy" slot: looked up in the class of the first entity destroyed.
bool onDestroyLooked = false;
int onDestroySlot = -1;

// The offset of the class's variable when it holds at least `bytes` bytes.
std::int32_t VariableOffset(const Script::KClass* cls, const char* name, std::uint32_t bytes) {
  if (cls == nullptr) return -1;
  const Script::KVariable* v = cls->FindVariable(name);
  if (v == nullptr || v->IsDynamicArray() || v->StorageSize() < bytes) return -1;
  return static_cast<std::int32_t>(v->offset);
}

std::byte* ThreadData(const KObject& o) {
  Script::KThread* t = o.Instance().Alive();
  return t ? t->instance : nullptr;
}

}  // namespace

KEntity::KEntity(Script::KClass* cls, const char* name)
    : KSceneObject(cls, name), position_(ownPosition_), offset_(&ownOffset_), color_(ownColor_) {
  if (std::byte* data = ThreadData(*this)) {
    instanceData_ = data;
    const Script::KClass* c = Instance()->cls;
    if (std::int32_t at = VariableOffset(c, "Position", 12); at >= 0) position_ = reinterpret_cast<float*>(data + at);
    if (std::int32_t at = VariableOffset(c, "Offset", 4); at >= 0) offset_ = reinterpret_cast<float*>(data + at);
    bStaticOffset_ = VariableOffset(c, "bStatic", 4);
    tagOffset_ = VariableOffset(c, "Tag", 4);
    colorOffset_ = VariableOffset(c, "Color", 16);
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (colorOffset_ >= 0) {
      color_ = reinterpret_cast<float*>(data + colorOffset_);
      std::memcpy(color_, kWhite, sizeof kWhite);
    }
  }
}

std::byte* KEntity::InstanceData() const { return Instance().Alive() ? instanceData_ : nullptr; }

KEntity::~KEntity() {
  ++HeaderOf(this)->refCount;
  if (listLink.list == &KEntityList) {
    RemoveFromEntityList(this);
  } else if (listLink.list) {
    static_cast<KEntityListType*>(listLink.list)->Remove(KEntityPtr(this));
  }
  listLink.prev = nullptr;
  listLink.next = nullptr;
  --HeaderOf(this)->refCount;
}

Script::KClass* KEntity::StaticClass() {
  if (entityClass == nullptr) entityClass = Script::KClass::Find("ClassEntity");
  return entityClass;
}

void KEntity::ForgetProgram() {
  entityClass = nullptr;
  onDestroyLooked = false;
  onDestroySlot = -1;
}

bool KEntity::IsEntityClass(const Script::KClass* cls) {
  const Script::KClass* entity = StaticClass();
  if (entity == nullptr) return false;
  for (const Script::KClass* c = cls; c != nullptr; c = c->base)
    if (c == entity) return true;
  return false;
}

KEntity* KEntity::From(KObject* object) { return dynamic_cast<KEntity*>(object); }

KEntity* KEntity::ParentEntity() const { return From(ParentObject()); }

void KEntity::TransformToWorld(KVec3& out, const KVec3& in) {
  KVec3 t;
  LocalToWorld(t, in);
  if (KEntity* parent = ParentEntity()) {
    parent->TransformToWorld(out, t);
  } else {
    out = t;
  }
}

void KEntity::GetWorldPosition2D(float& x, float& y) {
  const KVec3 p{position_[0], position_[1], position_[2]};
  if (KEntity* parent = ParentEntity()) {
    KVec3 w;
    parent->TransformToWorld(w, p);
    x = w.x;
    y = w.y;
  } else {
    x = p.x;
    y = p.y;
  }
}

void KEntity::RefreshDepth() {
  float z = position_[2];
  if (KEntity* parent = ParentEntity()) {
    KVec3 w;
    parent->TransformToWorld(w, KVec3{position_[0], position_[1], position_[2]});
    z = w.z;
  }
  // A frame mostly leaves z alone; the pair is compared too, since a subclass
  // may have set it itself.
  if (depthKnown_ && std::bit_cast<std::uint32_t>(z) == depthFromBits_ &&
      std::bit_cast<std::uint32_t>(depthFactor) == depthFactorBits_ && depthKey == depthKeyGiven_)
    return;
  // Double evaluation of the single-precision z, truncated toward zero.
  const double zd = z;
  const double m = std::trunc(zd * 10.0);
  depthFactor = static_cast<float>(m / 10.0);
  const double key = std::trunc(zd * 1000.0 - double{depthFactor} * 1000.0);
  // A key beyond the int range (or from a NaN depth) has no meaning; keep the cast defined.
  depthKey = key >= -2147483648.0 && key <= 2147483647.0 ? static_cast<std::int32_t>(key) : 0;
  depthKnown_ = true;
  depthFromBits_ = std::bit_cast<std::uint32_t>(z);
  depthFactorBits_ = std::bit_cast<std::uint32_t>(depthFactor);
  depthKeyGiven_ = depthKey;
}

void KEntity::GetRenderPosition(KVec3& out) {
  float x, y;
  GetWorldPosition2D(x, y);
  if (!parallax) {
    out = {x, y, static_cast<float>(depthKey) * 0.001f};
    return;
  }
  RefreshDepth();
  const float f = depthFactor - 1.0f;
  const float z = f + static_cast<float>(depthKey) * 0.001f;
  if (depthFactor != 0.0f) {
    out = {x + (x - parallaxOrigin.x) * f, y + (y - parallaxOrigin.y) * f, z};
  } else {
    // Depth 0 keeps its offset from the parallax origin (the camera).
    out = {parallaxOrigin.x + x, parallaxOrigin.y + y, z};
  }
}

void KEntity::PlaceSelf() {
  KVec3 r;
  GetRenderPosition(r);
  r.z = (*offset_ + r.z) * depthScale;
  UpdateSceneNode(r);
}

void KEntity::Init() {
  // A child's Init may destroy this entity with its tree (a material that
  // fails to build takes its children with it): then there is nothing to do.
  const KEntityPtr self(this);
  KObject::Init();
  if (!self.IsAlive()) return;
  std::byte* data = InstanceData();
  isStatic = data && bStaticOffset_ >= 0 && LoadWord<std::int32_t>(data + bStaticOffset_) != 0;
  if (data && colorOffset_ >= 0) {
    float rgba[4];
    std::memcpy(rgba, data + colorOffset_, sizeof rgba);
    SetColor(rgba);
  }
  RefreshDepth();
  lastPosition = {position_[0], position_[1], position_[2]};
  PlaceSelf();
  // The depth factor, not z itself, decides: any z from 1.0 up to 1.1 is the plane of play.
  if (std::fabs(depthFactor - 1.0f) < 0.000001f) parallax = 0;
  if (!GetParent()) PushFrontOfEntityList(this);
}

void KEntity::Update(float dt) {
  if (destroyed) return;
  if (!(isStatic && !parallax)) {
    // Only an attached entity reads its instance here: the script thread
    // lies elsewhere in memory, cold when entities are many.
    KEntity* parent = ParentEntity();
    std::byte* data = parent && tagOffset_ >= 0 ? InstanceData() : nullptr;
    if (data) {
      const KString* tag = Script::FindStringHolder(LoadWord<ScriptWord>(data + tagOffset_));
      if (tag && !tag->IsEmpty()) {
        KVec3 p;
        parent->GetAttachmentPoint(p, tag->c_str());
        position_[0] = p.x;
        position_[1] = p.y;
        position_[2] = p.z;
      }
    }
    // Compared bit for bit first: an entity standing still leaves the line clean.
    const KVec3 now{position_[0], position_[1], position_[2]};
    if (std::memcmp(&lastPosition, &now, sizeof now) != 0) lastPosition = now;
    PlaceSelf();
  }
  if (!isStatic && !scriptPaused) {
    if (Script::KThread* thread = Instance().Alive()) Script::KThread::Tick(thread, dt);
  }
  KObject::Update(dt);
}

bool KEntity::Attach(KObjectPtr child) {
  KObject* c = child.Alive();
  KEntity* e = From(c);
  if (e == nullptr || e->destroyed || !IsEntityClass(c->Class())) return false;
  RefreshDepth();
  // Attached first: a refused child stays in KEntityList where it was.
  if (!KObject::Attach(child)) return false;
  RemoveFromEntityList(e);
  return true;
}

bool KEntity::Detach(KObjectPtr child) {
  KObject* c = child.Alive();
  if (c == nullptr || c->GetParent().Get() != this) return false;
  if (KEntity* e = From(c)) PushFrontOfEntityList(e);
  return KObject::Detach(child);
}

void KEntity::GetCenter(KVec3& out) { out = {position_[0], position_[1], position_[2]}; }
void KEntity::GetRadius(float& out) { out = 10.0f; }

void KEntity::Destroy() {
  if (destroyed) return;
  KEntityPtr self(this);
  destroyed = 1;
  PauseScript();
  if (!onDestroyLooked) {
    onDestroyLooked = true;
    if (Class()) onDestroySlot = Class()->FindFunctionSlot("OnDestroy");
  }
  if (onDestroySlot >= 0) {
    if (Script::KThread* thread = Instance().Alive()) {
      try {
        thread->CallFunction(onDestroySlot);
      } catch (const Exception& e) {
        Log("%s.\n", e.GetMessage().c_str());
      }
    }
  }
  if (sceneTree) RemoveFromScene();
  if (KObjectPtr parent = GetParent()) parent->Detach(KObjectPtr(this));
  while (KObjectPtr child = FirstChild()) {
    if (!Detach(child)) break;
    if (KEntity* e = From(child.Alive())) e->Destroy();
  }
}

void KEntity::Show() {
  hidden = 0;
  ForEachChild([](KEntity& e) { e.Show(); });
}

void KEntity::Hide() {
  hidden = 1;
  ForEachChild([](KEntity& e) { e.Hide(); });
}

void KEntity::SetActive(bool on) {
  active = on ? 1 : 0;
  if (on) {
    ResumeScript();
  } else {
    PauseScript();
  }
  ForEachChild([on](KEntity& e) { e.SetActive(on); });
}

void KEntity::ResumeScript() {
  scriptPaused = 0;
  ForEachChild([](KEntity& e) { e.ResumeScript(); });
}

void KEntity::PauseScript() {
  scriptPaused = 1;
  ForEachChild([](KEntity& e) { e.PauseScript(); });
}

void KEntity::AddToScene(KSceneTree* root) {
  sceneTree = root;
  if (root) root->Insert(KSceneObjectPtr(this));
}

void KEntity::RemoveFromScene() {
  if (!sceneTree) return;
  sceneTree->Remove(KSceneObjectPtr(this));
  sceneTree = nullptr;
}

void KEntity::CollectRenderItems(RenderLayers*) {}

void KEntity::LocalToWorld(KVec3& out, const KVec3& in) {
  out = {position_[0] + in.x, position_[1] + in.y, position_[2] + in.z};
}

void KEntity::WorldToLocal(KVec3& out, const KVec3& in) {
  out = {in.x - position_[0], in.y - position_[1], in.z - position_[2]};
}

void KEntity::GetAttachmentPoint(KVec3& out, const char*) { out = {}; }

void KEntity::SetColor(const float rgba[4]) {
  std::byte* data = InstanceData();
  // The sprite's frame hands back the colour it read from the variable.
  if (data && colorOffset_ >= 0 && std::memcmp(data + colorOffset_, rgba, 4 * sizeof(float)) != 0)
    std::memmove(data + colorOffset_, rgba, 4 * sizeof(float));
}

void KEntity::GetBounds(KVec2& min, KVec2& max) {
  min = {-10.0f, -10.0f};
  max = {10.0f, 10.0f};
}

void KEntity::UpdateSceneNode(const KVec3&) {
  // Most entities stay in their cell from frame to frame: answered from the
  // entity's own copy of the cell's bounds, the cell itself is not read.
  if (cell && !KSceneTree::StaysPut(*this)) cell->Update(KSceneObjectPtr(this));
}

void KEntity::SetSceneRecursive(KSceneTree* root) {
  if (root) {
    AddToScene(root);
  } else {
    RemoveFromScene();
  }
  ForEachChild([root](KEntity& e) { e.SetSceneRecursive(root); });
}

}  // namespace KEngine
