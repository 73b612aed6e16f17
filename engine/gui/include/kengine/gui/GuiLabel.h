// GuiLabel: one line of wide text with alignment and clipping to the client
// area; GuiButton: a bevelled push button that sends its command when the left
// button is released over it. Both draw only themselves, never children.
#pragma once
#include <cstdint>

#include "kengine/gui/GuiItem.h"
#include "kengine/locale/KUString.h"

namespace KEngine {

class GuiLabel : public GuiItem {
 public:
  // Bits 0-3 horizontal, bits 4-7 vertical.
  enum Align : std::uint32_t {
    kLeft = 0x00, kRight = 0x01, kCenter = 0x02,
    kTop = 0x00, kBottom = 0x10, kMiddle = 0x20,
  };

  explicit GuiLabel(GuiItem* parent = nullptr);

  void SetSize(std::int32_t width, std::int32_t height) override;
  void SetFont(KFont* font) override;
  void SetTextStyle(bool own, const TextStyle& style) override;
  void Draw(std::int32_t x, std::int32_t y, RenderCanvas* canvas) override;
  virtual void SetText(const KUString& text);

  // Width and height of the text in the current style of the item's font.
  void MeasureText();

  void SetAlignment(std::uint32_t a) { alignment = a; }
  void SetExactPlacement(bool exact) { exactPlacement = exact; }
  const KUString& Text() const { return text; }
  std::uint32_t Alignment() const { return alignment; }
  float TextWidth() const { return textWidth; }
  float TextHeight() const { return textHeight; }
  bool Overflows() const { return overflow; }
  float Scroll() const { return scroll; }

 protected:
  // Overflow: the text is wider than the client area; a change resets the scroll.
  void UpdateOverflow();
  float VerticalOffset() const;
  // With the current scroll when overflowing, else by alignment.
  float HorizontalOffset() const;

  KUString text;
  std::uint32_t alignment = kLeft | kTop;
  float textWidth = 0.0f;
  float textHeight = 0.0f;
  bool overflow = false;
  float scroll = 0.0f;  // changed only by the edit box
  bool exactPlacement = false;
};

class GuiButton : public GuiLabel {
 public:
  GuiButton();

  void Draw(std::int32_t x, std::int32_t y, RenderCanvas* canvas) override;
  void OnMouseButtons(const MouseState& before, const MouseState& now) override;
  void OnButtonDown(std::uint32_t button) override;
  void OnButtonUp(std::uint32_t button) override;

  bool LooksPressed() const { return pressedLook; }
  bool IsHeld() const { return held; }

 private:
  bool pressedLook = false;
  bool held = false;  // the left button went down on it and is not yet up
};

}  // namespace KEngine
