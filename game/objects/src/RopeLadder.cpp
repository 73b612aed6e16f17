/*
 * Hangs a chain of points from a pivot at the local origin, y pointing up, and lays a textured
 * strip of quads along it. Init measures the ladder from its way points, lays the chain out
 * straight and builds the mesh. After that, Update moves the points in Simulate, then rewrites the
 * vertices, then refreshes the bounds, since the last two read the moved points. GrabAt and
 * DampSwing only change the swing state, which the next Simulate turns into movement.
 */
#include "game/objects/RopeLadder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Vec2Ops.h"
#include "game/objects/LevelObjects.h"
#include "kengine/core/Log.h"

namespace fennicks::game {

using namespace KEngine;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDefaultLength = 100.0f;
constexpr float kMaxSwingSpeed = 1.2f * kPi;  // 3.7699115
constexpr float kPointSpacing = 16.0f;        // about one chain point per this many units
constexpr float kStillWidth = 5.0f;           // "bReady" once every point is this near the vertical

}  // namespace

ClassRopeLadder::ClassRopeLadder(Script::KClass* cls, const char* name)
    : GeometrySprite(cls, name),
      wayPoints_(*this, "WayPoints", ObjectVar::kVec2Array),
      material_(*this, "ropeMaterial", ObjectVar::kString),
      length_(*this, "length", ObjectVar::kFloat),
      pendulumR_(*this, "pendulumR", ObjectVar::kFloat),
      pendulumXY_(*this, "pendulumXY", ObjectVar::kVec2),
      swingForce_(*this, "swingForce", ObjectVar::kFloat),
      ready_(*this, "bReady", ObjectVar::kWord) {}

ClassRopeLadder::~ClassRopeLadder() = default;

void ClassRopeLadder::Init() {
  GeometrySprite::Init();
  if (editorMode) return;
  const KString material = material_.String(*this);
  const KVec2 size = UseMaterial(material);
  textureWidth = size.x;
  textureHeight = size.y;
  float length = kDefaultLength;
  if (wayPoints_.Count(*this) > 1) {
    const KVec2 d = wayPoints_.Element(*this, 1) - wayPoints_.Element(*this, 0);
    // Only the distance between the way points counts; the chain starts straight down whatever
    // their direction.
    length = std::hypot(d.x, d.y);
  }
  length_.SetFloat(*this, length);
  grabbed = false;
  ready_.SetInt(*this, 1);

  // Cleared before the early returns, so a ladder that is not built has no points: Simulate's
  // loops then do nothing and GetBounds gives just the margin around the pivot.
  segmentCount = pointsPerSegment = pointCount = 0;
  spacing = 0.0f;
  points.clear();
  const auto pieceLength = static_cast<std::uint32_t>(textureWidth * 0.25f);
  if (pieceLength == 0) {
    Log("ClassRopeLadder '%s': material \"%s\" is under 4 pixels wide; the ladder is not built.\n", Name().c_str(),
        material.c_str());
    BoundsToSphere();
    return;
  }
  // A piece is a quarter of the texture's width. With a 256-wide texture and a length of 100, a
  // piece is 64 units, giving 2 segments of 4 points, so 8 points spaced 12.5 apart. The negated
  // comparison below also refuses a length that is not a number.
  const float segments = CeilF(length / static_cast<float>(pieceLength));
  const auto perSegment = static_cast<std::uint32_t>(RoundFloat(static_cast<float>(pieceLength) / kPointSpacing));
  // Both counts are checked before they are multiplied or anything is allocated.
  if (!(segments <= static_cast<float>(kMaxQuads)) || perSegment > kMaxQuads ||
      static_cast<std::uint64_t>(segments) * perSegment > kMaxQuads || segments * perSegment == 0) {
    Log("ClassRopeLadder '%s': a ladder %g units long of material \"%s\" has %g pieces of %u points; it is not built.\n",
        Name().c_str(), length, material.c_str(), segments, perSegment);
    BoundsToSphere();
    return;
  }
  segmentCount = static_cast<std::uint32_t>(segments);
  pointsPerSegment = perSegment;
  pointCount = segmentCount * pointsPerSegment;
  spacing = length / static_cast<float>(pointCount);
  points.resize(pointCount);
  miters_.resize(pointCount + 1);
  for (std::uint32_t i = 0; i < pointCount; ++i) points[i] = {{0.0f, -static_cast<float>(i + 1) * spacing}, {}};
  BuildGeometry();
  BoundsToSphere();
}

