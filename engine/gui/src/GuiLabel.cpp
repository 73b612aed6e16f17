/*
 * Measures the text when it, the label's font or its style is set, and places it from the stored
 * size when drawing. A size change only renews the overflow flag, which makes the horizontal
 * placement follow scroll instead of the alignment. The button adds a held state: a left press
 * captures the mouse, moves while held switch the pressed look, and the release sends the command
 * only if that look is still on.
 */
#include "kengine/gui/GuiLabel.h"

namespace KEngine {

GuiLabel::GuiLabel(GuiItem* parentItem) : GuiItem(parentItem) {}

void GuiLabel::UpdateOverflow() {
  const bool wider = float(width - leftMargin - rightMargin) < textWidth;
  // A text that fits again, or has just become too wide, starts from its beginning.
  if (wider != overflow) scroll = 0.0f;
  overflow = wider;
}

void GuiLabel::SetSize(std::int32_t w, std::int32_t h) {
  GuiItem::SetSize(w, h);
  UpdateOverflow();
}

void GuiLabel::SetFont(KFont* f) {
  GuiItem::SetFont(f);
  MeasureText();
}

void GuiLabel::SetTextStyle(bool own, const TextStyle& style) {
  GuiItem::SetTextStyle(own, style);
  MeasureText();
}

void GuiLabel::SetText(const KUString& newText) {
  text = newText;
  MeasureText();
}

void GuiLabel::MeasureText() {
  // Without a font both stay 0, which Draw takes as a sign to measure again.
  textWidth = 0.0f;
  textHeight = 0.0f;
  if (KFont* f = SelectFont(true)) {
    textHeight = f->GetHeight(currentTextStyle);
    f->MeasureText(currentTextStyle, text.c_str(), &textWidth, -1);
  }
  UpdateOverflow();
}

float GuiLabel::VerticalOffset() const {
  switch (alignment & 0xF0) {
    case kBottom: return float(height - bottomMargin) - textHeight;
    // Height 30 with margins of 2 and a text height of 16 gives 7 here and 12 for kBottom.
    case kMiddle: return (float(topMargin - bottomMargin + height) - textHeight) * 0.5f;
    default: return float(topMargin);
  }
}

float GuiLabel::HorizontalOffset() const {
  if (overflow) return float(leftMargin) - scroll;
  switch (alignment & 0x0F) {
    case kRight: return float(width - rightMargin) - textWidth;
    case kCenter: return (float(leftMargin - rightMargin + width) - textWidth) * 0.5f;
    default: return float(leftMargin);
  }
}

void GuiLabel::Draw(std::int32_t px, std::int32_t py, RenderCanvas* canvas) {
  if (text.IsEmpty()) return;
  KFont* f = SelectFont(true);
  if (f == nullptr) return;
  if (textWidth == 0.0f || textHeight == 0.0f) MeasureText();
  const float vertical = VerticalOffset();
  // Left, top, width and height, not two corners.
  const std::int32_t clip[4] = {px + leftMargin, py + topMargin, width - leftMargin - rightMargin,
                                height - topMargin - bottomMargin};
  if (clip[2] < 1 || clip[3] < 1) return;
  canvas->SetClipRect(clip);
  float tx = float(px) + HorizontalOffset(), ty = float(py) + vertical;
  if (!exactPlacement) {
    tx = float(RoundToInt(tx));
    ty = float(RoundToInt(ty));
  }
  f->DrawText(currentTextStyle, canvas, tx, ty, text.c_str(), -1);
  canvas->SetClipRect(nullptr);
}

GuiButton::GuiButton() { alignment = kCenter | kMiddle; }

void GuiButton::OnMouseButtons(const MouseState& before, const MouseState& now) {
  // Done before the base call, whose OnButtonUp reads pressedLook, so a release counts by where
  // the mouse is now.
  if (held) {
    std::int32_t lx = now.x, ly = now.y;
    ScreenToLocal(lx, ly);
    pressedLook = HitTest(lx, ly);
  }
  GuiLabel::OnMouseButtons(before, now);
}

void GuiButton::OnButtonDown(std::uint32_t button) {
  pressTimers[button] = 0;
  if (button != 0 || held) return;
  held = pressedLook = true;
  // A press can come while this button is not the hovered item; the hover then moves here with its
  // leave and enter calls, unless the mouse is already captured.
  if (!guiState.mouseCaptured && guiState.hovered != this) {
    if (guiState.hovered) guiState.hovered->OnMouseLeave();
    guiState.hovered = this;
    OnMouseEnter();
  }
  if (guiState.hovered == this) guiState.mouseCaptured = true;
}

void GuiButton::OnButtonUp(std::uint32_t button) {
  GuiLabel::OnButtonUp(button);
  if (button != 0 || !held) return;
  held = false;
  // The capture and the held state are cleared before the command, so the receiver finds the mouse
  // free.
  if (guiState.hovered == this) guiState.mouseCaptured = false;
  if (pressedLook) {
    pressedLook = false;
    SendCommand(0);
  }
}

void GuiButton::Draw(std::int32_t px, std::int32_t py, RenderCanvas* canvas) {
  static constexpr float kDark[4] = {0.25f, 0.25f, 0.25f, 1.0f};
  static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  static constexpr float kFace[4] = {0.75f, 0.75f, 0.75f, 1.0f};
  const float fx = float(px), fy = float(py), w = float(width), h = float(height);
  canvas->FillRect(fx, fy, w, h, pressedLook ? kWhite : kDark);
  // Each rectangle leaves a one-pixel edge of the one before: right and bottom here, then top and
  // left.
  canvas->FillRect(fx, fy, w - 1, h - 1, pressedLook ? kDark : kWhite);
  canvas->FillRect(fx + 1, fy + 1, w - 2, h - 2, kFace);
  if (pressedLook) GuiLabel::Draw(px + 1, py + 1, canvas);
  else GuiLabel::Draw(px, py, canvas);
}

}  // namespace KEngine
