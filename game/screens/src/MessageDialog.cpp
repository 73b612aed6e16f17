/*
 * Shows a text over one or two buttons and reports the choice on destruction, not at the press. A
 * press stores the answer and closes the dialog; the destructor then sends 1 for the first button
 * or 0 for the second. While the program is quitting, nothing is sent.
 */
#include "game/screens/MessageDialog.h"

#include <algorithm>

#include "kengine/app/KApplication.h"

namespace fennicks::game {

MessageDialog::MessageDialog(Screen* opener, const KEngine::KUString& titleText, const KEngine::KUString& text,
                             std::int32_t kind)
    : FramedScreen(opener, titleText, true) {
  textBox.SetParent(this);
  textBox.SetTextStyle(true, KEngine::TextStyle{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0});
  textBox.SetText(text, 400.0f, true);
  const int count = kind == kOkCancel || kind == kYesNo ? 2 : 1;
  const char* keys[2] = {kind == kYesNo ? "MB_YES" : "MB_OK", kind == kYesNo ? "MB_NO" : "MB_CANCEL"};
  std::int32_t bw = 100;
  for (int i = 0; i < count; ++i) {
    MenuButton& b = buttons[i];
    b.SetParent(this);
    b.SetFont(KEngine::GetFont(KEngine::KString("Button")));
    b.SetScale(1.2f);
    b.SetCommandId(i == 0 ? kFirstButton : kSecondButton);
    b.SetText(KEngine::KUString::GetLocal(KEngine::KString(keys[i])));
    b.SizeToText(40);
    bw = std::max(bw, b.Width());
  }
  for (int i = 0; i < count; ++i) buttons[i].SetSize(bw, 40);
  // Wide enough for two buttons with a gap of 10, for the text, and for at least 280, plus 60 of
  // margin. With bw 100 and a text 200 wide: max(210, 200, 280) + 60 = 340.
  const std::int32_t w = std::max({2 * bw + 10, textBox.Width(), 280}) + 60;
  const std::int32_t h = textBox.Height() + 80;
  SetSize(w, h);
  Centre();
  textBox.SetPosition((w - textBox.Width()) / 2, 10);
  if (count == 2) {
    // Equal gaps left, between and right: w 340 and bw 100 give x1 = 46, so the buttons start at
    // 46 and 192.
    const std::int32_t x1 = (w - 2 * bw) / 3;
    buttons[0].SetPosition(x1, h - 50);
    buttons[1].SetPosition(bw + 2 * x1, h - 50);
  } else {
    buttons[0].SetPosition((w - bw) / 2, h - 50);
  }
  SetAlpha(0.0f);
}

MessageDialog::~MessageDialog() {
  if (!KEngine::quitRequested) SendCommand(std::uint32_t(answer));
}

void MessageDialog::OnNotify(std::uint32_t id, std::uint32_t code) {
  if (id == kFirstButton || id == kSecondButton) {
    answer = id == kFirstButton ? 1 : 0;
    Close();
    return;
  }
  // Nothing else reaches a box; anything that does goes on as for any widget.
  FramedScreen::OnNotify(id, code);
}

void MessageDialog::SetAlpha(float a) {
  FramedScreen::SetAlpha(a);
  textBox.SetAlpha(std::clamp(a, 0.0f, 1.0f));
  for (MenuButton& b : buttons) b.SetAlpha(a);
}

}  // namespace fennicks::game
