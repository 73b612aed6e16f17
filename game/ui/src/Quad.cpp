/*
 * Draws a single textured quad through the canvas, with one overload for raw material pointers and
 * one that unwraps a shared handle.
 */
#include "game/ui/Quad.h"

namespace fennicks::game {

void DrawQuad(KEngine::RenderCanvas* canvas, KEngine::RenderMaterial* material, const Colour& colour, float x, float y,
              float w, float h, float u, float v, float du, float dv) {
  // Missing or dead materials are skipped silently, so callers such as LevelInfoFrame::Draw can
  // pass art that failed to load.
  if (canvas == nullptr || material == nullptr || !material->IsAlive()) return;
  const float quad[8] = {x, y, w, h, u, v, du, dv};
  canvas->DrawQuads(material, colour.Data(), 1, quad);
}

void DrawQuad(KEngine::RenderCanvas* canvas, const KEngine::KUnknownPtr<KEngine::RenderMaterial>& material,
              const Colour& colour, float x, float y, float w, float h, float u, float v, float du, float dv) {
  DrawQuad(canvas, material.Alive(), colour, x, y, w, h, u, v, du, dv);
}

}  // namespace fennicks::game
