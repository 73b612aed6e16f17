/*
 * Gives dialogs their frame, opening sound and closing input, and builds the Back button variant
 * on top. An untitled screen attaches a frame widget that must follow its size and alpha; a titled
 * one never attaches that widget and draws the frame itself before its children. The close action
 * and the Back button both end in Close, which starts the fade that finally deletes the screen.
 */
#include "game/ui/FramedScreen.h"

#include <algorithm>

#include "CoreAccess.h"
#include "game/ui/GameUiRoot.h"
#include "game/ui/UiSounds.h"

namespace fennicks::game {

FramedScreen::FramedScreen(Screen* opener, bool showsLogo) : Screen(opener, showsLogo) {
  frame.opaque = core_access::InLevel();
  frame.alpha = 0.0f;
  frame.SetParent(this);
  frame.SendToBack();
  frame.SetEnabled(false);
}

FramedScreen::FramedScreen(Screen* opener, const KEngine::KUString& titleText, bool showsLogo)
    : Screen(opener, showsLogo), titled(true), title(titleText) {
  frame.opaque = core_access::InLevel();
  frame.SetEnabled(false);
  // Room for the title bar above the rectangle; an empty title needs none.
  topExtent = title.IsEmpty() ? 0.0f : 30.0f;
}

void FramedScreen::SetSize(std::int32_t w, std::int32_t h) {
  Screen::SetSize(w, h);
  if (!titled) frame.SetSize(w, h);
}

void FramedScreen::SetAlpha(float a) {
  Screen::SetAlpha(a);
  if (!titled) frame.alpha = std::clamp(alpha, 0.0f, 1.0f);
  // Only a rise through 0.1 sounds, for example 0.06 to 0.12, so it plays once per fade-in and not
  // while fading out.
  if (previousAlpha < 0.1f && alpha >= 0.1f && !mute) PlayWhoosh();
  previousAlpha = alpha;
}

void FramedScreen::Update(float dt) {
  if (state == kShown && uiRoot.menuActions.IsActive(kActionCloseDialog)) Close();
  // Comes last, as the fade it runs can end with the screen deleting itself.
  Screen::Update(dt);
}

void FramedScreen::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  if (titled)
    DrawUiFrame(canvas, Colour{1.0f, 1.0f, 1.0f, alpha}, core_access::InLevel(), &title,
                FloatRect{float(x), float(y), float(Width()), float(Height())});
  GuiItem::Draw(x, y, canvas);
}

BackButtonScreen::BackButtonScreen(Screen* opener, const KEngine::KUString& titleText)
    : FramedScreen(opener, titleText, true) {
  backButton.SetParent(this);
  backButton.SetFont(KEngine::GetFont(KEngine::KString("Button")));
  backButton.SetOpaque(core_access::InLevel());
  backButton.SetScale(1.0f);
  backButton.SetText(KEngine::KUString::GetLocal(KEngine::KString("M_BACK")));
  backButton.SetCommandId(kBackCommand);
  backButton.SizeToText(30);
  if (backButton.Width() < 120) backButton.SetSize(120, 30);
  // The screen has no size of its own yet, so derived screens must place the button again after
  // SetSize.
  PlaceBackButton();
}

void BackButtonScreen::PlaceBackButton() {
  backButton.SetPosition((Width() - backButton.Width()) / 2, Height() - 40);
}

void BackButtonScreen::OnLayout() { PlaceBackButton(); }

void BackButtonScreen::SetVisible(bool v) {
  backButton.SetVisible(v);
  FramedScreen::SetVisible(v);
}

void BackButtonScreen::SetEnabled(bool v) {
  backButton.SetEnabled(v);
  FramedScreen::SetEnabled(v);
}

void BackButtonScreen::OnNotify(std::uint32_t id, std::uint32_t code) {
  if (id == kBackCommand) {
    Close();
    return;
  }
  FramedScreen::OnNotify(id, code);
}

void BackButtonScreen::SetAlpha(float a) {
  FramedScreen::SetAlpha(a);
  backButton.SetAlpha(alpha);
}

}  // namespace fennicks::game
