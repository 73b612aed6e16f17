// GuiEdit: a one-line text entry. A caret, editing keys, a length limit, a
// blinking caret, scrolling that keeps the caret in view, confirm (Enter, code
// 1) and cancel (Escape), and a numeric mode that accepts a signed decimal
// number with a fixed number of decimals. Losing the focus with changes sends
// code 0.
#pragma once
#include <cstdint>

#include "kengine/gui/GuiLabel.h"

namespace KEngine {

class GuiEdit : public GuiLabel {
 public:
  static constexpr std::uint32_t kNoLimit = 0xFFFFFFFFu;
  static constexpr std::int32_t kMaxDecimals = 9;

  GuiEdit();

  void SetFocus(bool focus) override;
  void Update(float seconds) override;
  void Draw(std::int32_t x, std::int32_t y, RenderCanvas* canvas) override;
  void OnMouseButtons(const MouseState& before, const MouseState& now) override;
  void OnKey(const KeyEvent& event) override;
  void OnChar(char16_t c) override;
  // In numeric mode a non-empty text is read as a number and formatted.
  void SetText(const KUString& text) override;
  virtual void DrawFrame(std::int32_t x, std::int32_t y, RenderCanvas* canvas);
  virtual void DrawCaret(float x, float y, float height, RenderCanvas* canvas);

  // The value with the box's decimals.
  void SetNumber(double value);
  // The text read as a number; 0 for none.
  double GetNumber() const;

  // Decimals are held within 0 to 9.
  void SetNumeric(bool on, std::int32_t decimals);
  void SetLengthLimit(std::uint32_t limit) { lengthLimit = limit; }
  void SetGiveUpFocus(bool on) { giveUpFocus = on; }

  std::uint32_t Caret() const { return caret; }
  void SetCaret(std::uint32_t at) { caret = at < text.Length() ? at : text.Length(); }
  bool IsNumeric() const { return numeric; }
  std::int32_t Decimals() const { return decimals; }
  bool IsModified() const { return modified; }
  const KUString& SavedText() const { return savedText; }
  std::uint32_t BlinkTimer() const { return blinkTimer; }

 private:
  std::uint32_t LowerBound() const;
  void Changed();  // measured, modified
  void Normalise() { SetNumber(GetNumber()); }
  // Enter and Escape may also clear the focus.
  void GiveUpFocus();
  // Where the caret should be so that it stays inside the client area.
  void ScrollToCaret(float caretOffset);

  std::uint32_t caret = 0;
  bool numeric = false;
  std::int32_t decimals = 0;
  KUString savedText;
  bool modified = false;
  bool giveUpFocus = false;
  std::uint32_t blinkTimer = 0;  // the caret shows while bit 9 is set
  std::uint32_t lengthLimit = kNoLimit;
};

// The longest prefix of the text (after leading white space) that reads as a
// number, as the runtime's wide string-to-double reads it; 0 for none.
double WideToDouble(std::u16string_view text);

}  // namespace KEngine
