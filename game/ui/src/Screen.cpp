/*
 * Handles the life of a menu screen: fading in, handing over to and from its opener, closing and
 * placement. Update drives a small state machine through alpha, and the list of open screens links
 * them all. A screen waits for its opener to hide before it appears, and closing brings the opener
 * back.
 */
#include "game/ui/Screen.h"

#include <algorithm>

#include "CoreAccess.h"
#include "game/ui/GameUiRoot.h"
#include "game/ui/UiCursor.h"
#include "kengine/app/KApplication.h"

namespace fennicks::game {

Screen::Screen(Screen* openerScreen, bool logo) : GuiItem(&uiRoot), opener(openerScreen), showsLogo(logo) {
  // A screen still open over the same opener that gives way is replaced. One
  // that is closing is on its way out already (it may be opening this one).
  if (opener != nullptr)
    for (Screen* s = OpenScreenList.Head(); s; s = ScreenList::Next(s))
      if (s->opener == opener && s->givesWay && s->state != kClosing) s->Supersede();
  OpenScreenList.PushBack(this);
  Screen::SetAlpha(0.0f);
}

Screen::~Screen() {
  ScreenList::Unlink(this);
  // A newer screen opened from this one must not reach it any more.
  for (Screen* s = OpenScreenList.Head(); s; s = ScreenList::Next(s))
    if (s->opener == this) s->opener = nullptr;
  if (!KEngine::quitRequested && uiCursor) uiCursor->ResetLooks();
}

void Screen::Supersede() {
  // Cutting the link first keeps the closing screen from fading its opener back in under the
  // replacement.
  opener = nullptr;
  superseded = true;
  SetState(kClosing);
}

void DeleteScreen(Screen* screen) { delete screen; }

void Screen::Close() { SetState(kClosing); }

void Screen::SetState(std::int32_t s) {
  state = s;
  if (s == kShown) SetFocus(true);
}

void Screen::SetAlpha(float a) {
  alpha = std::clamp(a, 0.0f, 1.0f);
  // Input is accepted only at exactly full alpha, which the clamps in Update guarantee is reached.
  SetEnabled(alpha == 1.0f);
  SetVisible(alpha > 0.0f);
  if (alpha > 0.001f) {
    logoHidden = !showsLogo;
    const float dim = 1.0f - alpha * 0.5f;
    // A screen high enough to come near the logo dims it, down to half at full alpha.
    logoTint = float(Y()) < topExtent + 150.0f ? Colour{dim, dim, dim, dim} : kWhite;
  }
}

void Screen::Update(float dt) {
  switch (state) {
    case kFadeIn:
    case kFadeInAgain:
      if (opener && opener->state != kHidden) {
        // The opener has to reach kHidden before this screen's own fade starts.
        opener->SetState(kFadeOut);
      } else {
        SetAlpha(std::min(alpha + dt * kFadeRate, 1.0f));
      }
      break;
    case kFadeOut:
    case kClosing:
      SetAlpha(std::max(alpha - dt * kFadeRate, 0.0f));
      break;
    default:
      break;
  }
  // A second switch lets a fade that has just finished change state in the same frame.
  switch (state) {
    case kFadeIn:
    case kFadeInAgain:
      if (alpha == 1.0f) SetState(kShown);
      break;
    case kFadeOut:
      if (alpha == 0.0f) SetState(kHidden);
      break;
    case kClosing:
      if (alpha == 0.0f) {
        alpha = 0.0f;
        if (opener) opener->SetState(kFadeInAgain);
        DeleteScreen(this);
        // The object is gone here, so the base Update must not run.
        return;
      }
      break;
    default:
      break;
  }
  GuiItem::Update(dt);
}

void Screen::Centre() {
  const std::int32_t W = guiWidth, H = guiHeight, w = Width(), h = Height();
  std::int32_t x, y;
  if (!core_access::InLevel()) {
    // Outside a level the centre lies two thirds across: with W = 1200 and w = 400, x is 600. The
    // limits keep 20 units free at the right and bottom.
    x = std::int32_t(2.0 * W / 3.0 - w / 2.0);
    y = std::int32_t(5.0 * H / 8.0 - h / 2.0);
    if (x + w > W - 20) x = W - w - 20;
    if (y + h > H - 20) y = H - h - 20;
  } else {
    x = (W - w) / 2;
    y = (H - h) / 2;
    if (y + h > H - 100) y = H - h - 100;
  }
  SetPosition(x, y);
}

}  // namespace fennicks::game
