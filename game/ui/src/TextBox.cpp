/*
 * Lays out marked-up text as positioned pieces and draws them with an alpha factor. SetText pulls
 * tokens from NextWordToken, gathers them into pieces that share one font and one row, then
 * measures the pieces to give each an offset and the box its size. Draw only adds the box position
 * to those stored offsets, so a changed text or width needs a new SetText. With neither font
 * found, both methods return early.
 */
#include "game/ui/TextBox.h"

#include <algorithm>
#include <cmath>

#include "game/ui/Units.h"

namespace fennicks::game {
namespace {

bool IsBreakMark(char16_t c) {
  return c == u'!' || c == u',' || c == u'-' || c == u'.' || c == u':' || c == u';' || c == u'?';
}

float MeasuredWidth(KEngine::KFont* font, const KEngine::TextStyle& style, std::u16string_view text) {
  if (text.empty()) return 0.0f;
  const std::u16string copy(text);  // the font reads up to a terminator
  float w = 0.0f;
  font->MeasureText(style, copy.c_str(), &w, -1);
  return w;
}

}  // namespace

// NaN fails both comparisons and so becomes 0.
float Clamp01(float v) { return v > 1.0f ? 1.0f : v > 0.0f ? v : 0.0f; }

// Returns one token and moves the cursor past it; false means the text had already ended. Spaces
// and break marks stay attached to the word before them, so "Hello, world" gives "Hello,", " " and
// "world". A flag applies after the token returned with it: "ab\n" in the markup gives "ab" with
// newLine set.
bool NextWordToken(const char16_t*& cursor, std::u16string& token, bool& newLine, bool& heading) {
  token.clear();
  newLine = heading = false;
  if (cursor == nullptr || *cursor == 0) return false;
  for (;;) {
    char16_t c = *cursor;
    if (c == 0) return true;
    if (c == u' ') {
      while (*cursor == u' ') token += *cursor++;
      return true;
    }
    if (IsBreakMark(c)) {
      token += *cursor++;
      return true;
    }
    if (c == u'\\') {
      ++cursor;
      c = *cursor;
      if (c == 0) return true;
      if (c == u'n') {
        ++cursor;
        newLine = true;
        return true;
      }
      if (c == u'h') {
        ++cursor;
        heading = true;
        return true;
      }
    }
    // After a backslash other than \n or \h, c is the character behind it, taken literally even if
    // it is a space or a break mark.
    token += c;
    ++cursor;
  }
}

TextBox::TextBox(const char* normalName, const char* titleName) {
  normalFont = KEngine::GetFont(KEngine::KString(normalName ? normalName : "Normal"));
  titleFont = KEngine::GetFont(KEngine::KString(titleName ? titleName : "Title"));
  if (normalFont == nullptr) normalFont = titleFont;
  if (titleFont == nullptr) titleFont = normalFont;
  SetEnabled(false);
}

void TextBox::SetAlpha(float a) { alpha = Clamp01(a); }

void TextBox::SetText(const KEngine::KUString& text, float maxWidth, bool centred) {
  lines.clear();
  if (normalFont == nullptr || text.IsEmpty()) return;
  SetFont(normalFont);
  SelectFont(true);
  const KEngine::TextStyle style = KEngine::currentTextStyle;

  // Pieces: runs of one font on one row.
  TextLine piece;
  std::u16string pieceText;
  float x = 0.0f;
  // Must run before piece.row or piece.heading changes, since the stored piece copies their
  // current values.
  auto store = [&] {
    if (pieceText.empty()) return;
    piece.text = KEngine::KUString(std::u16string_view(pieceText));
    lines.push_back(piece);
    pieceText.clear();
  };
  const char16_t* cursor = text.c_str();
  std::u16string token;
  bool newLine = false, heading = false;
  while (NextWordToken(cursor, token, newLine, heading)) {
    if (!token.empty()) {
      const float w = MeasuredWidth(normalFont, style, token);
      // The x > 0 test keeps a word wider than maxWidth from leaving an empty row before it.
      if (x > 0.0f && x + w > maxWidth) {
        store();
        ++piece.row;
        x = 0.0f;
      }
      pieceText += token;
      x += w;
    }
    if (newLine) {
      store();
      ++piece.row;
      x = 0.0f;
    }
    // x is kept, so the text after a font switch continues on the same row.
    if (heading) {
      store();
      piece.heading = !piece.heading;
    }
  }
  store();
  if (lines.empty()) return;

  // The first piece of each row loses its leading spaces.
  std::int32_t trimmedRow = -1;
  for (TextLine& line : lines) {
    if (line.row == trimmedRow) continue;
    trimmedRow = line.row;
    const std::u16string_view v = line.text.View();
    const std::size_t start = v.find_first_not_of(u' ');
    line.text = start == std::u16string_view::npos ? KEngine::KUString() : KEngine::KUString(v.substr(start));
  }

  // Blank rows between pieces count towards the height, but newlines after the last piece do not.
  const std::int32_t rows = lines.back().row + 1;
  const float lineHeight = normalFont->GetHeight(style);
  const float boxHeight = std::ceil(float(rows) * lineHeight);
  std::vector<float> pieceWidths, rowWidths(std::size_t(rows), 0.0f);
  for (const TextLine& line : lines) {
    pieceWidths.push_back(MeasuredWidth(normalFont, style, line.text.View()));
    rowWidths[std::size_t(line.row)] += pieceWidths.back();
  }
  const float widest = *std::max_element(rowWidths.begin(), rowWidths.end());
  std::int32_t row = -1;
  float runningX = 0.0f;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    TextLine& line = lines[i];
    if (line.row != row) {
      row = line.row;
      // With a widest row of 100, a row of 60 starts at 20.
      runningX = centred ? (widest - rowWidths[std::size_t(row)]) / 2.0f : 0.0f;
    }
    line.x = runningX;
    line.y = float(line.row) * lineHeight;
    runningX += pieceWidths[i];
  }
  SetSize(TruncToInt(widest), TruncToInt(boxHeight));
}

void TextBox::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  if (normalFont == nullptr || lines.empty()) return;
  for (const TextLine& line : lines) {
    KEngine::KFont* font = line.heading ? titleFont : normalFont;
    SelectFont(true);
    KEngine::TextStyle style = KEngine::currentTextStyle;
    style.a *= alpha;
    font->DrawText(style, canvas, float(x) + line.x, float(y) + line.y, line.text.c_str(), -1);
  }
}

}  // namespace fennicks::game
