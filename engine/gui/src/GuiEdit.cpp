/*
 * Edits one line of text around a caret index held between 0 and the text length. Typing and
 * erasing change the text in place, then measure it again and mark it modified. Losing the focus
 * with changes, or Enter, formats a changed numeric text, sends a command and clears the mark.
 * savedText keeps the text of the last focus change or Enter, and Escape brings it back. Drawing
 * turns the caret index into a pixel offset, which also drives the scroll.
 */
#include "kengine/gui/GuiEdit.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace KEngine {
namespace {

// Virtual-key codes; the names differ from the label's alignments, which are in scope here.
enum VirtualKey : std::uint32_t {
  kVkBackspace = 0x08, kVkEnter = 0x0D, kVkEscape = 0x1B, kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkRight = 0x27,
  kVkDelete = 0x2E,
};

constexpr std::uint32_t kCaretShown = 512;  // bit 9 of the blink timer

// The longest text "%.9f" makes of a double: a sign, 309 digits, the point,
// nine decimals.
constexpr std::size_t kNumberChars = 1 + 309 + 1 + 9;

void RemoveChar(KUString& text, std::uint32_t at) {
  KUString rest = KUString::Mid(text, at + 1, text.Length());
  text = KUString::Left(text, at);
  text.Append(rest);
}

// Cuts toward zero. The upper limit rounds up to 2147483648 as a float, so >= catches every value
// the cast could not hold.
std::int32_t Truncate(float value) {
  if (std::isnan(value)) return 0;
  if (value <= float(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (value >= float(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return std::int32_t(value);
}

// Gives the length when there is no point, so a result below the length means there is one.
std::uint32_t FindPoint(const KUString& text) {
  const std::size_t p = text.View().find(u'.');
  return p == std::u16string_view::npos ? text.Length() : std::uint32_t(p);
}

}  // namespace

double WideToDouble(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  // A number is made of ASCII characters only; the reading stops at the first other one.
  std::string narrow;
  for (; i < text.size() && text[i] != 0 && text[i] < 0x80; ++i) narrow += char(text[i]);
  return std::strtod(narrow.c_str(), nullptr);
}

GuiEdit::GuiEdit() { SetMargins(4, 4, 2, 2); }

void GuiEdit::SetNumeric(bool on, std::int32_t places) {
  numeric = on;
  // SetNumber writes the count as a single digit into its format, and kNumberChars allows for nine
  // places, so the value must stay within 0 to 9.
  decimals = places < 0 ? 0 : places > kMaxDecimals ? kMaxDecimals : places;
}

void GuiEdit::SetNumber(double value) {
  const char16_t format[] = {u'%', u'.', char16_t(u'0' + decimals), u'f', 0};
  std::array<char16_t, kNumberChars + 1> buffer{};
  KString::FormatWide(buffer, format, value);
  text = KUString(buffer.data());
  MeasureText();
  SetCaret(caret);
}

double GuiEdit::GetNumber() const { return WideToDouble(text.View()); }

void GuiEdit::SetText(const KUString& newText) {
  // An empty text stays empty here, whereas Normalise turns an emptied box into 0, or 0.00 with
  // two decimals.
  if (numeric && !newText.IsEmpty()) {
    SetNumber(WideToDouble(newText.View()));
  } else {
    text = newText;
    MeasureText();
  }
  SetCaret(caret);
}

void GuiEdit::SetFocus(bool focus) {
  // Formatted before the command goes out, so the receiver reads the finished number.
  if (modified && !focus) {
    if (numeric) Normalise();
    SendCommand(0);
  }
  modified = false;
  savedText = text;
  GuiLabel::SetFocus(focus);
}

void GuiEdit::Update(float seconds) {
  blinkTimer += FrameMilliseconds(seconds);  // wraps: only bit 9 matters
  GuiLabel::Update(seconds);
}

std::uint32_t GuiEdit::LowerBound() const {
  return numeric && !text.IsEmpty() && text.c_str()[0] == u'-' ? 1 : 0;
}

void GuiEdit::Changed() {
  MeasureText();
  modified = true;
}

void GuiEdit::GiveUpFocus() {
  // Clears the focus directly, under the conditions GuiItem::SetFocus uses, so GuiEdit::SetFocus
  // does not run; both callers have settled the text and the modified flag by then.
  if (giveUpFocus && parent && !guiState.focusLocked && guiState.focused == this) guiState.focused = nullptr;
}

void GuiEdit::OnKey(const KeyEvent& event) {
  // A key event restarts the blink in its shown half, so the caret stays visible for the next 512
  // ms.
  blinkTimer = kCaretShown;
  const bool press = event.kind == KeyEvent::kPressed;
  const bool pressOrRepeat = press || event.kind == KeyEvent::kRepeated;
  const std::uint32_t length = text.Length();
  switch (event.key) {
    case kVkBackspace:
      if (pressOrRepeat && caret > 0) {
        RemoveChar(text, --caret);
        Changed();
      }
      return;
    case kVkDelete:
      if (pressOrRepeat && caret < length) {
        RemoveChar(text, caret);
        Changed();
      }
      return;
    case kVkLeft:
      // In -12 the caret goes 3, 2, 1 and stays at 1; comparing before subtracting keeps the
      // unsigned index from wrapping at 0.
      if (pressOrRepeat) caret = caret > LowerBound() + 1 ? caret - 1 : LowerBound();
      return;
    case kVkRight:
      if (pressOrRepeat && caret < length) ++caret;
      return;
    case kVkHome:
      if (press) caret = LowerBound();
      return;
    case kVkEnd:
      if (press) caret = length;
      return;
    case kVkEnter:
      if (!press) return;
      if (numeric && modified) Normalise();
      modified = false;
      savedText = text;
      // The focus is released before the command, so a receiver that focuses this box again is not
      // undone.
      GiveUpFocus();
      SendCommand(1);
      return;
    case kVkEscape:
      if (!press) return;
      if (modified) {
        SetText(savedText);
        modified = false;
      }
      GiveUpFocus();
      return;
    default:
      GuiLabel::OnKey(event);
  }
}

void GuiEdit::OnChar(char16_t c) {
  KFont* f = SelectFont(false);
  if (f == nullptr || f->GetCharWidth(currentTextStyle, c) < 0.000001f) return;  // no glyph
  blinkTimer = kCaretShown;
  const std::uint32_t length = text.Length();
  if (!numeric) {
    if (length >= lengthLimit) return;
    text.InsertChar(c, caret++);
    Changed();
    return;
  }
  const std::uint32_t point = FindPoint(text);
  // With two decimals, 1.25 has its point at 1 and length 4: at caret 3 a digit is refused because
  // 1 + 2 < 4, while at caret 1 it still goes in before the point.
  if (c >= u'0' && c <= u'9') {
    // Behind the point with the decimals full.
    if (point < caret && point + std::uint32_t(decimals) < length) return;
    text.InsertChar(c, caret++);
    Changed();
  } else if (c == u'-') {
    // The minus key toggles the sign wherever the caret is: 12 with the caret at 2 becomes -12
    // with it at 3, and back.
    if (LowerBound() == 1) {
      RemoveChar(text, 0);
      if (caret > 0) --caret;
    } else {
      text.InsertChar(u'-', 0);
      ++caret;
    }
    Changed();
  } else if (c == u'.') {
    if (point < length && point == caret) {
      ++caret;
      return;
    }
    // An existing point moves to the caret: in 1.25 with the caret at 3, removal gives 125 and
    // caret 2, and the insertion gives 12.5 with the caret at 3.
    if (point < length) {
      RemoveChar(text, point);
      if (caret > point) --caret;
    }
    text.InsertChar(u'.', caret++);
    Changed();
  }
}

void GuiEdit::ScrollToCaret(float caretOffset) {
  const std::int32_t left = leftMargin;
  const std::int32_t innerRight = width - rightMargin - leftMargin - 1;
  const std::int32_t caretX = Truncate(caretOffset);
  const std::int32_t c = Truncate(float(left) - scroll + float(caretX));
  // Width 100 with margins of 4 gives innerRight 91; a caret offset of 120 sets scroll to 29, and
  // the caret is drawn at 4 - 29 + 120 = 95, the last client column.
  if (c > innerRight) {
    scroll = float(caretX - innerRight);
  } else if (c < left) {
    scroll += float(c - left);
  } else {
    // The text's end is pulled to the right edge.
    const std::int32_t end = Truncate(std::ceil(textWidth));
    if (float(end + left) - scroll < float(innerRight)) scroll = float(end + left - innerRight);
  }
}

void GuiEdit::Draw(std::int32_t px, std::int32_t py, RenderCanvas* canvas) {
  DrawFrame(px, py, canvas);
  KFont* f = SelectFont(true);
  if (f == nullptr) return;
  if (textHeight == 0.0f) MeasureText();
  float caretOffset = 0.0f;
  f->MeasureText(currentTextStyle, text.c_str(), &caretOffset, std::int32_t(caret));
  // The scroll must be settled before HorizontalOffset reads it, or text and caret would be placed
  // by the previous one.
  if (overflow) ScrollToCaret(caretOffset);
  const float horizontal = HorizontalOffset(), vertical = VerticalOffset();
  GuiLabel::Draw(px, py, canvas);
  if (guiState.focused == this && (blinkTimer & kCaretShown))
    DrawCaret(float(px) + horizontal + caretOffset, float(py) + vertical, f->GetHeight(currentTextStyle), canvas);
}

void GuiEdit::DrawFrame(std::int32_t px, std::int32_t py, RenderCanvas* canvas) {
  static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  canvas->FillRect(float(px), float(py), float(width), float(height), kBlack);
  canvas->FillRect(float(px + 1), float(py + 1), float(width - 2), float(height - 2), kWhite);
}

void GuiEdit::DrawCaret(float px, float py, float h, RenderCanvas* canvas) {
  static constexpr float kDarkGreen[4] = {0.0f, 0.5f, 0.0f, 1.0f};
  canvas->FillRect(px, py, 1.0f, h, kDarkGreen);
}

void GuiEdit::OnMouseButtons(const MouseState& before, const MouseState& now) {
  GuiLabel::OnMouseButtons(before, now);
  if (before.buttons[0] || !now.buttons[0]) return;
  caret = 0;
  KFont* f = SelectFont(true);
  if (text.IsEmpty() || f == nullptr) return;
  std::int32_t lx = now.x, ly = now.y;
  ScreenToLocal(lx, ly);
  const std::int64_t d = std::int64_t(lx) - Truncate(HorizontalOffset());
  if (d <= 0) return;
  // The nearest character boundary; a tie goes to the earlier one.
  float best = float(d);
  // With boundaries at 0, 10 and 20, a click at 14 takes 1 (distance 4) and stops at 2 (distance
  // 6).
  for (std::uint32_t i = 1; i <= text.Length(); ++i) {
    float w = 0.0f;
    f->MeasureText(currentTextStyle, text.c_str(), &w, std::int32_t(i));
    const float distance = std::fabs(float(d) - w);
    if (!(distance < best)) return;
    best = distance;
    caret = i;
  }
}

}  // namespace KEngine
