/*
 * Draws the HUD from the values HudScreen::Update has prepared: health, fades, arrow direction and
 * panel rectangles. Each panel is put together from quads of a shared texture, placed in canvas
 * pixels with y growing downwards. While the cinematic fade is above its threshold the lives,
 * score and artefact panels give way to two black bars. The numbers and artefact icons are child
 * widgets, so the panels only set their visibility or position and Screen::Draw runs after them.
 */
#include <cmath>
#include <numbers>

#include "game/core/GameState.h"
#include "game/core/Video.h"
#include "game/hud/HudScreen.h"
#include "game/player/StoryScript.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/font/KFont.h"
#include "kengine/particles/GuiParticleSystem.h"

namespace fennicks::game {
namespace {

using KEngine::RenderCanvas;
using Material = KEngine::KUnknownPtr<KEngine::RenderMaterial>;

// The fade runs from 0 to 1; the small margin keeps a rest close to zero from hiding the panels.
constexpr float kCinematicThreshold = 0.001f;
// Side of the panel texture in texels, the divisor that turns texel positions into 0 to 1
// coordinates.
constexpr float kAtlas = 256.0f;

// A quad from an atlas region given in texels.
void AtlasQuad(RenderCanvas* canvas, const Material& m, const Colour& c, float x, float y, float w, float h, float u,
               float v, float du, float dv) {
  DrawQuad(canvas, m, c, x, y, w, h, u / kAtlas, v / kAtlas, du / kAtlas, dv / kAtlas);
}

bool Hidden(float cinematicFade) { return cinematicFade > kCinematicThreshold; }

}  // namespace

void HudScreen::Draw(std::int32_t x, std::int32_t y, RenderCanvas* canvas) {
  // The panel methods switch the child widgets on or off, so they must run before Screen::Draw.
  // The tip panel comes after the cinematic bars and so lies over them.
  DrawLivesPanel(canvas);
  DrawScoreBar(canvas);
  DrawArtefactArrow(canvas);
  DrawArtefactPanel(canvas);
  DrawCinematicBars(canvas);
  DrawTipPanel(canvas);
  Screen::Draw(x, y, canvas);
}

void HudScreen::DrawLivesPanel(RenderCanvas* canvas) {
  livesLabel.SetVisible(!Hidden(cinematicFade));
  if (Hidden(cinematicFade)) return;
  const float H = float(guiHeight);
  AtlasQuad(canvas, panelMaterial, kWhite, 10, H - 84, 167, 74, 0, 0, 167, 74);
  // Characters 0-3 stand in a column, the rocket beside the last; others have no portrait.
  if (character >= 0 && character <= 4) {
    // The portraits are 64 texels square: character 2 is read at (192, 128), character 4 at (128,
    // 192).
    const float u = character == 4 ? 128.0f : 192.0f;
    const float v = character == 4 ? 192.0f : 64.0f * float(character);
    AtlasQuad(canvas, panelMaterial, kWhite, 15, H - 79, 64, 64, u, v, 64, 64);
  }
  // The same width is used on screen and in the texture, so the bar is cut off rather than
  // squeezed. At half health it is 47.5 pixels long.
  const float width = 95.0f * displayedHealth;
  if (width <= 0.0f) return;
  // Two versions of the bar cross-fade with weights that add up to 1. Phase 0 shows only the
  // first, phase 0.5 only the second, and phase 1 matches phase 0, so the wrap in UpdateHealth is
  // not seen.
  const float c = std::cos(2.0f * std::numbers::pi_v<float> * warningPhase);
  const Colour first{1, 1, 1, 0.5f + 0.5f * c}, second{1, 1, 1, 0.5f - 0.5f * c};
  if (first.a > 0.0f) AtlasQuad(canvas, panelMaterial, first, 78, H - 27, width, 13, 68, 102, width, 13);
  if (second.a > 0.0f) AtlasQuad(canvas, panelMaterial, second, 78, H - 27, width, 13, 68, 81, width, 13);
}

void HudScreen::DrawScoreBar(RenderCanvas* canvas) {
  scoreLabel.SetVisible(!Hidden(cinematicFade));
  if (Hidden(cinematicFade)) return;
  const float x = float(scoreBar.x), y = float(scoreBar.y), w = float(scoreBar.w), h = float(scoreBar.h);
  const Material& m = panelMaterial;
  // A frame in nine parts: the four corners keep their 15 pixels, and the edges and the middle
  // stretch to any width. A stretched part has a texture extent of 0 along its long side, which
  // repeats the single texel line at 144.
  AtlasQuad(canvas, m, kWhite, x, y, 15, 15, 129, 129, 15, 15);
  AtlasQuad(canvas, m, kWhite, x + w - 15, y, 15, 15, 144, 129, 15, 15);
  AtlasQuad(canvas, m, kWhite, x, y + h - 15, 15, 15, 129, 144, 15, 15);
  AtlasQuad(canvas, m, kWhite, x + w - 15, y + h - 15, 15, 15, 144, 144, 15, 15);
  AtlasQuad(canvas, m, kWhite, x + 15, y, w - 30, 15, 144, 129, 0, 15);
  AtlasQuad(canvas, m, kWhite, x + 15, y + h - 15, w - 30, 15, 144, 144, 0, 15);
  AtlasQuad(canvas, m, kWhite, x, y + 15, 15, h - 30, 129, 144, 15, 0);
  AtlasQuad(canvas, m, kWhite, x + w - 15, y + 15, 15, h - 30, 144, 144, 15, 0);
  AtlasQuad(canvas, m, kWhite, x + 15, y + 15, w - 30, h - 30, 144, 144, 0, 0);
  // Drawn last so that it covers the frame's top left corner, reaching 2 pixels outside it.
  AtlasQuad(canvas, m, kWhite, x - 2, y - 2, 40, 40, 15, 80, 40, 40);
}

void HudScreen::DrawArtefactArrow(RenderCanvas* canvas) {
  if (!arrowOn || StoryControl.suppressPlayerActions || StoryControl.hideArtifactArrow) return;
  if (!arrowMaterial.IsAlive()) return;
  const float length = std::hypot(arrowDirection[0], arrowDirection[1]);
  if (!(length > 0.0f)) return;  // on the target: no direction to point
  const float nx = arrowDirection[0] / length, ny = arrowDirection[1] / length;
  // The arrow aims at a point 40 world units short of the target, so that it does not cover it.
  // Coordinates here are relative to the hero, with y upwards.
  float px = arrowDirection[0] - 40.0f * nx, py = arrowDirection[1] - 40.0f * ny;
  const float vw = camera.orthoWidth, vh = camera.orthoHeight;
  const float ox = heroOffset[0], oy = heroOffset[1];
  // The view's edges, drawn in by 20 units a side and shifted into hero coordinates. With a view
  // 800 wide and the hero 100 right of the camera, left is -480 and right is 280.
  const float left = -(vw - 40.0f) / 2.0f - ox, right = (vw - 40.0f) / 2.0f - ox;
  // Moved along the ray from the hero: both coordinates scale together.
  if (px < left && px != 0.0f) py *= left / px, px = left;
  // The other coordinate has to be scaled before px is overwritten. With right at 280, the point
  // (560, 100) becomes (280, 50).
  if (px > right && px != 0.0f) py *= right / px, px = right;
  const float top = (vh - 40.0f) / 2.0f - oy, bottom = -(vh - 40.0f) / 2.0f - oy;
  if (py > top && py != 0.0f) px *= top / py, py = top;
  if (py < bottom && py != 0.0f) px *= bottom / py, py = bottom;

  // Both waves share one beat: s2 is about -1 when s1 is 0 and about 1 when s1 is 1. The arrow is
  // 48 by 64 at its foremost point and 64 by 56 when drawn back 32 units.
  const float s1 = std::fabs(std::sin(3.0f * timeAlive)), s2 = std::sin(6.0f * timeAlive - 1.57f);
  const float W = float(guiWidth), H = float(guiHeight);
  const float w = 56.0f + 8.0f * s2, h = 60.0f - 4.0f * s2;
  KEngine::CanvasSprite sprite{};
  sprite.texLeft = 0.0f, sprite.texTop = 0.0f, sprite.texRight = 1.0f, sprite.texBottom = 1.0f;
  sprite.left = -w / 2.0f, sprite.top = -h / 2.0f, sprite.right = w / 2.0f, sprite.bottom = h / 2.0f;
  // World units become canvas pixels through W / vw and H / vh, measured from the centre. The y
  // term is subtracted because canvas y grows downwards.
  sprite.centerX = W / 2.0f + W / vw * (ox + px - 32.0f * s1 * nx);
  sprite.centerY = H / 2.0f - H / vh * (oy + py - 32.0f * s1 * ny);
  // Turns the sprite's own x axis to (nx, -ny), the arrow's direction on a canvas whose y axis is
  // flipped.
  sprite.m00 = nx, sprite.m01 = -ny, sprite.m10 = -ny, sprite.m11 = -nx;
  canvas->DrawParticles(arrowMaterial.Get(), kWhite.Data(), 1, &sprite);
}

void HudScreen::DrawArtefactPanel(RenderCanvas* canvas) {
  if (!panelShown) return;
  const std::int32_t n = std::min(gameSession.artefactsTotal, kSlots);
  const bool shown = !Hidden(cinematicFade);
  for (std::int32_t i = 0; i < n; ++i) {
    slots[i].SetVisible(shown && slotFilled[i]);
    if (!shown) continue;
    // Slots run from right to left, 100 pixels apart, and rise 120 pixels from the bottom edge as
    // panelAlpha goes from 0 to 1.
    const float fx = float(guiWidth - 120 - 100 * i), fy = float(guiHeight) - 120.0f * panelAlpha;
    AtlasQuad(canvas, panelMaterial, kWhite, fx, fy, 98, 99, 1, 129, 98, 99);
    slots[i].SetPosition(std::int32_t(fx) + 50, std::int32_t(fy + 50.0f));
  }
}

void HudScreen::DrawCinematicBars(RenderCanvas* canvas) {
  if (!Hidden(cinematicFade)) return;
  // Each bar grows to a tenth of the height: 60 pixels on a 600 pixel screen at full fade.
  const float W = float(guiWidth), H = float(guiHeight), b = H * cinematicFade / 10.0f;
  const Colour black{0, 0, 0, alpha};
  canvas->FillRect(0, 0, W, b, black.Data());
  canvas->FillRect(0, H - b, W, b + 1.0f, black.Data());
}

void HudScreen::DrawTipPanel(RenderCanvas* canvas) {
  if (tipAlpha < 0.001f) return;
  const Colour c{1, 1, 1, tipAlpha};
  // The frame reaches 50 pixels past the text panel at the sides and 35 above and below, leaving
  // room for its 64 pixel border.
  const float x = float(tipPanel.x - 50), y = float(tipPanel.y - 35);
  const float w = float(tipPanel.w + 100), h = float(tipPanel.h + 70);
  const Material& m = tipFrameMaterial;
  constexpr float k = 64.0f;
  DrawQuad(canvas, m, c, x, y, k, k, 0.0f, 0.0f, 0.5f, 0.5f);
  DrawQuad(canvas, m, c, x + w - k, y, k, k, 0.5f, 0.0f, 0.5f, 0.5f);
  DrawQuad(canvas, m, c, x, y + h - k, k, k, 0.0f, 0.5f, 0.5f, 0.5f);
  DrawQuad(canvas, m, c, x + w - k, y + h - k, k, k, 0.5f, 0.5f, 0.5f, 0.5f);
  DrawQuad(canvas, m, c, x + k, y, w - 2 * k, k, 0.5f, 0.0f, 0.0f, 0.5f);
  DrawQuad(canvas, m, c, x + k, y + h - k, w - 2 * k, k, 0.5f, 0.5f, 0.0f, 0.5f);
  DrawQuad(canvas, m, c, x, y + k, k, h - 2 * k, 0.0f, 0.5f, 0.5f, 0.0f);
  DrawQuad(canvas, m, c, x + w - k, y + k, k, h - 2 * k, 0.5f, 0.5f, 0.5f, 0.0f);
  DrawQuad(canvas, m, c, x + k, y + k, w - 2 * k, h - 2 * k, 0.5f, 0.5f, 0.0f, 0.0f);

  const float W = float(guiWidth), H = float(guiHeight);
  // Rises together with the artefact panel so that the two do not overlap. At rest 16 of its 128
  // pixels hang over the right and bottom edges.
  DrawQuad(canvas, hintPortraitMaterial, c, W - 112.0f, H - 112.0f - 120.0f * panelAlpha, 128, 128);

  if (!tipModal) return;
  KEngine::KFont* const button = buttonFont;
  if (button == nullptr) return;
  // The scale swings between 1.0 and 1.2 once every two seconds. The text is measured with this
  // same style each frame, so it stays centred while it pulses.
  const KEngine::TextStyle style{1, 1, 1, tipAlpha, 1.1f + 0.1f * std::sin(std::numbers::pi_v<float> * tipTime), 0};
  float tw = 0.0f;
  if (!button->MeasureText(style, tipPressKey.c_str(), &tw, -1)) return;
  const float th = button->GetHeight(style);
  button->DrawText(style, canvas, float(tipPanel.x) + (float(tipPanel.w) - tw) / 2.0f,
                   float(tipPanel.y + tipPanel.h) - 15.0f - th / 2.0f, tipPressKey.c_str(), -1);
}

void StartScoreBarEffect() {
  if (currentHud == nullptr) return;
  KEngine::KGuiParticleSystemPtr effect = KEngine::CreateGuiParticleSystem("guipsysItemOnScoresBar");
  // The lookup by name may yield no live effect, so the position is set only when there is one.
  if (effect.IsAlive()) {
    effect->screenPosition[0] = 100.0f;
    effect->screenPosition[1] = 30.0f;
  }
}

}  // namespace fennicks::game
