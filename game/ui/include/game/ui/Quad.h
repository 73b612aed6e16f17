// One textured quad on the canvas, the unit of everything the screens draw.
#pragma once
#include "kengine/render/RenderDevice.h"

namespace fennicks::game {

struct Colour {
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
  const float* Data() const { return &r; }
};
inline constexpr Colour kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// Nothing is drawn without a live material.
void DrawQuad(KEngine::RenderCanvas* canvas, KEngine::RenderMaterial* material, const Colour& colour, float x, float y,
              float w, float h, float u = 0.0f, float v = 0.0f, float du = 1.0f, float dv = 1.0f);
void DrawQuad(KEngine::RenderCanvas* canvas, const KEngine::KUnknownPtr<KEngine::RenderMaterial>& material,
              const Colour& colour, float x, float y, float w, float h, float u = 0.0f, float v = 0.0f,
              float du = 1.0f, float dv = 1.0f);

}  // namespace fennicks::game
