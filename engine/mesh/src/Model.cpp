#include "kengine/mesh/Model.h"

#include <algorithm>
#include <cmath>

#include "kengine/material/KMaterial.h"
#include "kengine/object/Factory.h"

namespace KEngine {

KBasicModel::~KBasicModel() = default;
void KBasicModel::Update(float) {}

KModel::KModel(Script::KClass* cls, const char* name)
    : KGeometryEntity(cls, name),
      meshVar_(*this, "Mesh", EntityVar::kString),
      materialVar_(*this, "Material", EntityVar::kString),
      scaleVar_(*this, "Scale", EntityVar::kFloat),
      anglesVar_(*this, "Angles", EntityVar::kVec2),
      lerpVar_(*this, "AnimationLerp", EntityVar::kWord),
      speedVar_(*this, "AnimationSpeed", EntityVar::kFloat) {}

KModel::~KModel() = default;

float KModel::DrawnScale() const { return isStatic ? 1.0f : scaleVar_.Float(*this, 1.0f); }

void KModel::Init() {
  // Destroyed during its children's Init or by its material's failed build
  // (see KEntity::Init): it stops there.
  const KUnknownPtr<KModel> self(this);
  KEntity::Init();
  if (!self.IsAlive()) return;
  if (scaleVar_.Float(*this) == 0.0f) scaleVar_.SetFloat(*this, 1.0f);
  if (speedVar_.Float(*this) == 0.0f) speedVar_.SetFloat(*this, 1.0f);
  mesh = GetMesh(meshVar_.String(*this));
  time = 0.0f;
  center = {};
  radius = 1.0f;
  KUnknownPtr<RenderGeometry> g = mesh ? mesh->geometry : nullptr;
  // A geometry without frames has no frame to show.
  if (!g || g->GetFrameCount() <= 0) {
    clip = nullptr;
    node.SetGeometry(nullptr);
    node.sections[0].material = nullptr;
    return;
  }
  node.SetGeometry(g);
  node.sections[0].firstTriangle = 0;
  node.sections[0].triangleCount = static_cast<std::uint32_t>(g->GetTriangleCount());
  clip = mesh->clips.Count() > 0 ? &mesh->clips[0] : nullptr;
  const KString material = materialVar_.String(*this);
  KUnknownPtr<RenderMaterial> built = material.IsEmpty() ? nullptr : KMaterial::GetMaterial(material.c_str());
  if (!self.IsAlive()) return;
  node.sections[0].material = std::move(built);

  KVec3 lo, hi;
  g->GetBounds(0, &lo, &hi);
  for (std::int32_t f = 1; f < g->GetFrameCount(); ++f) {
    KVec3 a, b;
    g->GetBounds(f, &a, &b);
    lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
    hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
  }
  const float s = DrawnScale();
  lo = {lo.x * s, lo.y * s, lo.z * s};
  hi = {hi.x * s, hi.y * s, hi.z * s};
  center = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
  radius = Vec3Length({hi.x - center.x, hi.y - center.y, hi.z - center.z});
}

void KModel::Update(float dt) {
  KEntity::Update(dt);
  // A static model is neither animated nor scaled nor rotated.
  if (destroyed || isStatic) return;
  Animate(dt);
  const float s = scaleVar_.Float(*this, 1.0f);
  node.SetScale({s, s, s});
  const KVec3 angles = anglesVar_.Vec3(*this);
  float rows[9];
  EulerToMatrix(rows, angles.x, angles.y, angles.z);
  node.SetRotation(rows);
}

void KModel::Animate(float dt) {
  if (clip == nullptr || clip->frameCount <= 1) return;
  const float frames = static_cast<float>(clip->frameCount);
  const float step = clip->rate * dt * speedVar_.Float(*this, 1.0f);
  // A step with no value would leave the time without one.
  if (!std::isfinite(step)) return;
  // One reduction instead of a subtraction per lap: a huge step cannot spin,
  // and the time comes back into the clip whichever way the rate runs.
  float t = std::fmod(time + step, frames);
  if (t < 0.0f) t += frames;
  if (!(t < frames)) t = 0.0f;  // a tiny negative time rounds up to the end
  time = t;
  const auto frame = static_cast<std::uint32_t>(std::floor(t));
  if (lerpVar_.Int(*this) != 0) {
    auto next = static_cast<std::uint32_t>(std::ceil(t));
    if (next == clip->frameCount) next = 0;
    node.SetFrame(clip->firstFrame + frame, true, clip->firstFrame + next, t - static_cast<float>(frame));
  } else {
    node.SetFrame(clip->firstFrame + frame, false, 0, 0.0f);
  }
}

void KModel::GetBounds(KVec2& min, KVec2& max) {
  KVec3 lo, hi;
  if (!node.GetBounds(&lo, &hi)) {
    min = {-20.0f, -20.0f};
    max = {20.0f, 20.0f};
    return;
  }
  const float s = DrawnScale();
  min = {lo.x * s, lo.y * s};
  max = {hi.x * s, hi.y * s};
}

void RegisterBasicModelFactory() { AddClassFactory("ClassModel", &MakeNativeObject<KBasicModel>); }
void RegisterModelFactory() { AddClassFactory("ClassModel", &MakeNativeObject<KModel>); }

}  // namespace KEngine
