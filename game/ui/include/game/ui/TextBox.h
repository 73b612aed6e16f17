// A wrapped, optionally centred block of localised text. Inline markers: "\n"
// ends a row, "\h" switches the title font on or off, a backslash before any
// other character stands for that character, one at the very end is dropped.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kengine/gui/GuiItem.h"
#include "kengine/locale/KUString.h"

namespace fennicks::game {

struct TextLine {
  KEngine::KUString text;
  bool heading = false;  // drawn in the title font
  std::int32_t row = 0;
  float x = 0.0f, y = 0.0f;  // offset in the box
};

// The next token from `cursor`: a word with its trailing punctuation mark
// (! , - . : ; ?) or its trailing spaces. False at the end of the text. The
// flags tell that a row break or a font switch ended the token.
bool NextWordToken(const char16_t*& cursor, std::u16string& token, bool& newLine, bool& heading);

class TextBox : public KEngine::GuiItem {
 public:
  // Null names are "Normal" and "Title"; when one font is missing the other
  // serves for both. The box never takes input.
  explicit TextBox(const char* normalFont = nullptr, const char* titleFont = nullptr);

  // Lays the text out in rows no wider than maxWidth (a longer word keeps a row
  // to itself) and sizes the box; an empty text keeps the old size.
  void SetText(const KEngine::KUString& text, float maxWidth, bool centred);
  void SetAlpha(float a);
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;

  const std::vector<TextLine>& Lines() const { return lines; }
  float Alpha() const { return alpha; }
  KEngine::KFont* NormalFont() const { return normalFont; }
  KEngine::KFont* TitleFont() const { return titleFont; }

 private:
  std::vector<TextLine> lines;
  KEngine::KFont* normalFont = nullptr;
  KEngine::KFont* titleFont = nullptr;
  float alpha = 1.0f;
};

float Clamp01(float v);

}  // namespace fennicks::game