void ClassRopeLadder::BuildGeometry() {
  if (!Create(4 * pointCount, 2 * pointCount) || !WriteIndices(QuadIndices::kSeparate, pointCount)) return;
  WritePositions(true);
  if (geometry) AttachGeometry(2 * pointCount);
}

// Node 0 is the pivot and node k is points[k - 1], so a chain of n points has n + 1 nodes and n
// quads.
KVec2 ClassRopeLadder::Node(std::uint32_t k) const { return k == 0 ? KVec2{} : points[k - 1].position; }

void ClassRopeLadder::WritePositions(bool withTexture) {
  const std::uint32_t n = pointCount;
  // Past the pivot: the first point mirrored; past the last point: the last
  // step again (from the pivot when the chain has one point).
  for (std::uint32_t k = 0; k <= n; ++k) {
    const KVec2 prev = k == 0 ? KVec2{} - Node(1) : Node(k - 1);
    const KVec2 next = k == n ? Node(n) * 2.0f - Node(n - 1) : Node(k + 1);
    miters_[k] = MiterOffset(prev, Node(k), next) * (textureHeight / 2.0f);
  }
  const float du = textureWidth > 0.0f ? spacing / textureWidth : 0.0f;
  const bool written = WriteVertices(
      4 * n,
      [&](std::uint32_t v) {
        // Corners 0 and 1 lie at the quad's upper node, 2 and 3 at its lower one. Vertex 6 is
        // corner 2 of quad 1, at node 2. Neighbouring quads use the same miter at their common
        // node, so they meet without a gap.
        const std::uint32_t i = v / 4, corner = v % 4;
        const std::uint32_t k = corner < 2 ? i : i + 1;
        const KVec2 p = corner % 2 == 0 ? Node(k) + miters_[k] : Node(k) - miters_[k];
        if (!withTexture) return MeshVertex{p, {}};
        // Three pieces repeat down the ladder in turn; the fourth ends it.
        const std::uint32_t s = i / pointsPerSegment;
        // Five segments start at u 0, 0.25, 0.5, 0 and 0.75.
        float u = s + 1 == segmentCount ? 0.75f : static_cast<float>(s % 3) * 0.25f;
        u += static_cast<float>(i % pointsPerSegment) * du;
        return MeshVertex{p, {corner < 2 ? u : u + du, corner % 2 == 0 ? 1.0f : 0.0f}};
      },
      !withTexture);
  if (!written && withTexture) geometry.Reset();
}

void ClassRopeLadder::Update(float dt) {
  if (!editorMode) {
    Simulate(dt);
    // Without geometry the chain still swings; only the drawing is missing.
    if (geometry) WritePositions(false);
    BoundsToSphere();
  }
  GeometrySprite::Update(dt);
}

