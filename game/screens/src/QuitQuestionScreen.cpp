/*
 * Asks whether to quit and carries out the answer only when the screen is destroyed. Yes starts
 * the black overlay covering the picture, notes the answer and closes; no just closes. The
 * destructor then requests the quit if the answer was yes and starts the overlay uncovering in
 * both cases.
 */
#include "game/screens/QuitQuestionScreen.h"

#include "game/ui/GameUiRoot.h"
#include "kengine/app/KApplication.h"

namespace fennicks::game {
namespace {

void StartOverlay(std::int32_t direction) {
  overlayKind = kOverlayBlack;
  overlayDirection = direction;
  overlaySpeed = 4.0f;
  overlayLayer = 1;
}

}  // namespace

QuitQuestionScreen::QuitQuestionScreen(Screen* opener)
    : FramedScreen(opener, KEngine::KUString::GetLocal(KEngine::KString("MM_QUIT")), true) {
  textBox.SetParent(this);
  yes.SetParent(this);
  no.SetParent(this);
  textBox.SetTextStyle(true, KEngine::TextStyle{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0});
  textBox.SetText(KEngine::KUString::GetLocal(KEngine::KString("QU_QUESTION")), 360.0f, true);
  textBox.SetPosition((400 - textBox.Width()) / 2, 40);
  // The height follows the text: one 60 high ends at 100 and gives a height of 210, so the buttons
  // start at 140, 40 below it.
  SetSize(400, textBox.Height() + 150);
  struct Spec {
    MenuButton& button;
    std::uint32_t command;
    std::int32_t x;
    const char* key;
  };
  for (const Spec& s : {Spec{yes, kYes, 60, "QU_YES"}, Spec{no, kNo, 220, "QU_NO"}}) {
    s.button.SetFont(KEngine::GetFont(KEngine::KString("Button")));
    s.button.SetOpaque(false);
    s.button.SetScale(1.0f);
    s.button.SetSize(120, 30);
    s.button.SetCommandId(s.command);
    s.button.SetPosition(s.x, Height() - 70);
    s.button.SetText(KEngine::KUString::GetLocal(KEngine::KString(s.key)));
  }
  Centre();
  SetAlpha(0.0f);
}

QuitQuestionScreen::~QuitQuestionScreen() {
  // If a quit was requested already, the answer no longer matters and the overlay is left as it
  // is.
  if (KEngine::quitRequested) return;
  if (answer) KEngine::quitRequested = true;
  StartOverlay(kOverlayUncover);
}

void QuitQuestionScreen::OnNotify(std::uint32_t id, std::uint32_t code) {
  switch (id) {
    case kYes:
      StartOverlay(kOverlayCover);
      answer = true;
      Close();
      return;
    case kNo:
      Close();
      return;
    default:
      FramedScreen::OnNotify(id, code);
  }
}

void QuitQuestionScreen::SetAlpha(float a) {
  FramedScreen::SetAlpha(a);
  textBox.SetTextStyle(true, KEngine::TextStyle{1.0f, 1.0f, 1.0f, a, 1.0f, 0});
  yes.SetAlpha(a);
  no.SetAlpha(a);
}

}  // namespace fennicks::game
