/*
 * Builds an upright ladder once, in Init, as a stack of textured quads as high as the first two
 * way points are apart. There is no per-frame work here. A pieceCount of 0 means that no mesh was
 * attached.
 */
#include "game/objects/VertLadder.h"

#include <cmath>

#include "game/objects/LevelObjects.h"
#include "kengine/core/Log.h"

namespace fennicks::game {

using namespace KEngine;

ClassVertLadder::ClassVertLadder(Script::KClass* cls, const char* name)
    : GeometrySprite(cls, name),
      material_(*this, "Material", ObjectVar::kString),
      wayPoints_(*this, "WayPoints", ObjectVar::kVec2Array),
      ready_(*this, "bReady", ObjectVar::kWord) {}

ClassVertLadder::~ClassVertLadder() = default;

void ClassVertLadder::Init() {
  GeometrySprite::Init();
  if (editorMode) return;
  const KVec2 size = UseMaterial(material_.String(*this));
  textureWidth = size.x;
  textureHeight = size.y;
  ladderBottom = 0.0f;
  ladderHeight = 0.0f;
  if (wayPoints_.Count(*this) > 1) {
    const float dy = wayPoints_.Element(*this, 1).y - wayPoints_.Element(*this, 0).y;
    if (std::isfinite(dy)) {
      ladderHeight = dy;
      // A second way point below the first makes the ladder hang under the origin: dy -200 gives
      // bottom -200 and height 200.
      if (dy < 0.0f) {
        ladderBottom = dy;
        ladderHeight = -dy;
      }
    }
  }
  const float piece = textureHeight * 0.25f;
  if (ladderHeight < piece) {
    // Grown evenly at both ends: with 16-unit pieces, a height of 10 becomes 16 and the bottom
    // moves down by 3.
    ladderBottom -= (piece - ladderHeight) / 2.0f;
    ladderHeight = piece;
  }
  ready_.SetInt(*this, 1);
  BuildGeometry();
  BoundsToSphere();
}

void ClassVertLadder::BuildGeometry() {
  pieceCount = 0;
  const float piece = textureHeight * 0.25f;
  const float pieces = ladderHeight / piece;
  if (!(piece > 0.0f)) {
    Log("ClassVertLadder '%s': material \"%s\" has no height; the ladder is not drawn.\n", Name().c_str(),
        material_.String(*this).c_str());
    return;
  }
  // One less than the limit leaves room for the extra quad.
  if (!(pieces <= static_cast<float>(kMaxQuads - 1))) {
    Log("ClassVertLadder '%s': %g units is too high for a ladder of %g-unit pieces; it is not drawn.\n",
        Name().c_str(), ladderHeight, piece);
    return;
  }
  // At least one: Init has made the ladder one piece high or more.
  const auto n = static_cast<std::uint32_t>(RoundFloat(pieces));
  if (!Create(4 * (n + 1), 2 * (n + 1)) || !WriteIndices(QuadIndices::kSeparate, n + 1)) return;
  // The pieces stretch to fit: height 100 with 16-unit pieces gives n = 6 and a step of about
  // 16.67.
  const float step = ladderHeight / static_cast<float>(n);
  const float halfW = textureWidth / 2.0f;
  // The n + 1 quads reach half a step past the ladder at either end.
  const float top = ladderBottom + ladderHeight + step / 2.0f;
  const bool written = WriteVertices(4 * (n + 1), [&](std::uint32_t i) {
    const std::uint32_t q = i / 4, corner = i % 4;
    float v = 0.75f;  // the bottom piece
    if (q == 0) {
      v = 0.0f;  // the top piece
    } else if (q < n) {
      // For n = 4 the quads start at v 0, 0.25, 0.5, 0.25 and 0.75.
      v = q % 2 == 1 ? 0.25f : 0.5f;
    }
    const float y = top - static_cast<float>(q) * step;
    const bool right = corner % 2 == 1, lower = corner >= 2;
    return MeshVertex{{right ? halfW : -halfW, lower ? y - step : y}, {right ? 1.0f : 0.0f, lower ? v + 0.25f : v}};
  });
  if (!written) return;
  AttachGeometry(2 * (n + 1));
  pieceCount = n;
}

void ClassVertLadder::GetBounds(KVec2& min, KVec2& max) {
  min = {-textureWidth / 2.0f, ladderBottom};
  max = {textureWidth / 2.0f, ladderBottom + ladderHeight};
}

}  // namespace fennicks::game
