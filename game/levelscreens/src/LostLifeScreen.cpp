/*
 * Tells the player that a life or the whole run is lost and waits for a key. The key starts a
 * black cover and closes the screen, and the destructor acts on the outcome. IsGameOver is asked
 * afresh at each step, so text and outcome both follow the hero's current lives.
 */
#include "game/levelscreens/LostLifeScreen.h"

#include <algorithm>

#include "Overlay.h"
#include "game/core/Profiles.h"
#include "game/levelscreens/LevelScreenHooks.h"
#include "game/levelscreens/LevelScreens.h"
#include "kengine/app/KApplication.h"
#include "kengine/font/KFont.h"
#include "kengine/render/RenderDevice.h"

namespace fennicks::game {

// Zero lives still means play goes on; only a negative count ends the run. Without the hook the
// answer is no.
bool IsGameOver() {
  const auto& lives = levelScreenHooks().heroLives;
  return lives && lives() < 0;
}

LostLifeScreen::LostLifeScreen(Screen* opener, bool keyDelay) : Screen(opener, false), keyDelay(keyDelay) {
  givesWay = true;
  // Refills the profile's lives, while IsGameOver goes on asking the heroLives hook.
  if (IsGameOver() && currentProfile != nullptr) currentProfile->lives = 3;
}

LostLifeScreen::~LostLifeScreen() {
  // A replaced screen decides nothing: the screen over the HUD now does.
  if (KEngine::quitRequested || Superseded()) return;
  if (IsGameOver()) {
    if (CurrentHud() != nullptr)
      if (auto& f = levelScreenHooks().closeHudToTopScores) f(EnterRunScore());
    return;
  }
  if (auto& f = levelScreenHooks().respawnPlayer) f();
  StartOverlay(kOverlayBlack, kOverlayUncover, 4.0f, 1);
}

void LostLifeScreen::Update(float dt) {
  time += dt;
  Screen::Update(dt);
}

void LostLifeScreen::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  Screen::Draw(x, y, canvas);
  KEngine::KFont* font = SelectFont(false);
  if (font == nullptr) return;
  const float cw = float(canvas->GetWidth()), ch = float(canvas->GetHeight());
  auto centred = [&](const char* key, const KEngine::TextStyle& style, float ty) {
    const char16_t* text = Local(key).c_str();
    float w = 0.0f;
    font->MeasureText(style, text, &w, -1);
    font->DrawText(style, canvas, (cw - w) / 2.0f, ty, text, -1);
  };
  centred(IsGameOver() ? "IG_GAMEOVER" : "IG_LOSTLIFE", {1.0f, 1.0f, 1.0f, alpha, 1.6f, 0}, 0.2f * ch);
  const float delay = Delay();
  if (time > delay) {
    // The prompt fades in over half a second after the delay, then follows the screen's alpha.
    // With the three-second delay, time 3.25 gives 0.5.
    const float a = time < delay + 0.5f ? 2.0f * (time - delay) : alpha;
    centred("IG_PRESSKEY", {1.0f, 1.0f, 1.0f, a, 0.6f, 0}, 0.8f * ch);
  }
}

void LostLifeScreen::OnKey(const KEngine::KeyEvent& event) {
  if (time <= Delay()) return;
  Close();
  StartOverlay(kOverlayBlack, kOverlayCover, 4.0f, 1);
}

}  // namespace fennicks::game