// While grabbed, the points down to the grip are set on a straight line at swingAngle. The others,
// or the whole chain when nobody holds it, trail loosely from the last point placed.
void ClassRopeLadder::Simulate(float dt) {
  float widest = 0.0f;
  std::uint32_t j = 0;
  KVec2 anchor;
  const float* pivot = Position();
  if (grabbed) {
    const float length = length_.Float(*this);
    float r = pendulumR_.Float(*this);
    // A script value below 0 (or none) would make the time scale blow up.
    if (!(r >= 0.0f)) r = 0.0f;
    float force = swingForce_.Float(*this);
    if (!std::isfinite(force)) force = 0.0f;
    const float kdt = 400.0f / (r + 400.0f) * dt;  // a longer pendulum swings slower
    swingSpeed += force * std::cos(swingAngle) * kPi * 1.5f * kdt;
    // The pull back is zero when hanging straight and grows to 5 pi at a right angle; the branches
    // below turn it against the side the ladder is on.
    const float g = (1.0f - std::cos(swingAngle)) * 5.0f * kPi * kdt;
    if (swingAngle > 0.0f) {
      swingSpeed -= g;
    } else {
      swingSpeed += g;
    }
    swingSpeed = std::max(std::min(swingSpeed, kMaxSwingSpeed), -kMaxSwingSpeed);
    swingSpeed -= swingSpeed * 0.5f * kdt;
    swingAngle += swingSpeed * kdt;
    r = std::min(r, length);
    pendulumR_.SetFloat(*this, r);
    const float sine = std::sin(swingAngle), cosine = std::cos(swingAngle);
    pendulumXY_.SetVec2(*this, {pivot[0] + r * sine, pivot[1] - r * cosine});
    for (std::uint32_t i = 0; i < pointCount; ++i) {
      const float d = static_cast<float>(i + 1) * spacing;
      ChainPoint& p = points[i];
      const KVec2 place{d * sine, -d * cosine};
      // A frame of no time moves nothing: the velocity stays.
      if (dt > 0.0f) p.velocity = {(place.x - p.position.x) / dt, (place.y - p.position.y) / dt};
      p.position = place;
      widest = std::max(widest, std::fabs(place.x));
      j = i + 1;
      anchor = place;
      // The first point at or past the grip is the last rigid one: with spacing 12.5 and r 30,
      // three points are placed, the third at 37.5.
      if (d >= r) break;
    }
  }
  for (std::uint32_t i = j; i < pointCount; ++i) {
    ChainPoint& p = points[i];
    // The target lies 10 units further than the link can reach, so even a point at rest is pulled
    // down and the chain stays taut.
    p.velocity = p.velocity + (anchor + KVec2{0.0f, -spacing - 10.0f} - p.position) * (dt * 20.0f);
    p.velocity = p.velocity - p.velocity * (dt * 2.0f);
    KVec2 dir = p.position + p.velocity * (dt * 2.0f) - anchor;
    Normalize2D(dir);
    // Putting the point back at exactly one spacing from its anchor keeps the links from
    // stretching.
    p.position = anchor + dir * spacing;
    anchor = p.position;
    widest = std::max(widest, std::fabs(p.position.x));
  }
  ready_.SetInt(*this, widest < kStillWidth ? 1 : 0);
}

void ClassRopeLadder::GrabAt(KVec2 point, float speed) {
  const float* pivot = Position();
  const float length = length_.Float(*this);
  float r = pivot[1] - point.y;
  // Only the height of the grip counts. A point above the pivot, or one that is not a number,
  // grips at the pivot itself.
  if (!(r >= 0.0f)) r = 0.0f;
  if (r > length) r = length;
  pendulumR_.SetFloat(*this, r);
  pendulumXY_.SetVec2(*this, {pivot[0], pivot[1] - r});
  grabbed = true;
  swingAngle = 0.0f;
  // The arc tangent keeps the starting swing within pi / 2 either way: speed 100 at r 100 gives
  // about 0.785.
  swingSpeed = std::atan2(std::isfinite(speed) ? speed : 0.0f, r);
}

void ClassRopeLadder::DampSwing() {
  // Acts only while the ladder moves away from the vertical: angle 0.5 with speed 1 turns to speed
  // -0.5, and a second call then changes nothing.
  if (swingAngle * swingSpeed > 0.0f) swingSpeed *= -0.5f;
}

void ClassRopeLadder::GetBounds(KVec2& min, KVec2& max) {
  min = max = {};
  for (const ChainPoint& p : points) {
    min = {std::min(min.x, p.position.x), std::min(min.y, p.position.y)};
    max = {std::max(max.x, p.position.x), std::max(max.y, p.position.y)};
  }
  min = min - KVec2{30.0f, 30.0f};
  max = max + KVec2{30.0f, 30.0f};
}

}  // namespace fennicks::game
