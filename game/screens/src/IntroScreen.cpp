/*
 * Plays a configured list of pictures, a built-in logo and movies one after another, then gives
 * way to the main menu. IntroScreen::Update drives them: Start prepares an item, the item's Update
 * returns false when it is over, and Draw paints the current one. A key press speeds the item up
 * and asks a movie to stop. The menu is opened by the destructor, so it follows however the screen
 * is closed, unless the program is quitting.
 */
#include "game/screens/IntroScreen.h"

#include <algorithm>

#include "game/core/Music.h"
#include "game/core/Profiles.h"
#include "game/core/Settings.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/NewProfileScreen.h"
#include "game/ui/GameUiRoot.h"
#include "game/ui/UiCursor.h"
#include "kengine/app/KApplication.h"
#include "kengine/material/KMaterial.h"

namespace fennicks::game {
namespace {

void Fill(KEngine::RenderCanvas* canvas, float w, float h, const Colour& c) {
  canvas->FillRect(0.0f, 0.0f, w, h, c.Data());
}

Colour White(float alpha) { return Colour{1.0f, 1.0f, 1.0f, alpha}; }

}  // namespace

IntroItem::IntroItem(std::string itemName, const float (&colour)[4])
    : name(std::move(itemName)), background{colour[0], colour[1], colour[2], colour[3]} {}

// IntroImage ----------------------------------------------------------------

bool IntroImage::Start() {
  material = KEngine::KMaterial::GetMaterial(name.c_str());
  // Half a second of plain white comes first; until time passes 0, Draw shows nothing of the
  // picture.
  time = -0.5f;
  return material.IsAlive();
}

bool IntroImage::Update(float dt) {
  time += dt;
  return time < 5.0f;
}

void IntroImage::Draw(KEngine::RenderCanvas* canvas) {
  // Pictures are laid out on an 800 x 600 page; the GUI space comes back after.
  const std::uint32_t oldW = canvas->GetWidth(), oldH = canvas->GetHeight();
  canvas->SetWidth(800);
  canvas->SetHeight(600);
  if (time <= 0.0f) {
    Fill(canvas, 800.0f, 600.0f, kWhite);
  } else {
    Fill(canvas, 800.0f, 600.0f, background);
    if (material) {
      const float w = float(material->GetWidth()), h = float(material->GetHeight());
      DrawQuad(canvas, material, White(std::min(time, 1.0f)), (800.0f - w) * 0.5f, (600.0f - h) * 0.5f, w, h);
    }
    // The white cover goes from full to none in the first second and back to full in the last: at
    // 4.25 it is a quarter opaque. The picture therefore begins and ends on white.
    if (time < 1.0f) Fill(canvas, 800.0f, 600.0f, White(1.0f - time));
    if (time > 4.0f) Fill(canvas, 800.0f, 600.0f, White(time - 4.0f));
  }
  canvas->SetWidth(oldW);
  canvas->SetHeight(oldH);
}

// IntroStudioLogo -----------------------------------------------------------

bool IntroStudioLogo::Start() {
  material = KEngine::KMaterial::GetMaterial("mtlOurLogo");
  time = -0.5f;
  return material.IsAlive();
}

bool IntroStudioLogo::Update(float dt) {
  time += dt;
  return time < 7.0f;
}

void IntroStudioLogo::Draw(KEngine::RenderCanvas* canvas) {
  const float W = float(guiWidth), H = float(guiHeight);
  Fill(canvas, W, H, kWhite);
  if (time <= 0.0f) return;
  // The strip opens from its centre over two seconds: at time 1, k1 is 0.5 and the strip is 40
  // wide.
  const float k1 = std::min(time / 2.0f, 1.0f);
  DrawQuad(canvas, material, kWhite, (W - 80.0f * k1) * 0.5f, (H - 256.0f) * 0.5f, 80.0f * k1, 256.0f, 0.6875f, 0.0f,
           0.3125f, 1.0f);
  if (time > 2.0f) {
    const float k2 = std::min((time - 2.0f) / 2.0f, 1.0f);
    // The rest of the same texture fades in between 2 and 4. The texture shares match the drawn
    // widths: 176 / 256 = 0.6875 here, and 80 / 256 = 0.3125 for the strip.
    DrawQuad(canvas, material, White(k2), (W - 176.0f) * 0.5f, (H - 256.0f) * 0.5f, 176.0f, 256.0f, 0.0f, 0.0f,
             0.6875f, 1.0f);
  }
  if (time > 6.0f) Fill(canvas, W, H, White(time - 6.0f));
}

// IntroVideo ----------------------------------------------------------------

IntroVideo::IntroVideo(std::string itemName, const float (&colour)[4])
    : IntroItem(std::move(itemName), colour), player(std::make_unique<KEngine::MoviePlayer>()) {}

// Opening waits for the first Draw, so Start reports success even for a movie that cannot be
// opened; failed then ends the item at the next Update.
bool IntroVideo::Start() {
  phase = 0;
  fade = 0.0f;
  failed = false;
  needsOpening = true;
  return true;
}

bool IntroVideo::Update(float dt) {
  if (failed) return false;
  player->Update();
  switch (phase) {
    case 0:
      fade += dt;
      if (fade >= 1.0f) {
        fade = 1.0f;
        phase = 1;
      }
      break;
    case 1:
      // A skip requested during the fade-in stays set and takes effect here, once the movie is
      // fully visible.
      if (player->IsFinished() || introSkipRequest) {
        phase = 2;
        fade = 1.0f;
      }
      break;
    case 2:
      fade -= dt;
      if (fade <= 0.0f) {
        fade = 0.0f;
        phase = 3;
        return false;
      }
      break;
    default:
      break;
  }
  return true;
}

void IntroVideo::Draw(KEngine::RenderCanvas* canvas) {
  const std::int32_t W = guiWidth, H = guiHeight;
  if (needsOpening) {
    needsOpening = false;
    rect[0] = rect[1] = 0;
    rect[2] = W;
    rect[3] = H;
    // The largest 4:3 size that fits.
    const std::int32_t q = W / 4, t = H / 3;
    const std::int32_t w = q == t ? W : q > t ? 4 * t : W;
    const std::int32_t h = q == t ? H : q > t ? H : 3 * q;
    if (!player->Open(name.c_str(), w, h)) failed = true;
  }
  Fill(canvas, float(W), float(H), background);
  if (!failed) player->Render(rect[0], rect[1], canvas);
  Fill(canvas, float(W), float(H), White(1.0f - fade));
}

// IntroScreen ---------------------------------------------------------------

IntroScreen::IntroScreen() : Screen(nullptr, false) {
  SetCursorVisible(false);
  for (const IntroEntry& e : gameSettings.intros) {
    switch (e.kind) {
      case IntroItemKind::BuiltIn:
        if (e.name == IntroStudioLogo::kBuiltInName) items.push_back(std::make_unique<IntroStudioLogo>(e.name, e.backColor));
        break;
      case IntroItemKind::Image:
        items.push_back(std::make_unique<IntroImage>(e.name, e.backColor));
        break;
      case IntroItemKind::Flash:
        items.push_back(std::make_unique<IntroVideo>(e.name, e.backColor));
        break;
    }
  }
  SetSize(guiWidth, guiHeight);
  SetAlpha(1.0f);
}

IntroScreen::~IntroScreen() {
  items.clear();
  if (KEngine::quitRequested) return;
  SetCursorVisible(true);
  MainMenuScreen* menu = OpenScreen<MainMenuScreen>();
  // With no profile yet, the new profile screen is opened from the menu just created, which must
  // therefore come first.
  if (profileList.empty()) OpenScreen<NewProfileScreen>(menu, true);
}

void IntroScreen::Update(float dt) {
  Screen::Update(dt);
  if (running) {
    running = items[std::size_t(current)]->Update(dt * speed);
    if (running) return;
  }
  // Items whose Start fails are skipped within the same call. The speed and the skip request are
  // reset for each item, so a key press affects only the one being shown.
  for (;;) {
    ++current;
    speed = 1.0f;
    introSkipRequest = false;
    if (std::size_t(current) >= items.size()) {
      const bool startMusic = gameSettings.noMusic;
      // No member is used after this call, since it disposes of the screen.
      DeleteScreen(this);
      if (startMusic) PlayMusic(kMusicMainMenu);
      return;
    }
    running = items[std::size_t(current)]->Start();
    if (running) return;
  }
}

void IntroScreen::Draw(std::int32_t, std::int32_t, KEngine::RenderCanvas* canvas) {
  if (current >= 0 && std::size_t(current) < items.size()) items[std::size_t(current)]->Draw(canvas);
}

void IntroScreen::OnKey(const KEngine::KeyEvent& event) {
  if (event.kind != KEngine::KeyEvent::kPressed) return;
  introSkipRequest = true;
  // Presses multiply: two make the item run 16 times as fast.
  speed *= 4.0f;
}

}  // namespace fennicks::game
