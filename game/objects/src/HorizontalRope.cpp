/*
 * Simulates a rope that sags where a body hangs on it and draws it as a textured band. Init turns
 * the first two way points into a local span cut into equal pieces. Each Update then lets Simulate
 * move the sag and lay the points out again, and rewrites the vertex positions from them. The
 * script shares the state through its variables: "length" and "bodyPos" are read back every time,
 * and "bodyXY" is written. An empty point list marks a rope that was not built and stops the
 * simulation.
 */
#include "game/objects/HorizontalRope.h"

#include <algorithm>
#include <cmath>

#include "Vec2Ops.h"
#include "game/objects/LevelObjects.h"
#include "kengine/core/Log.h"

namespace fennicks::game {

using namespace KEngine;

namespace {

// Less the two end margins, this leaves the body a range of at least 20.
constexpr float kMinLength = 40.0f;
constexpr float kSegmentLength = 10.0f;
constexpr float kEndMargin = 10.0f;  // the body stays this far in from either end

}  // namespace

ClassHorizontalRope::ClassHorizontalRope(Script::KClass* cls, const char* name)
    : GeometrySprite(cls, name),
      wayPoints_(*this, "WayPoints", ObjectVar::kVec2Array),
      material_(*this, "ropeMaterial", ObjectVar::kString),
      length_(*this, "length", ObjectVar::kFloat),
      bodyPos_(*this, "bodyPos", ObjectVar::kFloat),
      bodyXY_(*this, "bodyXY", ObjectVar::kVec2),
      ready_(*this, "bReady", ObjectVar::kWord) {}

ClassHorizontalRope::~ClassHorizontalRope() = default;

void ClassHorizontalRope::Init() {
  GeometrySprite::Init();
  if (editorMode) return;
  const KVec2 size = UseMaterial(material_.String(*this));
  textureWidth = size.x;
  textureHeight = size.y;

  // This level rope stays when there are fewer than two way points, or when they coincide and so
  // give no direction.
  KVec2 d{kMinLength, 0.0f};
  float length = kMinLength;
  if (wayPoints_.Count(*this) > 1) {
    const KVec2 wanted = wayPoints_.Element(*this, 1) - wayPoints_.Element(*this, 0);
    const float l = std::hypot(wanted.x, wanted.y);
    if (!std::isfinite(l)) {
      Log("ClassHorizontalRope '%s': way points out of range; the rope is %g units long.\n", Name().c_str(),
          kMinLength);
    } else if (l >= kMinLength) {
      d = wanted, length = l;
    } else if (l > 0.0f) {
      d = wanted * (kMinLength / l);  // lengthened in its own direction
    }
  }
  ropeLength = length;
  // Orders the ends from left to right, which GetBounds and the spring in Simulate rely on: d =
  // (-100, 20) gives start (-100, 20) and end (0, 0).
  if (d.x <= 0.0f) {
    ropeStart = d, ropeEnd = {};
  } else {
    ropeStart = {}, ropeEnd = d;
  }
  sag = sagSpeed = 0.0f;
  bodyAttached = false;
  // The script counts from the end margin: a rope of 100 gets length 80, and bodyPos 40 is its
  // middle.
  length_.SetFloat(*this, length - 2 * kEndMargin);
  bodyPos_.SetFloat(*this, (length - 2 * kEndMargin) * 0.5f);
  ready_.SetInt(*this, 1);

  segmentCount = 0;
  points.clear();
  const float n = CeilF(length / kSegmentLength);
  // Tested as a float, because converting one too large for the integer type is undefined.
  if (!(n <= static_cast<float>(kMaxQuads))) {
    Log("ClassHorizontalRope '%s': %g units is too long for a rope; it is not built.\n", Name().c_str(), length);
    BoundsToSphere();
    return;
  }
  segmentCount = static_cast<std::uint32_t>(n);
  // The length is at least 40, so there are four pieces or more and Vertex can rely on a neighbour
  // at either end.
  points.resize(segmentCount + 1);
  for (std::uint32_t i = 0; i <= segmentCount; ++i)
    points[i] = ropeStart + (ropeEnd - ropeStart) * (static_cast<float>(i) / static_cast<float>(segmentCount));
  BuildGeometry();
  BoundsToSphere();
}

void ClassHorizontalRope::BuildGeometry() {
  const std::uint32_t n = segmentCount;
  if (!Create(2 * n + 2, 2 * n) || !WriteIndices(QuadIndices::kStrip, n)) return;
  const bool written = WriteVertices(2 * n + 2, [&](std::uint32_t v) {
    const std::uint32_t i = v / 2;
    // Without a texture width the texture does not repeat.
    const float u = textureWidth > 0.0f
                        ? static_cast<float>(i) * ropeLength / (static_cast<float>(n) * textureWidth)
                        : 0.0f;
    return MeshVertex{Vertex(v), {u, v % 2 == 0 ? 1.0f : 0.0f}};
  });
  if (written) AttachGeometry(2 * n);
}

KVec2 ClassHorizontalRope::Vertex(std::uint32_t v) const {
  const std::uint32_t i = v / 2, n = segmentCount;
  const KVec2 p = points[i];
  // Past an end the neighbour is mirrored, which cuts the band off square.
  const KVec2 prev = i == 0 ? points[0] * 2.0f - points[1] : points[i - 1];
  const KVec2 next = i == n ? points[n] * 2.0f - points[n - 1] : points[i + 1];
  const KVec2 m = MiterOffset(prev, p, next) * (textureHeight / 2.0f);
  return v % 2 == 0 ? p + m : p - m;
}

void ClassHorizontalRope::UpdateGeometry() {
  // Only positions are rewritten, so the empty texture coordinates are not used.
  if (geometry) WriteVertices(2 * segmentCount + 2, [&](std::uint32_t v) { return MeshVertex{Vertex(v), {}}; }, true);
  BoundsToSphere();
}

void ClassHorizontalRope::Update(float dt) {
  if (!editorMode && !points.empty()) {
    Simulate(dt);
    UpdateGeometry();
  }
  GeometrySprite::Update(dt);
}

void ClassHorizontalRope::Simulate(float dt) {
  const float L = ropeLength;
  const float limit = length_.Float(*this, L - 2 * kEndMargin);
  float bodyPos = bodyPos_.Float(*this);
  if (!(bodyPos >= 0.0f)) bodyPos = 0.0f;  // NaN too
  if (bodyPos > limit) bodyPos = limit;
  bodyPos_.SetFloat(*this, bodyPos);

  // Gravity acts only while the body hangs; after that the spring and the damping bring the rope
  // back to straight.
  if (bodyAttached) sagSpeed -= 1000.0f * dt;
  // The spring is stiffer towards the ends; a rope with no horizontal
  // extent would be infinitely stiff and simply stays straight.
  const float e = std::fabs(L / 2.0f - (bodyPos + kEndMargin)) / (L / 2.0f);
  // For a level rope of 100, k is 10 in the middle (e = 0) and 2 at bodyPos 0 (e = 0.8). The pull
  // matches gravity at a sag of k / 3, so the body rests about 3.3 or 0.7 below the line.
  const float k = (ropeEnd.x - ropeStart.x) * 0.1f * (1.0f - e);
  if (k > 0.0f) {
    const float f = std::fabs(sag) / k * 3000.0f * dt;
    if (sag > 0.0f) {
      sagSpeed -= f;
    } else {
      sagSpeed += f;
    }
    sagSpeed -= sagSpeed * 1.5f * dt;
    // Uses the speed just updated; stepping with the old one would feed energy into the swing.
    sag += sagSpeed * dt;
  } else {
    sag = sagSpeed = 0.0f;
  }
  // A spring too stiff for the frame time would swing ever wider; a rope
  // never sags further than it is long.
  if (!(std::fabs(sag) <= L)) {
    sag = std::isnan(sag) ? 0.0f : std::copysign(L, sag);
    sagSpeed = 0.0f;
  }

  const float t = (bodyPos + kEndMargin) / L;
  const KVec2 along = ropeStart + (ropeEnd - ropeStart) * t;
  const KVec2 body = along + KVec2{0.0f, sag};
  KVec2 u1 = body - ropeStart, u2 = ropeEnd - body;
  const float l1 = Normalize2D(u1), l2 = Normalize2D(u2);
  const std::uint32_t n = segmentCount;
  // The points are spaced evenly along both runs, so none need fall on the body. With runs of 40
  // and 65 and n = 10 the step is 10.5: four points lie on the first run, and the fifth, at 42,
  // lands 2 beyond the body.
  const float step = (l1 + l2) / static_cast<float>(n);
  float s = 0.0f;
  std::uint32_t i = 0;
  if (l1 > 0.0f) {
    for (; s < l1 && i < n; ++i, s += step) points[i] = ropeStart + u1 * s;
  }
  s -= l1;
  // Point n is not touched and keeps the right end that Init gave it.
  for (; i < n; ++i, s += step) points[i] = body + u2 * s;

  const float* position = Position();
  bodyXY_.SetVec2(*this, KVec2{position[0], position[1]} + body);
}

void ClassHorizontalRope::PlaceBody(float x) {
  const float L = ropeLength;
  if (!(L > 0.0f)) return;  // not initialised
  const float* position = Position();
  const float dx = ropeEnd.x - ropeStart.x;
  // A rope without horizontal extent has no point below x: the middle.
  float t = dx != 0.0f ? ((x - position[0]) - ropeStart.x) / dx : 0.5f;
  // With the object at x = 500 and a level rope from 0 to 100, x = 530 gives t = 0.3 and a = 20.
  // At x = 505, a would be -5, so a becomes 0 and t 0.1; both are changed together so that
  // "bodyPos" and "bodyXY" name the same point.
  float a = L * t - kEndMargin;
  if (!(a >= 0.0f)) {
    a = 0.0f;
    t = kEndMargin / L;
  }
  const float limit = length_.Float(*this, L - 2 * kEndMargin);
  if (a > limit) {
    a = limit;
    t = 1.0f - kEndMargin / L;
  }
  bodyPos_.SetFloat(*this, a);
  bodyXY_.SetVec2(*this, KVec2{position[0], position[1]} + ropeStart + (ropeEnd - ropeStart) * t);
  bodyAttached = true;
  sag = sagSpeed = 0.0f;
}

void ClassHorizontalRope::GetBounds(KVec2& min, KVec2& max) {
  min = {ropeStart.x - 30.0f, std::min(ropeStart.y, ropeEnd.y) - 30.0f};
  max = {ropeEnd.x + 30.0f, std::max(ropeStart.y, ropeEnd.y) + 30.0f};
}

}  // namespace fennicks::game
