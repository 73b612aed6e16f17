/*
 * Paints the whole GUI white, fits a 4:3 picture into it and draws one localised line of text near
 * the bottom. Update counts time only while the screen's state is kShown; Draw takes the text's
 * fade and pulse from that count, and Close does nothing until it is above zero. portraitHidden is
 * set from construction to destruction.
 */
#include "game/screens/AboutScreen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/ui/GameUiRoot.h"
#include "game/ui/Quad.h"
#include "kengine/font/KFont.h"
#include "kengine/input/KInput.h"

namespace fennicks::game {

// The side that is too long is shortened: at 1920 x 1080, q = 480 and t = 360, so w becomes 1440
// and the picture starts at x = 240. Only the first 0.75 of the texture's height is used.
AboutScreen::Rect FitBillboard(std::int32_t W, std::int32_t H) {
  const std::int32_t q = W / 4, t = H / 3;
  float w = float(W), h = float(H);
  if (q > t) w = float(4 * t);
  else if (q < t) h = float(3 * q);
  return AboutScreen::Rect{float((W - std::int32_t(w)) / 2), float((H - std::int32_t(h)) / 2), w, h, 0.0f, 0.0f,
                           1.0f, 0.75f};
}

AboutScreen::AboutScreen(Screen* opener) : Screen(opener, false) {
  const std::int32_t W = guiWidth, H = guiHeight;
  SetSize(W, H);
  portraitHidden = true;
  billboard = KEngine::KMaterial::GetMaterial("Data\\Gfx\\Ui\\AboutFundBillboard.dds");
  if (billboard) quad = FitBillboard(W, H);
  keyLine = KEngine::KUString::GetLocal(KEngine::KString("M_PRESSANYKEY"));
  titleFont = KEngine::GetFont(KEngine::KString("Title"));
}

AboutScreen::~AboutScreen() { portraitHidden = false; }

void AboutScreen::Close() {
  if (shownTime > 0.0f) Screen::Close();
}

void AboutScreen::OnKey(const KEngine::KeyEvent& event) {
  if (event.kind == KEngine::KeyEvent::kPressed) Close();
}

void AboutScreen::Update(float dt) {
  if (state == kShown) shownTime += dt;
  Screen::Update(dt);
}

void AboutScreen::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  const float W = float(guiWidth), H = float(guiHeight);
  const float paper[4] = {1.0f, 1.0f, 1.0f, alpha};
  canvas->FillRect(0.0f, 0.0f, W, H, paper);
  if (billboard) {
    DrawQuad(canvas, billboard, Colour{1.0f, 1.0f, 1.0f, alpha}, quad.x, quad.y, quad.w, quad.h, quad.u, quad.v, quad.du,
             quad.dv);
  }
  GuiItem::Draw(x, y, canvas);
  KEngine::KFont* const font = titleFont;
  if (font == nullptr) return;
  // The scale swings from 1.0 at time 0 to 1.1 after one second and back after two.
  const float pulse = 1.05f - 0.05f * std::cos(std::numbers::pi_v<float> * shownTime);
  // The line fades in over its first second, then follows the screen's alpha.
  const KEngine::TextStyle style{1.0f, 1.0f, 1.0f, std::min({shownTime, 1.0f, alpha}), pulse, 0};
  float w = 0.0f;
  font->MeasureText(style, keyLine.c_str(), &w, -1);
  const float h = font->GetHeight(style);
  // Without the billboard the line stays centred under the white page.
  const float centre = billboard ? quad.x + quad.w * 212.0f / 1024.0f : W / 2.0f;
  // 30 units above the picture's bottom, which is the screen's unless the
  // GUI is taller than 4:3: below the picture the white line would be lost
  // on the white band.
  const float bottom = billboard ? quad.y + quad.h : H;
  font->DrawText(style, canvas, centre - w / 2.0f, bottom - 30.0f - h / 2.0f, keyLine.c_str(), -1);
}

}  // namespace fennicks::game
