// The sprite's bounding volumes: the main volume from bv, bvMin, bvMax and
// bvRadius, the compound volumes from CompoundBV (optionally riding on
// animation tags), and their debug markers.
#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "SpriteData.h"
#include "TouchGrid.h"
#include "kengine/sprite/Sprite.h"

namespace KEngine {
namespace {

constexpr std::uint32_t kMarkerSegments[BoundingVolume::kKindCount] = {4, 16, 32, 4};
constexpr float kPi = 3.1415927f;

void MarkerSegment(KLineNode& m, std::uint32_t i, KVec2 a, KVec2 b) {
  m.SetSegment(i, {a.x, a.y, 0.0f}, {b.x, b.y, 0.0f}, 1.0f, 1.0f, 0.0f, 1.0f);
}

KVec2 Plus(KVec2 a, KVec2 b) { return {a.x + b.x, a.y + b.y}; }

// The marker's outline of a volume of that kind: a motion segment as an open
// cross on a, a circle about a, a capsule around a b, a box between a and b.
void DrawShape(KLineNode& m, std::int32_t kind, KVec2 a, KVec2 b, float r) {
  switch (kind) {
    case BoundingVolume::kMotionSegment:
      MarkerSegment(m, 0, Plus(a, {-10, 0}), Plus(a, {-1, 0}));
      MarkerSegment(m, 1, Plus(a, {10, 0}), Plus(a, {1, 0}));
      MarkerSegment(m, 2, Plus(a, {0, -10}), Plus(a, {0, -1}));
      MarkerSegment(m, 3, Plus(a, {0, 10}), Plus(a, {0, 1}));
      break;
    case BoundingVolume::kCircle:
      for (std::uint32_t k = 0; k < 16; ++k) {
        auto at = [&](std::uint32_t i) {
          const float t = static_cast<float>(i) * kPi / 8.0f;
          return Plus(a, {r * std::cos(t), r * std::sin(t)});
        };
        MarkerSegment(m, k, at(k), at(k + 1));
      }
      break;
    case BoundingVolume::kCapsule: {
      KVec2 d{b.x - a.x, b.y - a.y};
      Normalize2D(d);
      // Each point of the outline sits on the end its direction faces.
      auto at = [&](std::uint32_t i) {
        const float t = static_cast<float>(i % 32) * kPi / 16.0f;
        const KVec2 o{r * std::cos(t), r * std::sin(t)};
        const float along = std::cos(t) * d.x + std::sin(t) * d.y;
        return Plus(along > 0.000001f ? b : a, o);
      };
      for (std::uint32_t k = 0; k < 32; ++k) MarkerSegment(m, k, at(k), at(k + 1));
      break;
    }
    case BoundingVolume::kBox:
      MarkerSegment(m, 0, a, {b.x, a.y});
      MarkerSegment(m, 1, {b.x, a.y}, b);
      MarkerSegment(m, 2, b, {a.x, b.y});
      MarkerSegment(m, 3, {a.x, b.y}, a);
      break;
    default: break;
  }
}

std::unique_ptr<KLineNode> MakeMarker(std::int32_t kind) {
  auto m = std::make_unique<KLineNode>();
  m->SetSegmentCount(kMarkerSegments[kind]);
  return m;
}

// A marker follows the sprite: its angle, the quad's position, and the flag.
void PlaceMarker(KLineNode& m, float angle, const KVec3& position) {
  float rows[9];
  EulerToMatrix(rows, 0.0f, 0.0f, angle);
  m.SetRotation(rows);
  m.SetPosition(position);
  if (ShowDebugMarkers) {
    m.Show();
  } else {
    m.Hide();
  }
}

void SetFrame(BoundingVolume& v, KSprite& s, float angle) {
  float x, y;
  s.GetWorldPosition2D(x, y);
  v.position = {x, y};
  const float a = sprite::Radians(angle);
  v.sin = std::sin(a);
  v.cos = std::cos(a);
}

// The path of the origin during the last script step, relative to Position.
KVec2 Motion(const KSprite& s) {
  const float* p = s.Position();
  return {s.lastPosition.x - p[0], s.lastPosition.y - p[1]};
}

}  // namespace

void KSprite::BuildMainVolume() {
  mainVolume.reset();
  mainMarker.reset();
  const std::byte* data = Data();
  mainVolume = BoundingVolume::Make(sprite::ReadInt(data, vars_.bv));
  sprite::PlaceInTouchGrid(*this);
  if (!mainVolume) return;
  const KVec2 lo = sprite::ReadVec2(data, vars_.bvMin), hi = sprite::ReadVec2(data, vars_.bvMax);
  const float r = sprite::ReadFloat(data, vars_.bvRadius, 0.0f);
  switch (mainVolume->kind) {
    case BoundingVolume::kCircle: static_cast<CircleVolume&>(*mainVolume).radius = r; break;
    case BoundingVolume::kCapsule: {
      auto& c = static_cast<CapsuleVolume&>(*mainVolume);
      c.p0 = lo;
      c.p1 = hi;
      c.radius = r;
      break;
    }
    case BoundingVolume::kBox: {
      auto& b = static_cast<BoxVolume&>(*mainVolume);
      b.min = lo;
      b.max = hi;
      break;
    }
    default: break;  // a motion segment starts as a point at the origin
  }
  sprite::PlaceInTouchGrid(*this);
  if (!DebugMarkers) return;
  // Drawn once in local coordinates from the values at Init, then only moved.
  const std::int32_t kind = mainVolume->kind;
  const bool centred = kind == BoundingVolume::kMotionSegment || kind == BoundingVolume::kCircle;
  mainMarker = MakeMarker(kind);
  DrawShape(*mainMarker, kind, centred ? KVec2{} : lo, hi, r);
}

void KSprite::UpdateMainVolume() {
  if (!mainVolume) return;
  BoundingVolume& v = *mainVolume;
  SetFrame(v, *this, angle);
  const std::byte* data = Data();
  KVec2 lo = sprite::ReadVec2(data, vars_.bvMin), hi = sprite::ReadVec2(data, vars_.bvMax);
  // The flips mirror the ranges; the scale does not apply to the main volume.
  if (flipHorizontal) std::tie(lo.x, hi.x) = std::pair(-hi.x, -lo.x);
  if (flipVertical) std::tie(lo.y, hi.y) = std::pair(-hi.y, -lo.y);
  switch (v.kind) {
    case BoundingVolume::kMotionSegment: {
      auto& s = static_cast<MotionSegmentVolume&>(v);
      s.sin = 0.0f;
      s.cos = 1.0f;
      s.p0 = Motion(*this);
      s.p1 = {};
      break;
    }
    case BoundingVolume::kCircle:
      static_cast<CircleVolume&>(v).radius = sprite::ReadFloat(data, vars_.bvRadius, 0.0f);
      break;
    case BoundingVolume::kCapsule: {
      auto& c = static_cast<CapsuleVolume&>(v);
      c.p0 = lo;
      c.p1 = hi;
      c.radius = sprite::ReadFloat(data, vars_.bvRadius, 0.0f);
      break;
    }
    case BoundingVolume::kBox: {
      auto& b = static_cast<BoxVolume&>(v);
      b.min = lo;
      b.max = hi;
      break;
    }
    default: break;
  }
  sprite::PlaceInTouchGrid(*this);
  if (mainMarker) {
    PlaceMarker(*mainMarker, angle, quadNode.position);
    mainMarker->SetScale({flipHorizontal ? -1.0f : 1.0f, flipVertical ? -1.0f : 1.0f, 0.0f});
  }
}

void KSprite::BuildCompoundVolumes() {
  compoundVolumes.Free();
  compoundTags.Free();
  compoundMarkers.Free();
  const std::byte* data = Data();
  const std::uint32_t n = sprite::CompoundCount(data, vars_.compound);
  sprite::PlaceInTouchGrid(*this);
  if (n == 0) return;
  compoundVolumes.SetSize(n);
  compoundTags.SetSize(n);
  compoundMarkers.SetSize(n);
  const KSpriteAnim* a = animated ? anim.Alive() : nullptr;
  for (std::uint32_t i = 0; i < n; ++i) {
    const sprite::CompoundRecord r = sprite::ReadCompound(data, vars_.compound, i);
    compoundVolumes[i] = BoundingVolume::Make(r.kind);
    compoundTags[i] = a && r.tag && !r.tag->IsEmpty() ? a->FindTag(r.tag->c_str()) : -1;
    if (DebugMarkers && compoundVolumes[i]) compoundMarkers[i] = MakeMarker(compoundVolumes[i]->kind);
  }
  UpdateCompoundVolumes();
}

void KSprite::UpdateCompoundVolumes() {
  const std::byte* data = Data();
  // Scripts may shorten the array after Init: records past its end are left
  // alone. Without volumes the script's array is not read at all.
  const std::uint32_t made = compoundVolumes.Count();
  const std::uint32_t n = made == 0 ? 0 : std::min(made, sprite::CompoundCount(data, vars_.compound));
  const float s = scale;
  for (std::uint32_t i = 0; i < n; ++i) {
    BoundingVolume* v = compoundVolumes[i].get();
    if (v == nullptr) continue;
    const sprite::CompoundRecord r = sprite::ReadCompound(data, vars_.compound, i);
    SetFrame(*v, *this, angle);
    const KVec2 t = compoundTags[i] != -1 ? TagPosition(compoundTags[i]) : KVec2{};
    float x0 = (t.x + r.min.x) * s, y0 = (t.y + r.min.y) * s;
    float x1 = (t.x + r.max.x) * s, y1 = (t.y + r.max.y) * s;
    const float radiusScaled = r.radius * s;
    if (flipHorizontal) {
      x0 = -x0;
      x1 = -x1;
    }
    if (flipVertical) {
      y0 = -y0;
      y1 = -y1;
    }
    const KVec2 c{(x0 + x1) / 2.0f, (y0 + y1) / 2.0f};
    switch (v->kind) {
      case BoundingVolume::kMotionSegment: {
        auto& m = static_cast<MotionSegmentVolume&>(*v);
        m.sin = 0.0f;
        m.cos = 1.0f;
        m.p0 = Plus(c, Motion(*this));
        m.p1 = c;
        break;
      }
      case BoundingVolume::kCircle: {
        auto& k = static_cast<CircleVolume&>(*v);
        k.centre = c;
        k.radius = radiusScaled;
        break;
      }
      case BoundingVolume::kCapsule: {
        auto& k = static_cast<CapsuleVolume&>(*v);
        k.p0 = {x0, y0};
        k.p1 = {x1, y1};
        k.radius = radiusScaled;
        break;
      }
      case BoundingVolume::kBox: {
        // A flip mirrors the range.
        auto& b = static_cast<BoxVolume&>(*v);
        b.min = {std::min(x0, x1), std::min(y0, y1)};
        b.max = {std::max(x0, x1), std::max(y0, y1)};
        break;
      }
      default: break;
    }
    if (KLineNode* m = compoundMarkers[i].get()) {
      const bool centred = v->kind == BoundingVolume::kMotionSegment || v->kind == BoundingVolume::kCircle;
      DrawShape(*m, v->kind, centred ? c : KVec2{x0, y0}, {x1, y1}, radiusScaled);
    }
  }
  // The markers come and go with the volumes: without volumes their array,
  // which lies with the fields the frame leaves alone, is not read.
  if (made != 0)
    for (const std::unique_ptr<KLineNode>& m : compoundMarkers)
      if (m) PlaceMarker(*m, angle, quadNode.position);
  sprite::PlaceInTouchGrid(*this);
}

}  // namespace KEngine
