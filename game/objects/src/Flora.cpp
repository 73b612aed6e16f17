/*
 * Draws a plant as two textured quads, one above the other, whose top edge sways sideways while
 * the middle and bottom rows stay in line. Init sizes the mesh from the material and the sprite's
 * scale and starts the swing clock at a random phase. Update advances that clock and rewrites the
 * vertex positions, reading the script's swing variables afresh, so a script can change the sway
 * while it runs. In editor mode no mesh is built.
 */
#include "game/objects/Flora.h"

#include <cmath>
#include <numbers>

#include "crt/rand.h"
#include "game/objects/LevelObjects.h"
#include "kengine/core/Log.h"

namespace fennicks::game {

using namespace KEngine;

namespace {

// A swing setting the script left unusable counts as none.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

ClassFlora::ClassFlora(Script::KClass* cls, const char* name)
    : GeometrySprite(cls, name),
      material_(*this, "Material", ObjectVar::kString),
      swingPart_(*this, "swingPart", ObjectVar::kFloat),
      swingAmplitude_(*this, "swingAmplitude", ObjectVar::kFloat),
      swingFrequency_(*this, "swingFrequency", ObjectVar::kFloat) {}

ClassFlora::~ClassFlora() = default;

void ClassFlora::Init() {
  GeometrySprite::Init();
  if (editorMode) return;
  const KVec2 size = UseMaterial(material_.String(*this));
  textureWidth = size.x * scale;
  textureHeight = size.y * scale;
  float rows[9];
  EulerToMatrix(rows, 0.0f, 0.0f, angle);
  geometryNode.SetRotation(rows);
  const float frequency = Finite(swingFrequency_.Float(*this));
  swingClock = 0.0f;
  // Spreads the plants over one period so that they do not sway in step: at frequency 0.5 a draw
  // of 32767 starts the clock at 2, one full swing.
  if (frequency != 0.0f) swingClock = static_cast<float>(crt::rand()) / 32767.0f / frequency;
  BuildGeometry();
  BoundsToSphere();
}

void ClassFlora::Update(float dt) {
  if (!editorMode) {
    swingClock += dt;
    if (geometry) {
      WriteMesh(false);
      BoundsToSphere();
    }
  }
  GeometrySprite::Update(dt);
}

void ClassFlora::BuildGeometry() {
  if (!std::isfinite(textureWidth) || !std::isfinite(textureHeight)) {
    Log("ClassFlora '%s': a scale of %g leaves the plant without a size; it is not drawn.\n", Name().c_str(), scale);
    // Zero keeps the bounds finite for the sphere that Init takes from them next.
    textureWidth = textureHeight = 0.0f;
    return;
  }
  if (!Create(6, 4)) return;
  RenderGeometry* g = geometry.Get();
  std::uint32_t* indices = g->LockIndices();
  if (indices == nullptr) return;
  // The middle row, vertices 2 and 3, belongs to both quads, and all four triangles wind the same
  // way.
  const std::uint32_t order[12] = {1, 0, 2, 2, 3, 1, 3, 2, 4, 4, 5, 3};
  std::copy(order, order + 12, indices);
  g->UnlockIndices();
  WriteMesh(true);
  AttachGeometry(4);
}

void ClassFlora::WriteMesh(bool full) {
  const float w = textureWidth, h = textureHeight;
  const float part = Finite(swingPart_.Float(*this));
  const float amplitude = Finite(swingAmplitude_.Float(*this));
  const float frequency = Finite(swingFrequency_.Float(*this));
  // swingPart is the share of the height, from the top, that bends: h = 100 and part = 0.25 put
  // the rows at 50, 25 and -50, and vM = 0.25 matches the texture to that.
  const float top = h / 2.0f, middle = h / 2.0f - part * h, bottom = -h / 2.0f;
  float o = amplitude * w * std::sin(frequency * 2.0f * std::numbers::pi_v<float> * swingClock);
  if (!std::isfinite(o)) o = 0.0f;  // a clock run out of precision
  const float uL = flipHorizontal ? 1.0f : 0.0f, uR = 1.0f - uL;
  const float vT = flipVertical ? 1.0f : 0.0f, vB = 1.0f - vT;
  const float vM = flipVertical ? 1.0f - part : part;
  const MeshVertex vertices[6] = {
      {{-w / 2.0f + o, top}, {uL, vT}},  {{w / 2.0f + o, top}, {uR, vT}},  {{-w / 2.0f, middle}, {uL, vM}},
      {{w / 2.0f, middle}, {uR, vM}},    {{-w / 2.0f, bottom}, {uL, vB}}, {{w / 2.0f, bottom}, {uR, vB}},
  };
  WriteVertices(6, [&](std::uint32_t i) { return vertices[i]; }, !full);
}

// The plant at rest, centred on its position; the sway is not included.
void ClassFlora::GetBounds(KVec2& min, KVec2& max) {
  min = {-textureWidth / 2.0f, -textureHeight / 2.0f};
  max = {textureWidth / 2.0f, textureHeight / 2.0f};
}

}  // namespace fennicks::game
