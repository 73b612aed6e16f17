// "Leave the game?" Yes darkens the screen while the question fades out and
// then ends the program; No (or Escape) returns to the opener.
#pragma once
#include <cstdint>

#include "game/ui/FramedScreen.h"
#include "game/ui/MenuWidgets.h"
#include "game/ui/TextBox.h"

namespace fennicks::game {

class QuitQuestionScreen : public FramedScreen {
 public:
  static constexpr std::uint32_t kYes = 757754, kNo = 757755;

  explicit QuitQuestionScreen(Screen* opener);
  ~QuitQuestionScreen() override;

  void OnNotify(std::uint32_t id, std::uint32_t code) override;
  void SetAlpha(float a) override;

  const TextBox& Text() const { return textBox; }
  MenuButton& YesButton() { return yes; }
  MenuButton& NoButton() { return no; }
  bool Answer() const { return answer; }

 private:
  TextBox textBox;
  MenuButton yes, no;
  bool answer = false;
};

}  // namespace fennicks::game
