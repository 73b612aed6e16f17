/*
 * Draws one textured quad from the object's origin to the script's EndPoint, which is relative to
 * the object. The quad is always built along the x axis and the node's rotation turns it towards
 * the end point, so a new direction alone costs no vertex upload. Update watches EndPoint and
 * calls Apply when it differs from the stored end. A stripe whose material or index buffer could
 * not be had is marked broken, and is then neither reshaped nor drawn.
 */
#include "game/objects/Stripe.h"

#include <cmath>
#include <numbers>

#include "game/objects/GeometryPart.h"
#include "kengine/land/GeometryUpload.h"
#include "kengine/material/KMaterial.h"
#include "kengine/render/RenderLayers.h"

namespace fennicks::game {

using namespace KEngine;

ClassStripe::ClassStripe(Script::KClass* cls, const char* name)
    : KGeometryEntity(cls, name),
      material_(*this, "Material", ObjectVar::kString),
      endPoint_(*this, "EndPoint", ObjectVar::kVec2) {}

ClassStripe::~ClassStripe() = default;

void ClassStripe::Init() {
  KGeometryEntity::Init();
  KUnknownPtr<RenderMaterial> material = KMaterial::GetMaterial(material_.String(*this).c_str());
  if (!material.IsAlive()) {
    broken = true;
    return;
  }
  node.sections[0].material = material;
  textureWidth = static_cast<float>(material->GetWidth());
  textureHeight = static_cast<float>(material->GetHeight());
  if (renderDevice != nullptr) geometry = renderDevice->CreateGeometry(RenderGeometry::kTexCoords, 4, 2, 1, 0);
  std::uint32_t* indices = geometry.IsAlive() ? geometry->LockIndices() : nullptr;
  if (indices == nullptr) {
    geometry.Reset();
    broken = true;
    return;
  }
  // Corners 0 and 1 are the start's lower and upper ones, 2 and 3 the end's. Both triangles turn
  // the same way and share the diagonal from 1 to 2.
  const std::uint32_t order[6] = {1, 0, 2, 2, 3, 1};
  std::copy(order, order + 6, indices);
  geometry->UnlockIndices();
  // Forced, because the new geometry needs its vertices even if the length equals the stored one.
  Apply(true);
  node.sections[0].firstTriangle = 0;
  node.sections[0].triangleCount = 2;
  node.SetGeometry(geometry);
}

void ClassStripe::Apply(bool force) {
  stripeEnd = endPoint_.Vec2(*this);
  if (!std::isfinite(stripeEnd.x) || !std::isfinite(stripeEnd.y)) stripeEnd = {};
  const float length = std::hypot(stripeEnd.x, stripeEnd.y);
  // Going from (30, 40) to (-40, 30) keeps the length at 50, so only the rotation changes.
  if (length != stripeLength || force) {
    stripeLength = length;
    WriteVertices();
  }
  float rows[9];
  EulerToMatrix(rows, 0.0f, 0.0f, std::atan2(stripeEnd.y, stripeEnd.x) / std::numbers::pi_v<float> * 180.0f);
  node.SetRotation(rows);
  center = {stripeEnd.x / 2.0f, stripeEnd.y / 2.0f, 0.0f};
}

void ClassStripe::WriteVertices() {
  RenderGeometry* g = geometry.Alive();
  if (g == nullptr) return;
  const float L = stripeLength, h = textureHeight / 2.0f;
  // A texture without width does not repeat.
  const float u = textureWidth > 0.0f ? L / textureWidth : 0.0f;
  const MeshVertex corners[4] = {{{0.0f, -h}, {0.0f, 1.0f}}, {{0.0f, h}, {0.0f, 0.0f}},
                                 {{L, -h}, {u, 1.0f}},        {{L, h}, {u, 0.0f}}};
  g->CanLockVertices();
  land::FillStream(*g, 0, RenderGeometry::kTexCoordStream, 4, [&](std::uint32_t i, float* out) {
    out[0] = corners[i].uv.x, out[1] = corners[i].uv.y;
    return std::size_t{2};
  });
  land::FillStream(*g, 0, RenderGeometry::kPositions, 4, [&](std::uint32_t i, float* out) {
    out[0] = corners[i].position.x, out[1] = corners[i].position.y, out[2] = 0.0f;
    return std::size_t{3};
  });
  g->UnlockVertices();
}

void ClassStripe::Update(float dt) {
  if (!broken) {
    const KVec2 wanted = endPoint_.Vec2(*this);
    // An EndPoint that is not finite never equals the zero stored for it, so Apply runs every
    // frame, but the length stays 0 and no vertices are rewritten.
    if (wanted.x != stripeEnd.x || wanted.y != stripeEnd.y) Apply(false);
  }
  KGeometryEntity::Update(dt);
}

void ClassStripe::GetRadius(float& out) { out = stripeLength / 2.0f; }

void ClassStripe::CollectRenderItems(RenderLayers* layers) {
  if (!broken) KGeometryEntity::CollectRenderItems(layers);
}

void ClassStripe::GetBounds(KVec2& min, KVec2& max) {
  // The end may lie on either side of the origin: (-40, 30) gives a box from (-40, 0) to (0, 30).
  min = {std::min(0.0f, stripeEnd.x), std::min(0.0f, stripeEnd.y)};
  max = {std::max(0.0f, stripeEnd.x), std::max(0.0f, stripeEnd.y)};
}

}  // namespace fennicks::game
