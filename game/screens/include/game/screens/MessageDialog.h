// The modal question and notice box: a titled frame with a wrapped text and
// one or two buttons. The owner sets the box's command id and listener and
// receives (that id, 1) for OK or Yes, (that id, 0) for Cancel, No or Escape,
// after the box has faded out.
#pragma once
#include <cstdint>

#include "game/ui/FramedScreen.h"
#include "game/ui/MenuWidgets.h"
#include "game/ui/TextBox.h"

namespace fennicks::game {

class MessageDialog : public FramedScreen {
 public:
  enum Kind : std::int32_t { kOk = 0, kOkCancel = 1, kYesNo = 2 };
  static constexpr std::uint32_t kFirstButton = 8356, kSecondButton = 8357;

  MessageDialog(Screen* opener, const KEngine::KUString& title, const KEngine::KUString& text, std::int32_t kind);
  ~MessageDialog() override;

  void OnNotify(std::uint32_t id, std::uint32_t code) override;
  void SetAlpha(float a) override;

  const TextBox& Text() const { return textBox; }
  MenuButton& Button(int i) { return buttons[i]; }
  std::int32_t Answer() const { return answer; }

 private:
  TextBox textBox;
  MenuButton buttons[2];
  std::int32_t answer = 0;
};

}  // namespace fennicks::game
